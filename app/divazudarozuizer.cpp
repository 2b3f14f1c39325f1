#include "app/divazudarozuizer.h"

#include "app/launcherlayout.h"
#include "app/programcapturecontext.h"
#include "app/programcomparecontext.h"
#include "app/programpresentercontext.h"
#include "capture/capturecamera.h"
#include "capture/qvideowidget.h"
#include "compare/qcompareimage.h"
#include "compare/qimageviewwidget.h"
#include "platform/desktoprects.h"
#include "platform/diagnosticlog.h"
#include "platform/drawtoolcommand.h"
#include "platform/folders.h"
#include "platform/globalhotkey.h"
#include "platform/interfacelanguage.h"
#include "platform/noticebox.h"
#include "platform/privateprofile.h"
#include "platform/shellopen.h"
#include "platform/windowmessageserver.h"
#include "presenter/qmainwidget.h"
#include "resources/bundledpictures.h"
#include "ui_divazudarozuizer.h"
#include "views/qthumbwidget.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

DivazuDarozuizer* g_pVisualizer = nullptr;

namespace {

// X11 keysym of the hot key's letter: Ctrl+Shift+Q.
constexpr unsigned int kHotKeySym = 0x71;

// After the first live frame (about a tenth of a second) and before the codec
// library loads (two seconds).
constexpr int DrawToolStartDelayMs = 1000;

const QString kDefaultPPTPath = QStringLiteral("/usr/bin/libreoffice");

struct ButtonPicture
{
    QPushButton* Ui::DivazuDarozuizerClass::*button;
    const char* chinese;
    const char* english;
};

// Layout order, top to bottom.
const ButtonPicture kButtons[kLauncherButtonCount] = {
    {&Ui::DivazuDarozuizerClass::pushButtonCompare, "compare.png", "compare.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonRecord, "rec.png", "rec.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonPPT, "PPT.png", "ppt.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonEdit, "edit.png", "edit.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonSnap, "snap.png", "snap.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonVisualizer, "visualizer.png", "visualizer.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonDesktop, "desktop.png", "desktop.png"},
    {&Ui::DivazuDarozuizerClass::pushButtonExit, "exit.png", "exit.png"},
};

QSize workAreaSize()
{
    QRect available;
    GetDesktopRects(&available);
    return QSize(available.right() - available.left() + 1,
                 available.bottom() - available.top() + 1);
}

// A configured path, whole. One longer than a path can be is treated as unset
// rather than cut, which would send files to another folder; why is added to
// refused, for the user.
QString readConfiguredPath(const QString& confPath, const char* key, QStringList* refused)
{
    const PrivateProfile::Value value = PrivateProfile::lookup(confPath, "quelvo", key);
    if (!value.found)
        return QString();
    if (value.text.size() > kMaxPathBytes) {
        WriteLog("conf.ini %s: value of %lld bytes ignored", key, qint64(value.text.size()));
        *refused << QCoreApplication::translate("DivazuDarozuizer", "%1（%2 字节）")
                        .arg(QLatin1String(key))
                        .arg(qint64(value.text.size()));
        return QString();
    }
    return QString::fromLocal8Bit(value.text);
}

// The padlock is a large picture (1107 by 1242) shown at 60 by 60. Decoding
// it took a tenth of the start, for a sign that stays hidden until a picture
// is frozen: it is decoded on a pool thread once the windows are up.
void setLockPictureSoon(QLabel* label)
{
    constexpr int DelayMs = 500;
    QTimer::singleShot(DelayMs, label, [label] {
        const QPointer<QLabel> target(label);
        QThreadPool::globalInstance()->start([target] {
            const QImage locked =
                BundledPictures::image(QStringLiteral(":/Resources/images/locked.png"));
            if (locked.isNull())
                return;
            const QImage sign =
                locked.scaled(60, 60, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            QMetaObject::invokeMethod(
                qApp,
                [target, sign] {
                    if (target)
                        target->setPixmap(QPixmap::fromImage(sign));
                },
                Qt::QueuedConnection);
        });
    });
}

} // namespace

DivazuDarozuizer::DivazuDarozuizer(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_strPPTPath(kDefaultPPTPath),
      m_strImageFormat(QStringLiteral("jpg")), ui(std::make_unique<Ui::DivazuDarozuizerClass>())
{
    ui->setupUi(this);
    g_pVisualizer = this;
    // The pictures follow the language the program started in.
    m_nLanguage = qMax(0, InterfaceLanguage::indexOf(InterfaceLanguage::current()));
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    m_hotKey = std::make_unique<GlobalHotKey>(kHotKeySym);
    // Queued: the notice runs its own event loop, which must not start inside
    // the native event filter.
    connect(m_hotKey.get(), &GlobalHotKey::activated, this, &DivazuDarozuizer::ShowOwnershipNotice,
            Qt::QueuedConnection);

    WriteLog("程序初始化");

    const QSize workArea = workAreaSize();
    m_nScreenWidth = workArea.width();
    m_nScreenHeight = workArea.height();
    m_nButtonHeight = launcherInitialButtonHeight(m_nScreenHeight);
    resize(launcherBarSize(m_nButtonHeight));
    const QPoint start = launcherStartPosition(workArea, m_nButtonHeight);
    m_nDockX = start.x();
    move(start);

    m_pMainWidget = new QMainWidget(std::make_unique<ProgramPresenterContext>());
    m_pMainWidget->setWindowFlags(Qt::FramelessWindowHint);
    m_pMainWidget->resize(m_nScreenWidth, m_nScreenHeight);
    m_pMainWidget->move(0, 0);
    m_pMainWidget->show();

    m_pLockLabel = new QLabel(tr("冻结"), m_pMainWidget);
    m_pLockLabel->resize(60, 60);
    m_pLockLabel->move(m_nScreenWidth / 2 - 60, m_nScreenHeight / 2 - 180);
    m_pLockLabel->hide();
    setLockPictureSoon(m_pLockLabel);

    m_pThumbWidget = new QThumbWidget();
    m_pThumbWidget->resize(200, 160);
    m_pThumbWidget->move(m_nScreenWidth - 202, 2);
    m_pThumbWidget->show();

    // The board is a second Qt program: started with this one it would take
    // a core from the first live frame on a two-core classroom PC, and nobody
    // draws in the first second anyway.
    QTimer::singleShot(DrawToolStartDelayMs, this, &DivazuDarozuizer::StartDrawTool);

    m_pCompareImage = new QCompareImage();
    m_pCompareImage->setWindowFlags(Qt::FramelessWindowHint);
    m_pCompareImage->resize(m_nScreenWidth, m_nScreenHeight);
    m_pCompareImage->move(0, 0);
    m_pCompareImage->hide();
    // Esc in the comparison window goes back to the presenter, as "展台" does.
    connect(m_pCompareImage, &QCompareImage::escapePressed, this,
            &DivazuDarozuizer::OnShowVisualizer);

    m_pImageView = new QImageViewWidget();
    m_pImageView->setWindowFlags(Qt::FramelessWindowHint);
    m_pImageView->resize(m_nScreenWidth, m_nScreenHeight);
    m_pImageView->move(0, 0);
    m_pImageView->hide();
    // The comparison cells take photos, follow the presenter's turn and open
    // the viewer through this.
    m_compareContext = std::make_unique<ProgramCompareContext>();
    setCompareContext(m_compareContext.get());
    // The frame path: the presenter's whole frames go to the comparison
    // window, which while it is shown wants them whole, unscaled.
    connect(m_pMainWidget, &QMainWidget::wholeFrameShown, this,
            &DivazuDarozuizer::ForwardFrameToCompare);
    connect(m_pCompareImage, &QCompareImage::visibilityChanged, this, [this](bool visible) {
        if (m_pMainWidget)
            m_pMainWidget->setWholeFramesWanted(visible);
    });

    m_pVideoWidget = new QVideoWidget(std::make_unique<CaptureCamera>(),
                                      std::make_unique<ProgramCaptureContext>());
    m_pVideoWidget->hide();

    connect(ui->pushButtonCompare, &QPushButton::clicked, this, &DivazuDarozuizer::OnCompare);
    connect(ui->pushButtonRecord, &QPushButton::clicked, this, &DivazuDarozuizer::OnRecSrn);
    connect(ui->pushButtonPPT, &QPushButton::clicked, this, &DivazuDarozuizer::OnOpenPPT);
    connect(ui->pushButtonEdit, &QPushButton::clicked, this, &DivazuDarozuizer::OnShowVideo);
    connect(ui->pushButtonSnap, &QPushButton::clicked, this, &DivazuDarozuizer::OnSnap);
    connect(ui->pushButtonVisualizer, &QPushButton::clicked, this,
            &DivazuDarozuizer::OnShowVisualizer);
    connect(ui->pushButtonDesktop, &QPushButton::clicked, this, &DivazuDarozuizer::OnGotoDesktop);
    connect(ui->pushButtonExit, &QPushButton::clicked, this, &DivazuDarozuizer::OnExit);

    LoadConfig();

    setWindowTitle(QStringLiteral("RuvadaRuvuv"));
    m_messageServer = std::make_unique<WindowMessageServer>();
    connect(m_messageServer.get(), &WindowMessageServer::messageReceived, this,
            &DivazuDarozuizer::onWindowMessage);
    if (!m_messageServer->listen(windowTitle()))
        WriteLog("RuvadaRuvuv: no window messages: %s", qPrintable(m_messageServer->errorString()));
}

DivazuDarozuizer::~DivazuDarozuizer()
{
    // An exit asked for from outside runs here, once every event loop has
    // returned (see onWindowMessage), with the steps of the exit button.
    if (m_bExitRequested)
        OnExit();
    WriteLog("~DivazuDarozuizer()");
    m_messageServer.reset();
    OnExit();
    m_hotKey.reset();
    // The other windows live as long as the bar; they go with it, newest first.
    delete m_pVideoWidget.data();
    delete m_pImageView.data();
    delete m_pCompareImage.data();
    delete m_pThumbWidget.data();
    if (&compareContext() == m_compareContext.get())
        setCompareContext(nullptr);
    if (g_pVisualizer == this)
        g_pVisualizer = nullptr;
}

void DivazuDarozuizer::LoadConfig()
{
    m_strDataDir = dataDirectory();
    QDir().mkpath(m_strDataDir);
    const QString confPath = m_strDataDir + QStringLiteral("/conf.ini");

    QStringList refused;
    const QString pptPath = readConfiguredPath(confPath, "pptpath", &refused);
    if (!pptPath.isEmpty())
        m_strPPTPath = pptPath;
    m_strImagePath = readConfiguredPath(confPath, "imagepath", &refused);
    if (m_strImagePath.isEmpty())
        m_strImagePath = m_strDataDir;
    m_strCapPath = readConfiguredPath(confPath, "cappath", &refused);
    if (m_strCapPath.isEmpty())
        m_strCapPath = m_strDataDir;
    if (refused.isEmpty())
        return;
    // Once the program is up: the bar may still be under construction here.
    const QString text =
        tr("配置的路径太长（系统最多允许 %1 字节），已改用默认设置：\n%2\n配置文件：%3")
            .arg(kMaxPathBytes)
            .arg(refused.join(QLatin1Char('\n')), confPath);
    QTimer::singleShot(0, this, [text] { showNotice(text); });
}

void DivazuDarozuizer::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    m_nButtonHeight = launcherButtonHeightForBar(event->size().height(), m_nSpacing);
    m_nIconHeight = m_nButtonHeight - 4;
    WriteLog("resizeEvent");
    LayoutButtons();
    UpdateButtonImages();
    WriteLog("初始化设置完成");
}

void DivazuDarozuizer::LayoutButtons()
{
    for (int i = 0; i < kLauncherButtonCount; ++i)
        (ui.get()->*kButtons[i].button)->move(0, i * (m_nButtonHeight + m_nSpacing));
}

void DivazuDarozuizer::UpdateButtonImages()
{
    QString folder;
    if (m_nLanguage == 0)
        folder = QStringLiteral(":/Resources/images/");
    else if (m_nLanguage == 1)
        folder = QStringLiteral(":/Resources/enimages/");
    else
        return;
    const QSize iconSize = launcherIconSize(m_nButtonHeight, m_nIconHeight);
    const QSize buttonSize = launcherButtonSize(m_nButtonHeight);
    for (const ButtonPicture& picture : kButtons) {
        QPushButton* button = ui.get()->*picture.button;
        const char* file = m_nLanguage == 0 ? picture.chinese : picture.english;
        button->setIcon(BundledPictures::icon(folder + QLatin1String(file)));
        button->setIconSize(iconSize);
        button->setFlat(true);
        button->setFixedSize(buttonSize);
        button->setText(QString());
    }
}

void DivazuDarozuizer::ToggleDockSide()
{
    const QSize workArea = workAreaSize();
    m_nDockX = m_nDockX == 0 ? launcherRightDockX(workArea.width(), m_nButtonHeight) : 0;
    move(launcherDockedPosition(workArea, m_nButtonHeight, m_nDockX));
}

void DivazuDarozuizer::ShowCompareWithLive()
{
    if (m_pMainWidget)
        m_pMainWidget->hide();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->hide();
    if (m_pCompareImage)
        m_pCompareImage->showCompare(1);
}

void DivazuDarozuizer::ForwardFrameToCompare(const QPixmap& pixmap, bool sizeChanged)
{
    if (m_pCompareImage)
        m_pCompareImage->updateCamImage(pixmap, sizeChanged);
}

QWidget* DivazuDarozuizer::snapshotWindow() const
{
    return m_pMainWidget ? m_pMainWidget->snapshotWindow() : nullptr;
}

void DivazuDarozuizer::ClearDrawToolScreen()
{
    if (!drawToolRunning())
        return;
    WriteLog("查找到画板窗口");
    SendDrawToolCommand("ClearSrn");
}

void DivazuDarozuizer::StartDrawTool()
{
    const QString path = programDirectory() + QStringLiteral("drawtool");
    if (QFileInfo(path).isFile())
        shellOpen(path, {QStringLiteral("-quelvo")});
}

void DivazuDarozuizer::OnExit()
{
    SendDrawToolCommand("Exit");
    WriteLog("OnExit 程序退出");
    if (m_pMainWidget) {
        delete m_pMainWidget.data();
        m_pMainWidget = nullptr;
    }
    // exit() rather than quit(): quit() would first ask every window to close.
    QCoreApplication::exit(0);
}

void DivazuDarozuizer::OnGotoDesktop()
{
    ClearDrawToolScreen();
    if (m_pMainWidget)
        m_pMainWidget->hide();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->hide();
    if (m_pCompareImage)
        m_pCompareImage->hide();
}

void DivazuDarozuizer::OnShowVisualizer()
{
    ClearDrawToolScreen();
    if (m_pMainWidget)
        m_pMainWidget->show();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->hide();
    if (m_pCompareImage)
        m_pCompareImage->hide();
}

void DivazuDarozuizer::OnCompare()
{
    ClearDrawToolScreen();
    if (m_pMainWidget)
        m_pMainWidget->hide();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->hide();
    if (m_pCompareImage)
        m_pCompareImage->showCompare(0);
}

void DivazuDarozuizer::OnSnap()
{
    ClearDrawToolScreen();
    if (m_pVideoWidget)
        m_pVideoWidget->hide();
    if (m_pCompareImage)
        m_pCompareImage->hide();
    if (m_pMainWidget)
        m_pMainWidget->hide();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->show();
}

void DivazuDarozuizer::OnRecSrn()
{
    ClearDrawToolScreen();
    shellOpen(programDirectory() + QStringLiteral("ScreenCap"));
}

void DivazuDarozuizer::OnOpenPPT()
{
    ClearDrawToolScreen();
    const QString setPath = tr("请在设置对话框中设置PPT程序路径");
    const QFileInfo program(m_strPPTPath);
    QString problem;
    if (m_strPPTPath.isEmpty())
        problem = setPath;
    else if (!program.exists())
        problem = tr("找不到PPT程序：\n%1\n%2。").arg(m_strPPTPath, setPath);
    else if (program.isDir())
        problem = tr("PPT程序路径是一个文件夹：\n%1\n%2。").arg(m_strPPTPath, setPath);
    else if (!shellOpen(m_strPPTPath))
        problem = tr("PPT程序无法启动：\n%1").arg(m_strPPTPath);
    if (problem.isEmpty())
        return;
    WriteLog("PPT: %s", problem.toLocal8Bit().constData());
    showNotice(problem);
}

void DivazuDarozuizer::OnShowVideo()
{
    ClearDrawToolScreen();
    if (m_pVideoWidget)
        m_pVideoWidget->show();
    if (QWidget* snapshot = snapshotWindow())
        snapshot->hide();
    if (m_pCompareImage)
        m_pCompareImage->hide();
}

void DivazuDarozuizer::onWindowMessage(const QByteArray& data)
{
    // The text ends early at a NUL, as a C string would.
    const qsizetype nul = data.indexOf('\0');
    const QByteArray text = nul < 0 ? data : data.left(nul);
    // An exit request ends the program in order, like the exit button, so the
    // presenter still saves its settings and finishes a running recording.
    // The request may come while a message box runs its own event loop, and
    // the box may belong to the presenter or a window it owns: deleting them
    // here would pull the box from under its loop. So every event loop is
    // ended first, the message answered, and the exit itself runs when the
    // bar is destroyed after main()'s loop has returned.
    if (text.contains("Exit") && !m_bExitRequested) {
        m_bExitRequested = true;
        QCoreApplication::exit(0);
    }
}

void DivazuDarozuizer::ShowOwnershipNotice()
{
    showNotice(tr("DivazuDarozuizer %1\n版权所有 © 2024 DivazuDarozuizer 开发组")
                   .arg(QStringLiteral(DIVAZU_VERSION)));
}

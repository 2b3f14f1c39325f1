#include "settings/qsettingdlg.h"

#include "ui_qsettingdlg.h"

#include "camera/cameraselection.h"
#include "cameralib/cameralib.h"
#include "platform/diagnosticlog.h"
#include "platform/drawtoolcommand.h"
#include "platform/interfacelanguage.h"
#include "platform/noticebox.h"
#include "platform/privateprofile.h"
#include "platform/shellopen.h"
#include "settings/backgroundbuttonstyle.h"
#include "settings/camerafactstext.h"
#include "settings/codeccheck.h"
#include "settings/settingscontext.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "divazu.settings")

constexpr int Chinese = 0;
constexpr const char* UserSection = "quelvo";

const char* const kNext = QT_TRANSLATE_NOOP("QSettingDlg", "下一步");
const char* const kPrevious = QT_TRANSLATE_NOOP("QSettingDlg", "上一步");

// Captures use the chosen format as their file extension.
const QStringList kPictureFormats = {
    QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("tif"),
    QStringLiteral("png"), QStringLiteral("pdf"), QStringLiteral("tga"),
    QStringLiteral("pcx"), QStringLiteral("pgx"), QStringLiteral("ras"),
};

} // namespace

QSettingDlg::QSettingDlg(QWidget* parent) : QSettingDlg(std::make_unique<SettingsContext>(), parent)
{}

QSettingDlg::QSettingDlg(std::unique_ptr<SettingsContext> context, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::QSettingDlg>()), m_context(std::move(context))
{
    ui->setupUi(this);
    setWindowFlags(Qt::WindowStaysOnTopHint);

    if (m_context->hasLauncher()) {
        ui->lineEditImagePath->setText(m_context->imageFolder());
        ui->lineEditPPTPath->setText(m_context->pptProgram());
    }

    // Opens on the first format whatever is in force; the format in force
    // only changes when the user picks one.
    ui->comboBoxFileFormat->addItems(kPictureFormats);
    ui->comboBoxFileFormat->setCurrentIndex(0);

    ui->groupBoxFaultDetect->hide();
    // The guide opens on its first page, the one without the reinstall button.
    ui->pushButtonInst->hide();
    // Without a presenter no camera would follow the choice.
    ui->comboBoxDev->setVisible(m_context->hasPresenter());
    ui->label_4->setVisible(m_context->hasPresenter());

    if (m_context->hasPresenter()) {
        const QString style = backgroundButtonStyle(m_context->backgroundColor());
        ui->pushButtonBK->setStyleSheet(style);
        qCDebug(lcSettings).noquote() << style;
    }

    // The dialog opens in the language the user chose last.
    const int language = m_context->hasLauncher() ? qMax(0, m_context->language()) : Chinese;
    m_nShownLanguage = language;
    fillLanguageBox(language);
    fillDeviceBox();
    m_bLanguageTexts = language != Chinese;
    if (m_bLanguageTexts)
        setLanguageTexts();
    else
        ui->labelLang->setText(tr("语言"));

    // The library keeps mirror and black-and-white for the whole run, so a
    // dialog opened later shows what is in force, not what it was built with.
    ui->pushButtonMirror->setChecked(fnGetMirror(m_context->mainCameraIndex()));
    ui->pushButtonBW->setChecked(fnGetBlackWhite(m_context->mainCameraIndex()));

    // Connected last, so that filling the boxes above runs no slot.
    connect(ui->pushButtonBrowser, &QPushButton::clicked, this, &QSettingDlg::OnBrowser);
    connect(ui->pushButtonBrowser2, &QPushButton::clicked, this, &QSettingDlg::OnBrowser2);
    connect(ui->pushButtonOpenFolder, &QPushButton::clicked, this, &QSettingDlg::OnOpenFolder);
    connect(ui->comboBoxFileFormat, &QComboBox::currentIndexChanged, this,
            &QSettingDlg::onFFTChange);
    connect(ui->pushButtonDetect, &QPushButton::clicked, this, &QSettingDlg::onFaultDetect);
    connect(ui->pushButtonNext, &QPushButton::clicked, this, &QSettingDlg::onNext);
    connect(ui->pushButtonInst, &QPushButton::clicked, this, &QSettingDlg::onInstall);
    if (m_context->hasPresenter()) {
        connect(ui->pushButtonSwitch, &QPushButton::clicked, this,
                [this] { m_context->swapHeads(); });
        connect(ui->pushButtonSub, &QPushButton::clicked, this,
                [this] { m_context->showSubCamera(); });
        // Before the dialog's own connection: the presenter steps its colour
        // first, then the button shows the new one.
        connect(ui->pushButtonBK, &QPushButton::clicked, this,
                [this] { m_context->nextBackground(); });
    }
    connect(ui->pushButtonBK, &QPushButton::clicked, this, &QSettingDlg::onBKClr);
    connect(ui->comboBoxLanguage, &QComboBox::currentIndexChanged, this, &QSettingDlg::onLanguage);
    connect(ui->pushButtonMirror, &QPushButton::toggled, this, &QSettingDlg::onMirror);
    connect(ui->pushButtonBW, &QPushButton::toggled, this, &QSettingDlg::onBlackWhite);
    connect(ui->comboBoxDev, &QComboBox::currentIndexChanged, this, &QSettingDlg::onDevice);
}

QSettingDlg::~QSettingDlg() = default;

QString QSettingDlg::userConfPath() const
{
    return m_context->hasLauncher() ? m_context->dataFolder() + QStringLiteral("/conf.ini")
                                    : QString();
}

// --- Folders -----------------------------------------------------------------

void QSettingDlg::OnBrowser()
{
    if (!m_context->hasLauncher())
        return;
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("选择目录"), m_context->dataFolder(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty() || folder == m_context->imageFolder())
        return;
    m_context->setImageFolder(folder);
    ui->lineEditImagePath->setText(folder);
    const QString conf = userConfPath();
    if (!PrivateProfile::writeString(conf, UserSection, "imagepath", folder.toLocal8Bit()))
        WriteLog("imagepath not written to %s", conf.toLocal8Bit().constData());
    // The drawing program saves its pictures into the same folder.
    SendDrawToolCommand(QByteArrayLiteral("Update"));
}

void QSettingDlg::OnBrowser2()
{
    if (!m_context->hasLauncher())
        return;
    // Programs here carry no extension, so the filter cannot narrow the choice
    // to programs; whether the file can be started is checked when it is.
    const QString program =
        QFileDialog::getOpenFileName(this, tr("请设置PPT应用软件"), QString(), QStringLiteral("*"));
    if (program.isEmpty() || program == m_context->pptProgram())
        return;
    m_context->setPptProgram(program);
    ui->lineEditPPTPath->setText(program);
    const QString conf = userConfPath();
    if (!PrivateProfile::writeString(conf, UserSection, "pptpath", program.toLocal8Bit()))
        WriteLog("pptpath not written to %s", conf.toLocal8Bit().constData());
}

void QSettingDlg::OnOpenFolder()
{
    if (m_context->hasLauncher())
        shellOpen(m_context->imageFolder());
}

void QSettingDlg::onFFTChange()
{
    m_context->setPictureFormat(ui->comboBoxFileFormat->currentText());
}

// --- Presenter ---------------------------------------------------------------

void QSettingDlg::onBKClr()
{
    if (m_context->hasPresenter())
        ui->pushButtonBK->setStyleSheet(backgroundButtonStyle(m_context->backgroundColor()));
}

void QSettingDlg::onMirror(bool on)
{
    fnSetMirror(m_context->mainCameraIndex(), on);
}

void QSettingDlg::onBlackWhite(bool on)
{
    fnSetBlackWhite(m_context->mainCameraIndex(), on);
}

// --- Camera choice -----------------------------------------------------------

void QSettingDlg::fillDeviceBox()
{
    const QSignalBlocker blocker(ui->comboBoxDev);
    ui->comboBoxDev->clear();
    ui->comboBoxDev->addItem(tr("自动"), QString());
    if (!m_context->hasPresenter())
        return;
    const QString chosen = QString::fromLocal8Bit(
        PrivateProfile::lookup(userConfPath(), UserSection, ChosenCameraSetting).text);
    // Indices the library keeps for unplugged cameras offer no sizes.
    for (int i = 0; i < fnGetCameraCount(); ++i) {
        if (fnGetResCount(i) <= 0)
            continue;
        const QString port = fnGetCameraPort(i);
        const QString name = fnGetCameraName(i);
        ui->comboBoxDev->addItem(port.isEmpty() ? name
                                                : QStringLiteral("%1 - USB %2").arg(name, port),
                                 fnGetCameraKey(i));
        if (!chosen.isEmpty() && fnGetCameraKey(i) == chosen)
            ui->comboBoxDev->setCurrentIndex(ui->comboBoxDev->count() - 1);
    }
    // The full names do not fit the designed width; the list opens wide enough.
    ui->comboBoxDev->view()->setMinimumWidth(ui->comboBoxDev->view()->sizeHintForColumn(0) + 8);
}

void QSettingDlg::onDevice(int)
{
    const QString key = ui->comboBoxDev->currentData().toString();
    const QString conf = userConfPath();
    if (!conf.isEmpty() &&
        !PrivateProfile::writeString(conf, UserSection, ChosenCameraSetting, key.toLocal8Bit()))
        WriteLog("camera not written to %s", conf.toLocal8Bit().constData());
    m_context->chooseCamera(key);
}

// --- Language ----------------------------------------------------------------

void QSettingDlg::onLanguage(int)
{
    const int language = ui->comboBoxLanguage->currentIndex();
    const QSignalBlocker blocker(ui->comboBoxLanguage);
    ui->comboBoxLanguage->clear();
    if (language < 0 || language >= InterfaceLanguage::codes().size())
        return;
    // Every window changes with the catalogue installed here; this dialog's
    // own texts are set again in changeEvent as well.
    m_context->setLanguage(language);
    m_nShownLanguage = language;
    m_bLanguageTexts = true;
    fillLanguageBox(language);
    setLanguageTexts();
}

void QSettingDlg::fillLanguageBox(int language)
{
    const QSignalBlocker blocker(ui->comboBoxLanguage);
    ui->comboBoxLanguage->clear();
    ui->comboBoxLanguage->addItems({tr("中文"), tr("英文")});
    // Languages added later name themselves.
    const QStringList codes = InterfaceLanguage::codes();
    for (int i = 2; i < codes.size(); ++i)
        ui->comboBoxLanguage->addItem(QLocale(codes[i]).nativeLanguageName());
    ui->comboBoxLanguage->setCurrentIndex(language);
}

void QSettingDlg::setLanguageTexts()
{
    ui->labelPPTPath->setText(tr("PPT路径:"));
    ui->labelPicPath->setText(tr("图片路径:"));
    ui->labelPicFormat->setText(tr("图片格式:"));
    ui->labelLang->setText(tr("界面语言:"));
    ui->pushButtonOpenFolder->setText(tr("打开"));
    ui->pushButtonBK->setText(tr("背景颜色"));
    ui->pushButtonDetect->setText(tr("故障检测"));
    ui->pushButtonMirror->setText(tr("镜像"));
    ui->pushButtonBW->setText(tr("黑白"));
    ui->pushButtonSwitch->setText(tr("主副互换"));
    ui->pushButtonSub->setText(tr("显示副头"));
    ui->label_4->setText(tr("信号源:"));
    ui->comboBoxDev->setItemText(0, tr("自动"));
    setWindowTitle(tr("参数设置"));
}

void QSettingDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        fillLanguageBox(m_nShownLanguage);
        if (m_bLanguageTexts)
            setLanguageTexts();
        else
            ui->labelLang->setText(tr("语言"));
        ui->comboBoxDev->setItemText(0, tr("自动"));
        if (ui->pushButtonInst->isHidden())
            showHardwarePage();
        else
            showSoftwarePage();
    }
    QDialog::changeEvent(event);
}

// --- Fault guide -------------------------------------------------------------

void QSettingDlg::onFaultDetect()
{
    ui->groupBoxFaultDetect->setVisible(!ui->groupBoxFaultDetect->isVisible());
    showHardwarePage();
    showFoundFacts(ui->groupBoxFaultDetect->isVisible());
}

void QSettingDlg::showFoundFacts(bool shown)
{
    // Room for the facts is made above the designed advice while the guide
    // is open: the guide's box and the dialog grow by its height.
    constexpr int FoundHeight = 200;
    QGroupBox* box = ui->groupBoxFaultDetect;
    if (shown == (m_pFound && !m_pFound->isHidden()))
        return;
    if (!m_pFound) {
        m_pFound = new QPlainTextEdit(box);
        m_pFound->setObjectName(QStringLiteral("plainTextEditFound"));
        m_pFound->setReadOnly(true);
        m_pFound->setFrameShape(QFrame::NoFrame);
        m_pFound->setGeometry(10, 18, box->width() - 20, FoundHeight - 18);
        m_pFound->hide();
        m_pFoundTimer = new QTimer(this);
        m_pFoundTimer->setInterval(1000);
        connect(m_pFoundTimer, &QTimer::timeout, this, &QSettingDlg::refreshFoundFacts);
    }
    const int shift = shown ? FoundHeight : -FoundHeight;
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child != m_pFound)
            child->move(child->x(), child->y() + shift);
    box->resize(box->width(), box->height() + shift);
    resize(width(), height() + shift);
    // The taller dialog stays on its screen.
    if (shown && isVisible() && screen()) {
        const QRect free = screen()->availableGeometry();
        const QRect frame = frameGeometry();
        if (frame.bottom() > free.bottom())
            move(x(), std::max(free.top(), free.bottom() - frame.height()));
    }
    m_pFound->setVisible(shown);
    if (shown) {
        refreshFoundFacts();
        m_pFoundTimer->start();
    } else {
        m_pFoundTimer->stop();
    }
}

void QSettingDlg::refreshFoundFacts()
{
    QList<CameraFacts> cameras;
    for (int i = 0; i < fnGetCameraCount(); ++i)
        cameras.append(fnGetCameraFacts(i));
    const QString text = cameraFactsText(cameras);
    if (m_pFound->toPlainText() != text)
        m_pFound->setPlainText(text);
}

void QSettingDlg::onNext()
{
    // The reinstall button is on the second page only.
    if (ui->pushButtonInst->isHidden())
        showSoftwarePage();
    else
        showHardwarePage();
}

void QSettingDlg::showHardwarePage()
{
    ui->labelCheck1->setText(tr("硬件检查:\n1 , USB线是否有松动。"));
    ui->labelCheck2->setText(tr("2 , 确认USB是连接到电脑\n的USB口上, 并切换到\nUSB3.0接口上。"));
    ui->pushButtonInst->hide();
    ui->pushButtonNext->setText(tr(kNext));
}

void QSettingDlg::showSoftwarePage()
{
    ui->labelCheck1->setText(tr("软件检查:\n1 , 排除杀毒软件阻隔系\n统文件; 点击解码器重装。"));
    ui->labelCheck2->setText(
        tr("2 , 重装解码器后故障未\n排除的情况下， 退出所有\n杀毒软件，重装高拍仪软\n件。"));
    ui->pushButtonInst->show();
    ui->pushButtonNext->setText(tr(kPrevious));
}

void QSettingDlg::onInstall()
{
    // There is no installer program on this system: the program checks its
    // own codec and recognition parts and says what to install instead.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QString report = codecCheckReport(codecProblems(systemCodecProbes()));
    QGuiApplication::restoreOverrideCursor();
    WriteLog("%s", report.toLocal8Bit().constData());
    showNotice(report, tr("提示"), this);
}

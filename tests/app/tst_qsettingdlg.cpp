/*
 * Tests the settings dialog against a running program. main() points home, config, runtime folder
 * and log into a scratch folder before QApplication exists. initTestCase draws a red-and-blue desk
 * picture for the virtual main camera and starts the bar, and init flushes a language reset and
 * opens a fresh dialog before every test and data row. Modal windows block in their own event
 * loop, so ModalAnswer is armed before the click that opens one and answers it from timers. The
 * bar and the cameras live across tests, so each test restores what later ones read: language,
 * picture format, picture modes and camera choice.
 */
#include "settings/codeccheck.h"
#include "settings/qsettingdlg.h"
#include "tests/common/fakedrawtool.h"

#include "app/divazudarozuizer.h"
#include "app/programsettingscontext.h"
#include "cameralib/cameralib.h"
#include "cameralib/session/camerasession.h"
#include "capture/qsubcamwidget.h"
#include "capture/qvideowidget.h"
#include "platform/folders.h"
#include "platform/privateprofile.h"
#include "platform/windowmessageserver.h"
#include "presenter/qmainwidget.h"
#include "resources/divazuresources.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutex>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {

// Answers the next modal window: a file dialog with the given pick (empty:
// cancel), a message box or any other dialog by closing it. Keeps what it saw.
// A window still open after the answer (a file dialog that refused the pick)
// is closed too, so a test fails instead of hanging.
class ModalAnswer : public QObject
{
public:
    // Filled from the first modal window found: its most-derived class name, its title, a message
    // box's text and a file dialog's starting folder.
    QString className;
    QString title;
    QString text;
    QString directory;
    // seen turns true at the first answer; stuck turns true when a modal window is still up at any
    // later poll.
    bool seen = false;
    bool stuck = false;

    // Must be called before the click that opens the modal window: that click returns only after
    // the window closes, and the timers armed here fire inside its loop.
    void arm(const QString& pick = QString())
    {
        m_pick = pick;
        seen = false;
        stuck = false;
        // 250 polls 20 ms apart give a window about 5 s to appear before polling stops.
        m_tries = 250;
        QTimer::singleShot(20, this, [this] { poll(); });
    }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            // Once a window has been answered, polling stops at the first poll that finds no modal
            // window.
            if (!seen && --m_tries > 0)
                QTimer::singleShot(20, this, [this] { poll(); });
            return;
        }
        // Anything modal after the answer, whether the same dialog refusing the pick or a new one,
        // is rejected and flagged, and polling goes on until none is left.
        if (seen) {
            stuck = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            QTimer::singleShot(20, this, [this] { poll(); });
            return;
        }
        seen = true;
        // The meta-object gives the most-derived class, such as QSettingDlg for the dialog the
        // settings button opens.
        className = QLatin1String(modal->metaObject()->className());
        title = modal->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            box->accept();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            // Recorded before the folder is changed below, so it is the folder the dialog opened
            // in.
            directory = files->directory().absolutePath();
            if (m_pick.isEmpty()) {
                files->reject();
            } else if (files->fileMode() == QFileDialog::Directory) {
                files->setDirectory(m_pick);
                // The cast reaches QFileDialog's protected accept through QDialog's public
                // virtual, so the file dialog still checks and takes the current folder.
                static_cast<QDialog*>(files)->accept(); // QFileDialog's own accept
            } else {
                // Typed as the user would: selectFile() leaves a focused name
                // field alone.
                files->setDirectory(QFileInfo(m_pick).absolutePath());
                // If no field by this name exists, only the folder is set.
                if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                    name->setText(QFileInfo(m_pick).fileName());
                static_cast<QDialog*>(files)->accept();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
        // Polls again 100 ms later to see whether the answer really closed the window.
        QTimer::singleShot(100, this, [this] { poll(); });
    }
    QString m_pick;
    int m_tries = 0;
};

// Stands in for the desktop's file manager.
class FolderOpener : public QObject
{
    Q_OBJECT

public:
    // Every URL QDesktopServices handed over while this object was the registered handler, in
    // order.
    QList<QUrl> opened;

public slots:
    // Must be a slot, since setUrlHandler calls it by name.
    void openUrl(const QUrl& url) { opened << url; }
};

// Set in main() before anything else runs; initTestCase and paths create their files under it.
QString g_scratch;

// The desk the virtual main head films: red on the left, blue on the right,
// so a mirror swaps the colours and black-and-white turns both plain areas
// white.
const QSize kDeskSize(640, 480);
// x = 100 lies in the red left half (x below 320) at mid-height; mirrored it becomes x = 539, in
// the blue half.
const QPoint kLeftProbe(100, 240);
const QColor kRed(220, 40, 40);
const QColor kBlue(40, 40, 220);

// An unreadable or missing file gives an empty array, so two reads of a missing conf compare equal
// in paths.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each channel may differ by up to tolerance: (228, 40, 40) matches kRed, (231, 40, 40) does not.
bool closeTo(QRgb a, const QColor& b, int tolerance = 10)
{
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

// Every pixel pure black or pure white.
bool blackAndWhiteOnly(const QImage& image)
{
    // Converted so every pixel reads with alpha 255 and compares directly with qRgb values.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (!(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)))
                return false;
        }
    return true;
}

} // namespace

// One dialog at a time in m_dialog, opened against the single running bar; g_pMainWidget is the
// bar's presenter and changes when the program restarts.
class TestQSettingDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void opening();
    void settingsButtonOpensDialog();
    void backgroundColour();
    void paths_data();
    void paths();
    void openFolder();
    void pictureFormat();
    void languageSwitch();
    void openingLanguage_data();
    void openingLanguage();
    void faultGuide_data();
    void faultGuide();
    void decoderCheck();
    void presenterButtons();
    void pictureModes_data();
    void pictureModes();
    void cameraChoice();
    void pictureModesFollowTheChosenCamera();
    void faultGuideShowsTheCameras();

private:
    // Aborts the whole run through qFatal on an unknown name instead of returning null, so a
    // renamed widget stops every test at once.
    template <typename T> T* child(const char* name) const
    {
        T* widget = m_dialog->findChild<T*>(QLatin1String(name));
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    QStringList deviceItems() const
    {
        QStringList items;
        for (int i = 0; i < child<QComboBox>("comboBoxDev")->count(); ++i)
            items << child<QComboBox>("comboBoxDev")->itemText(i);
        return items;
    }
    // The program ended and started again, as after a restart.
    void restartProgram()
    {
        m_dialog.reset();
        m_bar.reset();
        m_bar = std::make_unique<DivazuDarozuizer>();
        m_bar->show();
    }
    QStringList languageItems() const
    {
        QStringList items;
        for (int i = 0; i < child<QComboBox>("comboBoxLanguage")->count(); ++i)
            items << child<QComboBox>("comboBoxLanguage")->itemText(i);
        return items;
    }
    void reopen()
    {
        // The new dialog is built before the old one is destroyed on assignment, so both exist for
        // a moment.
        m_dialog = std::make_unique<QSettingDlg>(std::make_unique<ProgramSettingsContext>());
    }
    QImage liveFrame() const { return g_pMainWidget->currentPixmap().toImage(); }
    // The per-user conf the dialog writes, found in the bar's data folder.
    QString userConf() const { return m_bar->m_strDataDir + "/conf.ini"; }

    std::unique_ptr<DivazuDarozuizer> m_bar;
    std::unique_ptr<QSettingDlg> m_dialog;
};

void TestQSettingDlg::initTestCase()
{
    // No program-wide conf from an earlier run, so the camera choice starts automatic.
    QFile::remove(programConfPath());
    QImage desk(kDeskSize, QImage::Format_RGB32);
    desk.fill(kBlue);
    // Fills columns 0 to 319 red; the right half keeps the blue fill.
    for (int y = 0; y < desk.height(); ++y)
        for (int x = 0; x < desk.width() / 2; ++x)
            desk.setPixelColor(x, y, kRed);
    const QString deskPath = g_scratch + "/desk.png";
    QVERIFY(desk.save(deskPath));
    // encodeName keeps a non-ASCII scratch path intact in the variable; the sub camera gets no
    // source of its own.
    qputenv("DIVAZU_VIRTUAL_CAMERAS",
            QFile::encodeName("main:res=640x480:source=" + deskPath + ",sub:res=320x240"));

    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->show();
    QVERIFY(g_pMainWidget);
    // With no stored choice the first camera is the main head and the second the sub head.
    QCOMPARE(g_pMainWidget->m_iMainIndex, 0);
    QCOMPARE(g_pMainWidget->m_iSubIndex, 1);
    QTRY_COMPARE(g_pMainWidget->frameSize(), kDeskSize);
}

// The dialog is closed before the bar, then the program-wide conf is removed so no later run
// inherits it.
void TestQSettingDlg::cleanupTestCase()
{
    m_dialog.reset();
    m_bar.reset();
    QFile::remove(programConfPath());
}

void TestQSettingDlg::init()
{
    // Stored as Chinese before each test and data row; flushing LanguageChange retranslates every
    // open window before the fresh dialog is built.
    ProgramSettingsContext().setLanguage(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    reopen();
}

void TestQSettingDlg::opening()
{
    QCOMPARE(m_dialog->windowTitle(), QString("参数设置"));
    // The dialog opens at this fixed size; faultGuideShowsTheCameras later checks it returns to
    // its opening height.
    QCOMPARE(m_dialog->size(), QSize(653, 552));
    QVERIFY(m_dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(child<QLineEdit>("lineEditImagePath")->text(), m_bar->m_strImagePath);
    QCOMPARE(child<QLineEdit>("lineEditPPTPath")->text(), m_bar->m_strPPTPath);
    QVERIFY(child<QLineEdit>("lineEditImagePath")->isReadOnly());
    m_dialog->show();
    // The fault guide stays hidden until the detect button is pressed.
    QVERIFY(!child<QGroupBox>("groupBoxFaultDetect")->isVisible());
    QVERIFY(child<QComboBox>("comboBoxDev")->isVisible());
    QVERIFY(child<QLabel>("label_4")->isVisible());
    QCOMPARE(child<QLabel>("label_4")->text(), QString("信号源:"));
    // The picture-format and language rows are readable, not squeezed.
    QVERIFY(child<QComboBox>("comboBoxFileFormat")->height() >= 20);
    QVERIFY(child<QComboBox>("comboBoxLanguage")->height() >= 20);
}

void TestQSettingDlg::settingsButtonOpensDialog()
{
    // Closed first, so the only QSettingDlg is the one the button opens.
    m_dialog.reset();
    auto* settings = g_pMainWidget->findChild<QPushButton*>("pushButtonSettings");
    QVERIFY(settings);
    ModalAnswer answer;
    // Armed with no pick, so the dialog is rejected and click() returns.
    answer.arm();
    settings->click();
    QVERIFY(answer.seen);
    QCOMPARE(answer.className, QString("QSettingDlg"));
    QCOMPARE(answer.title, QString("参数设置"));
    // Destroyed when it closed.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // topLevelWidgets also lists hidden windows, so a closed but undeleted dialog would fail this
    // check.
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](QWidget* w) { return w->inherits("QSettingDlg"); }));
}

void TestQSettingDlg::backgroundColour()
{
    // Cycles the colour until index 0, whatever earlier tests left.
    while (g_pMainWidget->backgroundColorIndex() != 0)
        g_pMainWidget->onBKClr();
    // Reopened because the button takes its style when the dialog is built.
    reopen();
    QPushButton* bk = button("pushButtonBK");
    // The text colour is the complement of the background, channel by channel: 255-9=246,
    // 255-96=159, 255-57=198; black therefore gets white.
    QCOMPARE(bk->styleSheet(), QString("background-color:rgb(9, 96, 57);color:rgb(246, 159, 198)"));

    bk->click();
    QCOMPARE(g_pMainWidget->backgroundColorIndex(), 1);
    QCOMPARE(g_pMainWidget->backgroundColor(), QColor(0, 0, 0));
    QCOMPARE(bk->styleSheet(), QString("background-color:rgb(0, 0, 0);color:rgb(255, 255, 255)"));
    // Rendering the button shows the style really applies, not only that it is set.
    const QImage shown = bk->grab().toImage();
    QCOMPARE(shown.pixelColor(5, 5), QColor(0, 0, 0));
}

void TestQSettingDlg::paths_data()
{
    QTest::addColumn<QString>("browser");
    // "same" picks the current value, "new" a fresh one, and an empty pick cancels; only a new
    // picture folder is announced to the draw tool.
    QTest::addColumn<QString>("pick"); // "", "same" or "new"
    QTest::addColumn<bool>("changes");
    QTest::addColumn<bool>("updatesDrawTool");

    QTest::newRow("picture folder, cancelled") << "pushButtonBrowser"
                                               << "" << false << false;
    QTest::newRow("picture folder, the same") << "pushButtonBrowser"
                                              << "same" << false << false;
    QTest::newRow("picture folder, a new one") << "pushButtonBrowser"
                                               << "new" << true << true;
    QTest::newRow("PowerPoint, cancelled") << "pushButtonBrowser2"
                                           << "" << false << false;
    QTest::newRow("PowerPoint, the same") << "pushButtonBrowser2"
                                          << "same" << false << false;
    QTest::newRow("PowerPoint, a new one") << "pushButtonBrowser2"
                                           << "new" << true << false;
}

void TestQSettingDlg::paths()
{
    QFETCH(QString, browser);
    QFETCH(QString, pick);
    QFETCH(bool, changes);
    QFETCH(bool, updatesDrawTool);

    const bool folder = browser == "pushButtonBrowser";
    // A reference into the bar, so setting it here changes what the reopened dialog shows and what
    // the test reads back.
    QString& value = folder ? m_bar->m_strImagePath : m_bar->m_strPPTPath;
    const QByteArray key = folder ? "imagepath" : "pptpath";
    const char* edit = folder ? "lineEditImagePath" : "lineEditPPTPath";

    QTemporaryDir place(g_scratch + "/pick-XXXXXX");
    QString current = place.filePath("current");
    // A non-ASCII name with a space, so the stored and shown paths must keep both.
    QString fresh = place.filePath("新 的");
    if (folder) {
        QVERIFY(QDir().mkpath(current));
        QVERIFY(QDir().mkpath(fresh));
    } else {
        // The PowerPoint choice is a program file, so empty files stand for it.
        for (const QString& program : {current, fresh}) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    value = current;
    reopen();
    // Byte snapshot of the conf: a cancelled or unchanged pick must not rewrite it.
    const QByteArray confBefore = fileBytes(userConf());

    FakeDrawTool drawTool;
    QVERIFY(drawTool.listening());
    ModalAnswer answer;
    answer.arm(pick == "same" ? current : pick == "new" ? fresh : QString());
    button(browser.toLatin1())->click();
    QVERIFY(answer.seen);
    // False means the file dialog refused the pick and had to be rejected.
    QVERIFY(!answer.stuck);
    QCOMPARE(answer.title, QString(folder ? "选择目录" : "请设置PPT应用软件"));
    // The picture-folder dialog opens at the program's data folder, not at the current path.
    if (folder)
        QCOMPARE(answer.directory, m_bar->m_strDataDir);

    const QString expected = changes ? fresh : current;
    QCOMPARE(value, expected);
    QCOMPARE(child<QLineEdit>(edit)->text(), expected);
    if (changes)
        QCOMPARE(PrivateProfile::lookup(userConf(), "quelvo", key).text, fresh.toLocal8Bit());
    else
        QCOMPARE(fileBytes(userConf()), confBefore);
    const QList<QByteArray> sent = drawTool.takeMessages();
    QCOMPARE(sent, updatesDrawTool ? QList<QByteArray>{"Update"} : QList<QByteArray>());
    if (updatesDrawTool)
        QCOMPARE(sent.first().size(), 6);
}

void TestQSettingDlg::openFolder()
{
    QTemporaryDir pictures;
    m_bar->m_strImagePath = pictures.path();
    FolderOpener opener;
    // Routes QDesktopServices::openUrl for file URLs to the opener instead of the desktop; it is
    // unset right after the click so later tests are unaffected.
    QDesktopServices::setUrlHandler("file", &opener, "openUrl");
    button("pushButtonOpenFolder")->click();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(pictures.path())});
}

void TestQSettingDlg::pictureFormat()
{
    // Nine formats in this order; index 0 is jpg.
    const QStringList formats = {"jpg", "bmp", "tif", "png", "pdf", "tga", "pcx", "pgx", "ras"};
    auto* box = child<QComboBox>("comboBoxFileFormat");
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    QCOMPARE(items, formats);
    QCOMPARE(box->currentText(), QString("jpg"));
    QCOMPARE(m_bar->m_strImageFormat, QString("jpg"));

    // The choice reaches the bar at once, with no OK button.
    box->setCurrentIndex(formats.indexOf("png"));
    QCOMPARE(m_bar->m_strImageFormat, QString("png"));

    // A later opening shows "jpg" again; choosing "png" once more still counts.
    reopen();
    box = child<QComboBox>("comboBoxFileFormat");
    QCOMPARE(box->currentText(), QString("jpg"));
    QCOMPARE(m_bar->m_strImageFormat, QString("png"));
    // Picking tif and then png ends on png with at least one index change, so the format is set
    // again.
    box->setCurrentIndex(formats.indexOf("tif"));
    box->setCurrentIndex(formats.indexOf("png"));
    QCOMPARE(m_bar->m_strImageFormat, QString("png"));

    QTemporaryDir pictures;
    m_bar->m_strImagePath = pictures.path();
    // The photo goes to m_strImagePath in the current format; the reader below checks the content,
    // not only the extension.
    const QString photo = g_pMainWidget->takePhoto();
    QVERIFY(photo.endsWith(".png"));
    QCOMPARE(QImageReader(photo).format(), QByteArray("png"));

    // Back to jpg for later tests.
    box->setCurrentIndex(0);
    QCOMPARE(m_bar->m_strImageFormat, QString("jpg"));
}

void TestQSettingDlg::languageSwitch()
{
    struct Text
    {
        const char* name;
        const char* chinese;
        const char* english;
    };
    const Text texts[] = {
        {"labelPPTPath", "PPT路径:", "PPT path:"},
        {"labelPicPath", "图片路径:", "pic path:"},
        {"labelPicFormat", "图片格式:", "format:"},
        {"labelLang", "界面语言:", "Language"},
        {"pushButtonOpenFolder", "打开", "open"},
        {"pushButtonBK", "背景颜色", "bk color"},
        {"pushButtonDetect", "故障检测", "fault detect"},
        {"pushButtonMirror", "镜像", "mirror"},
        {"pushButtonBW", "黑白", "bw"},
        {"pushButtonSwitch", "主副互换", "switch"},
        {"pushButtonSub", "显示副头", "show vice"},
    };
    // Reads the text property generically, so labels and buttons both work; an unknown name gives
    // an empty string and fails the compare instead of aborting.
    auto textOf = [this](const char* name) {
        QObject* widget = m_dialog->findChild<QObject*>(QLatin1String(name));
        return widget ? widget->property("text").toString() : QString();
    };
    const char* launcherButtons[] = {
        "pushButtonCompare", "pushButtonRecord",     "pushButtonPPT",     "pushButtonEdit",
        "pushButtonSnap",    "pushButtonVisualizer", "pushButtonDesktop", "pushButtonExit"};
    const char* chinesePictures[] = {"compare", "rec",        "PPT",     "edit",
                                     "snap",    "visualizer", "desktop", "exit"};
    const char* englishPictures[] = {"compare", "rec",        "ppt",     "edit",
                                     "snap",    "visualizer", "desktop", "exit"};
    // Both icons are rendered at the same size and format, so the images compare pixel by pixel.
    auto picture = [](const QIcon& icon) {
        return icon.pixmap(QSize(44, 26)).toImage().convertToFormat(QImage::Format_ARGB32);
    };

    auto* box = child<QComboBox>("comboBoxLanguage");
    QSignalSpy changes(box, &QComboBox::currentIndexChanged);
    // English first, then Chinese, so the test ends in the language the others expect.
    for (int language : {1, 0}) {
        box->setCurrentIndex(language);
        // Every window, this dialog too, shows its texts again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // Only the user's own choice was signalled: rebuilding the box ran no slot.
        QCOMPARE(changes.count(), 1);
        changes.clear();
        QCOMPARE(box->currentIndex(), language);
        // The box's own items are retranslated too, and the index survives the rebuild.
        QCOMPARE(languageItems(),
                 language ? QStringList({"Chinese", "English"}) : QStringList({"中文", "英文"}));
        QCOMPARE(m_bar->m_nLanguage, language);
        QCOMPARE(m_dialog->windowTitle(), QString(language ? "Settings" : "参数设置"));
        for (const Text& t : texts)
            QCOMPARE(textOf(t.name), QString::fromUtf8(language ? t.english : t.chinese));
        QCOMPARE(textOf("pushButtonBrowser"), QString("..."));
        QCOMPARE(child<QGroupBox>("groupBoxFaultDetect")->title(),
                 QString(language ? "fault detect" : "故障检测"));
        // The eight launcher icons come from a separate resource folder per language; the
        // PowerPoint file name also differs in case.
        for (int i = 0; i < 8; ++i) {
            const QString file =
                language ? QString(":/Resources/enimages/%1.png").arg(englishPictures[i])
                         : QString(":/Resources/images/%1.png").arg(chinesePictures[i]);
            auto* launcher = m_bar->findChild<QPushButton*>(QLatin1String(launcherButtons[i]));
            QVERIFY(launcher);
            QVERIFY2(picture(launcher->icon()) == picture(QIcon(file)), launcherButtons[i]);
        }
    }
}

void TestQSettingDlg::openingLanguage_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("labelLang");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detect");

    QTest::newRow("Chinese") << 0 << QStringList{"中文", "英文"} << "语言"
                             << "参数设置"
                             << "故障检测";
    QTest::newRow("English") << 1 << QStringList{"Chinese", "English"} << "Language"
                             << "Settings"
                             << "fault detect";
}

void TestQSettingDlg::openingLanguage()
{
    QFETCH(int, language);
    // Stored before the dialog opens, so the dialog and the bar start in it.
    ProgramSettingsContext().setLanguage(language);
    reopen();
    QCOMPARE(child<QComboBox>("comboBoxLanguage")->currentIndex(), language);
    QTEST(languageItems(), "items");
    QTEST(child<QLabel>("labelLang")->text(), "labelLang");
    QTEST(m_dialog->windowTitle(), "title");
    QTEST(button("pushButtonDetect")->text(), "detect");
    QCOMPARE(m_bar->m_nLanguage, language);
}

void TestQSettingDlg::faultGuide_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("presses"); // d: pushButtonDetect, n: pushButtonNext
    QTest::addColumn<QString>("page");    // "", "hardware" or "software"

    // Every sequence runs in both languages, giving 16 rows.
    for (bool english : {false, true}) {
        const char* lang = english ? "English, " : "";
        auto row = [&](const char* name, const char* presses, const char* page) {
            // Each press string reads left to right: "dnn" shows the hardware page, moves to
            // software, then back to hardware.
            QTest::addRow("%s%s", lang, name) << english << presses << page;
        };
        row("opened", "", "");
        row("first detect", "d", "hardware");
        // Detect toggles the guide; shown again from any page, it starts at the hardware page.
        row("second detect hides", "dd", "");
        row("third detect", "ddd", "hardware");
        row("next", "dn", "software");
        row("next, previous", "dnn", "hardware");
        row("software page hidden", "dnd", "");
        row("shown again from the software page", "dndd", "hardware");
    }
}

void TestQSettingDlg::faultGuide()
{
    QFETCH(bool, english);
    QFETCH(QString, presses);
    QFETCH(QString, page);
    // Switched through the box as the user would, then flushed so every text is English before the
    // presses.
    if (english) {
        child<QComboBox>("comboBoxLanguage")->setCurrentIndex(1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }
    // Shown so isVisible reflects the guide itself.
    m_dialog->show();
    for (QChar press : presses)
        button(press == 'd' ? "pushButtonDetect" : "pushButtonNext")->click();

    QCOMPARE(child<QGroupBox>("groupBoxFaultDetect")->isVisible(), !page.isEmpty());
    if (page.isEmpty())
        return;
    const bool software = page == "software";
    // The install button appears only on the software page.
    QCOMPARE(button("pushButtonInst")->isVisible(), software);
    if (english) {
        // On the software page the next button leads back and is labelled so.
        QCOMPARE(button("pushButtonNext")->text(), QString(software ? "Back" : "Next"));
        QCOMPARE(child<QLabel>("labelCheck1")->text(),
                 QString(software
                             ? "Software check:\n1. Antivirus may block\nsystem files: reinstall."
                             : "Hardware check:\n1. Is the USB cable loose?"));
        QCOMPARE(
            child<QLabel>("labelCheck2")->text(),
            QString(software
                        ? "2. If the fault stays\nafter that, quit all\nantivirus programs and\n"
                          "reinstall this program."
                        : "2. Plug the camera into\na USB port of the PC,\n"
                          "preferably USB 3.0."));
        return;
    }
    QCOMPARE(button("pushButtonNext")->text(), QString(software ? "上一步" : "下一步"));
    QCOMPARE(child<QLabel>("labelCheck1")->text(),
             QString(software ? "软件检查:\n1 , 排除杀毒软件阻隔系\n统文件; 点击解码器重装。"
                              : "硬件检查:\n1 , USB线是否有松动。"));
    QCOMPARE(child<QLabel>("labelCheck2")->text(),
             QString(software ? "2 , 重装解码器后故障未\n排除的情况下， 退出所有\n杀毒软件，"
                                "重装高拍仪软\n件。"
                              : "2 , 确认USB是连接到电脑\n的USB口上, 并切换到\nUSB3.0接口上。"));
}

// "重装解码器" starts no installer program (there is none here): it checks
// the program's own codec and recognition parts and says what it found.
void TestQSettingDlg::decoderCheck()
{
    // Precondition: no installer folder lies beside the program.
    QVERIFY(!QFileInfo::exists(programDirectory() + "解码器"));
    m_dialog->show();
    button("pushButtonDetect")->click();
    // Detect then next reaches the software page, where the install button is visible.
    button("pushButtonNext")->click();
    ModalAnswer answer;
    answer.arm();
    button("pushButtonInst")->click();
    QVERIFY(answer.seen);
    QCOMPARE(answer.title, QString("提示"));
    // Compared with a report built from the same probes, so the test holds whatever codecs this
    // machine has.
    QCOMPARE(answer.text, codecCheckReport(codecProblems(systemCodecProbes())));
    QVERIFY2(answer.text.startsWith("解码器检查"), qPrintable(answer.text));
}

void TestQSettingDlg::presenterButtons()
{
    const bool swapped = g_pMainWidget->isSwapped();
    // Opens the sub-camera window, which must be a QSubCamWidget.
    button("pushButtonSub")->click();
    auto* sub = qobject_cast<QSubCamWidget*>(g_pMainWidget->subCamWindow());
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    button("pushButtonSwitch")->click();
    QCOMPARE(g_pMainWidget->isSwapped(), !swapped);
    // Swapped, the presenter shows the sub head at 320x240; swapping again brings back the desk.
    QTRY_COMPARE(g_pMainWidget->frameSize(), QSize(320, 240));
    button("pushButtonSwitch")->click();
    QCOMPARE(g_pMainWidget->isSwapped(), swapped);
    QTRY_COMPARE(g_pMainWidget->frameSize(), kDeskSize);
    // Hidden so later tests start without the sub window.
    sub->hide();
}

void TestQSettingDlg::pictureModes_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QColor>("leftColour"); // at the probe while the mode is on
    QTest::addColumn<bool>("blackAndWhite");

    QTest::newRow("mirror") << "pushButtonMirror" << kBlue << false;
    QTest::newRow("black and white") << "pushButtonBW" << QColor(255, 255, 255) << true;
}

void TestQSettingDlg::pictureModes()
{
    QFETCH(QString, buttonName);
    QFETCH(QColor, leftColour);
    QFETCH(bool, blackAndWhite);
    QTemporaryDir pictures;
    // A fixed start time advanced one second per photo, so each call gets a different time.
    QDateTime time(QDate(2021, 6, 1), QTime(9, 0, 0));
    auto photo = [&] {
        time = time.addSecs(1);
        const QMainWidget::PhotoResult result =
            g_pMainWidget->capturePhoto(pictures.path(), "png", time);
        if (!result.error.isEmpty())
            qWarning() << result.error;
        // A failed capture returns a null image and prints the error.
        return QImage(result.path);
    };

    QPushButton* mode = button(buttonName.toLatin1());
    QVERIFY(mode->isCheckable());
    QVERIFY(!mode->isChecked());
    const QImage plain = photo();
    QCOMPARE(plain.size(), kDeskSize);
    QVERIFY(closeTo(plain.pixel(kLeftProbe), kRed));
    // Before the mode is on, both the saved photo and the live frame show red at the probe.
    QTRY_VERIFY(closeTo(liveFrame().pixel(kLeftProbe), kRed));

    mode->click();
    QVERIFY(mode->isChecked());
    // Polled, because the mode reaches the live frames only with later frames.
    QTRY_VERIFY(closeTo(liveFrame().pixel(kLeftProbe), leftColour));
    const QImage changed = photo();
    QCOMPARE(changed.size(), kDeskSize);
    QVERIFY(closeTo(changed.pixel(kLeftProbe), leftColour));
    // Compares pixel data, so the mode must change the saved photo.
    QVERIFY(changed != plain);
    if (blackAndWhite) {
        QVERIFY(blackAndWhiteOnly(changed));
        QVERIFY(!blackAndWhiteOnly(plain));
    } else {
        // The camera's focus may still settle, so points away from the edge
        // stand for the picture.
        for (const QPoint p : {kLeftProbe, QPoint(20, 20), QPoint(600, 400)}) {
            // Mirroring maps x to 639 - x: the probe (100, 240) to (539, 240), (20, 20) to (619,
            // 20) and (600, 400) to (39, 400).
            const QPoint mirrored(kDeskSize.width() - 1 - p.x(), p.y());
            QVERIFY(closeTo(changed.pixel(mirrored), plain.pixelColor(p)));
        }
    }

    // Not saved, but in force: a later opening shows it and can turn it off.
    reopen();
    mode = button(buttonName.toLatin1());
    QVERIFY(mode->isChecked());
    // Turned off so the next row and later tests start with plain pictures.
    mode->click();
    QVERIFY(!mode->isChecked());
    QTRY_VERIFY(closeTo(liveFrame().pixel(kLeftProbe), kRed));
    const QImage again = photo();
    QVERIFY(closeTo(again.pixel(kLeftProbe), kRed));
    QVERIFY(closeTo(again.pixel(QPoint(600, 400)), kBlue));
}

// Mirror and black-and-white are the main head's: a chosen camera takes them
// over from the former main head, and the capture window shows the new one.
void TestQSettingDlg::pictureModesFollowTheChosenCamera()
{
    QVideoWidget* capture = m_bar->m_pVideoWidget;
    QVERIFY(capture);
    // Shown so the test can check which camera's preview it holds.
    capture->show();
    QVERIFY(QTest::qWaitForWindowExposed(capture));
    button("pushButtonMirror")->click();
    button("pushButtonBW")->click();
    // The library keeps the modes per camera index.
    QVERIFY(fnGetMirror(0) && fnGetBlackWhite(0));

    // Box index 2 is the second camera; index 0 is the automatic choice.
    child<QComboBox>("comboBoxDev")->setCurrentIndex(2);
    QCOMPARE(g_pMainWidget->m_iMainIndex, 1);
    QVERIFY(fnGetMirror(1));
    QVERIFY(fnGetBlackWhite(1));
    QVERIFY(!fnGetMirror(0));
    QVERIFY(!fnGetBlackWhite(0));
    reopen();
    QVERIFY(button("pushButtonMirror")->isChecked());
    QVERIFY(button("pushButtonBW")->isChecked());
    // Polled until camera 1's preview sits inside the capture window.
    QTRY_VERIFY(cameraSession(1)->previewWidget() &&
                cameraSession(1)->previewWidget()->window() == capture);

    // Back to automatic: camera 0 is the main head and takes both modes back.
    child<QComboBox>("comboBoxDev")->setCurrentIndex(0);
    QCOMPARE(g_pMainWidget->m_iMainIndex, 0);
    QVERIFY(fnGetMirror(0) && fnGetBlackWhite(0));
    QVERIFY(!fnGetMirror(1) && !fnGetBlackWhite(1));
    QTRY_VERIFY(cameraSession(0)->previewWidget() &&
                cameraSession(0)->previewWidget()->window() == capture);
    // Both modes turned off so later tests start plain.
    button("pushButtonMirror")->click();
    button("pushButtonBW")->click();
    QVERIFY(!fnGetMirror(0) && !fnGetBlackWhite(0));
    capture->hide();
}

// Above its advice the guide says what it found of each camera, the frame
// rate kept current; closed, the dialog is as designed again.
void TestQSettingDlg::faultGuideShowsTheCameras()
{
    m_dialog->show();
    // The opening height, compared with the height after the guide closes.
    const int height = m_dialog->height();
    button("pushButtonDetect")->click();
    auto* found = child<QPlainTextEdit>("plainTextEditFound");
    QVERIFY(found->isVisible());
    QVERIFY(m_dialog->height() > height);
    // The advice stays beneath the facts.
    QVERIFY(child<QLabel>("labelCheck1")->y() >= found->geometry().bottom());
    const QString text = found->toPlainText();
    QVERIFY2(text.contains("摄像头1：Virtual camera 1 (main)\nUSB 接口 1，USB 3（5000 Mbit/s）"),
             qPrintable(text));
    QVERIFY2(text.contains("摄像头2：Virtual camera 2 (sub)"), qPrintable(text));
    QVERIFY2(text.contains("格式：BGR3（未压缩）"), qPrintable(text));
    // The main head streams: its rate is measured, not 0.
    QTRY_VERIFY_WITH_TIMEOUT(QRegularExpression("可以打开，当前 [1-9][0-9.]* 帧/秒")
                                 .match(found->toPlainText())
                                 .hasMatch(),
                             5000);
    // A second detect hides the guide and the dialog shrinks back.
    button("pushButtonDetect")->click();
    QVERIFY(!found->isVisible());
    QCOMPARE(m_dialog->height(), height);
}

// The camera choice: the main head changes at once and after a restart, and
// a stored camera that is not attached leaves the automatic choice.
void TestQSettingDlg::cameraChoice()
{
    auto* box = child<QComboBox>("comboBoxDev");
    // The automatic choice first, then each camera with its name and USB port, in camera index
    // order.
    QCOMPARE(deviceItems(), QStringList({"自动", "Virtual camera 1 (main) - USB 1",
                                         "Virtual camera 2 (sub) - USB 2"}));
    QCOMPARE(box->currentIndex(), 0);

    // Choosing the second camera makes it the main head and the first one the sub head.
    box->setCurrentIndex(2);
    QCOMPARE(g_pMainWidget->m_iMainIndex, 1);
    QCOMPARE(g_pMainWidget->m_iSubIndex, 0);
    QTRY_COMPARE(g_pMainWidget->frameSize(), QSize(320, 240));
    // Stored in the user's conf under the section "quelvo".
    QCOMPARE(PrivateProfile::lookup(userConf(), "quelvo", "camera").text,
             QByteArray("virtual:1:sub"));
    reopen();
    QCOMPARE(child<QComboBox>("comboBoxDev")->currentIndex(), 2);

    // The restarted program reads the stored choice and starts with the same heads.
    restartProgram();
    QCOMPARE(g_pMainWidget->m_iMainIndex, 1);
    QCOMPARE(g_pMainWidget->m_iSubIndex, 0);
    QTRY_COMPARE(g_pMainWidget->frameSize(), QSize(320, 240));

    // The former main head is now the sub head, in the sub-camera window.
    reopen();
    button("pushButtonSub")->click();
    QTRY_VERIFY(g_pMainWidget->subCamWindow() && g_pMainWidget->subCamWindow()->isVisible());
    g_pMainWidget->subCamWindow()->hide();

    // Back to automatic: the known document camera again.
    child<QComboBox>("comboBoxDev")->setCurrentIndex(0);
    QCOMPARE(g_pMainWidget->m_iMainIndex, 0);
    QCOMPARE(g_pMainWidget->m_iSubIndex, 1);
    QTRY_COMPARE(g_pMainWidget->frameSize(), kDeskSize);
    QCOMPARE(PrivateProfile::lookup(userConf(), "quelvo", "camera").text, QByteArray());

    // A chosen camera that is not attached.
    QVERIFY(PrivateProfile::writeString(userConf(), "quelvo", "camera", "virtual:5:other"));
    restartProgram();
    QCOMPARE(g_pMainWidget->m_iMainIndex, 0);
    QTRY_COMPARE(g_pMainWidget->frameSize(), kDeskSize);
    reopen();
    QCOMPARE(child<QComboBox>("comboBoxDev")->currentIndex(), 0);
}

int main(int argc, char* argv[])
{
    // A private home, runtime folder and log.
    QTemporaryDir scratch;
    // Without a scratch folder nothing can be kept private, so the run fails.
    if (!scratch.isValid())
        return 1;
    g_scratch = scratch.path();
    QDir(g_scratch).mkpath(QStringLiteral("home"));
    QDir(g_scratch).mkpath(QStringLiteral("run"));
    // Owner-only permissions, as the XDG base directory rules require of a runtime folder.
    QFile::setPermissions(g_scratch + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(g_scratch + QStringLiteral("/home")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_scratch + QStringLiteral("/home/.config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(g_scratch + QStringLiteral("/run")));
    // A log file named by the caller is kept; otherwise the log goes into the scratch folder.
    if (qEnvironmentVariableIsEmpty("DIVAZU_LOG_FILE"))
        qputenv("DIVAZU_LOG_FILE", QFile::encodeName(g_scratch + QStringLiteral("/log")));

    // Created only after the environment is set, so the application and the program see the
    // scratch folders.
    QApplication app(argc, argv);
    divazuInitResources();
    TestQSettingDlg test;
    // qExec is called here instead of using QTEST_MAIN, because the setup above must come first;
    // scratch is declared before app, so it is removed after the application is gone.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qsettingdlg.moc"

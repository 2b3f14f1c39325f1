/*
 * Tests QVideoWidget, the main capture window. Most tests use FakeCaptureCamera with main index 3,
 * so each recorded call shows that it reached the context's camera. A few tests use the real
 * camera library, with one 1920x1080 virtual camera opened for the whole run. The tests cover the
 * form, the mutually exclusive crop boxes, mouse forwarding from the preview, handing the preview
 * over on show and hide, and photo, PDF and video capture with timestamped names that get numbered
 * when a second is already taken. They also cover writing the capture folder to conf.ini, and text
 * recognition through a tesseract program that may be missing, failing or scripted. init gives
 * every test, and every data row, new empty capture and temporary folders under one QTemporaryDir.
 */
#include "capturetestsupport.h"

#include "cameralib/cameralib.h"
#include "cameralib/devices/virtual/deskpage.h"
#include "capture/qmulticapdialog.h"
#include "capture/qvideowidget.h"
#include "platform/privateprofile.h"
#include "tests/common/savednoticeprobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Holds the window together with pointers into the camera and context it owns. camera is null for
// windows built on the library.
struct Window
{
    // Declared first, so it is destroyed last among the members; the two pointers below stay valid
    // exactly as long as it does.
    std::unique_ptr<QVideoWidget> widget;
    FakeCaptureCamera* camera = nullptr;
    TestCaptureContext* context = nullptr;
};

QStringList files(const QString& folder, const QString& pattern)
{
    // Returns names only, sorted by name, so lists compare reliably and can be joined back to the
    // folder.
    return QDir(folder).entryList({pattern}, QDir::Files, QDir::Name);
}

// The format ffprobe finds in a file, empty when it cannot read it.
QString probedFormat(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-show_entries", "format=format_name:stream=codec_name", "-of",
                   "default=noprint_wrappers=1", path});
    // A timeout or a non-zero exit gives an empty string, so the container check fails and prints
    // an empty result.
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return {};
    // The output is key=value lines, such as format_name=asf and codec_name=h264, which the
    // recording test searches.
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

QString withoutBlanks(QString text)
{
    // Removes white space and the Chinese comma, full stop, enumeration comma and colon, so
    // recognised text matches the desk lines even when the engine adds or drops spacing and
    // punctuation.
    static const QRegularExpression blanks(QStringLiteral("[\\s，。、：]"));
    return text.remove(blanks);
}

} // namespace

class TestQVideoWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void form();
    void cropExclusion_data();
    void cropExclusion();
    void mouseIsForwarded();
    void showAndHide();
    void buttonsReachTheMainCamera_data();
    void buttonsReachTheMainCamera();
    void capture();
    void captureFailureIsShown_data();
    void captureFailureIsShown();
    void captureFolderIsWrittenOnlyWhenChanged();
    void pdfCapture();
    void sameSecondKeepsEveryFile_data();
    void sameSecondKeepsEveryFile();
    void pdfCaptureWithoutPicture_data();
    void pdfCaptureWithoutPicture();
    void recordButton();
    void recordingThatCannotStart();
    void recording_data();
    void recording();
    void recognitionOnTheDesk();
    void recognitionWithoutEngine();
    void recognitionEngineFails_data();
    void recognitionEngineFails();
    void recognitionInAFolderOfItsOwn();

private:
    Window makeWindow();
    // A window on the real camera library and its main virtual camera.
    Window makeLibraryWindow();
    QPushButton* button(QVideoWidget* w, const char* name)
    {
        return w->findChild<QPushButton*>(QLatin1String(name));
    }
    QCheckBox* box(QVideoWidget* w, const char* name)
    {
        return w->findChild<QCheckBox*>(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    QString m_capture;
    QString m_temp;
    bool m_cameraOpen = false;
};

void TestQVideoWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Set before fnInit, so the library finds exactly one virtual main camera at 1920x1080.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=1920x1080");
    QVERIFY(fnInit());
    QCOMPARE(fnGetCameraCount(), 1);
    // Camera 0 stays open across all tests: library windows use index 0, and the recognition test
    // captures from it directly.
    m_cameraOpen = fnOpenCamera(0, nullptr);
    QVERIFY(m_cameraOpen);
}

void TestQVideoWidget::cleanupTestCase()
{
    fnCloseCamera(0);
    fnUninit();
}

void TestQVideoWidget::init()
{
    // Every test starts with empty folders of its own.
    static int round = 0;
    ++round;
    m_capture = m_dir.filePath(QStringLiteral("capture %1").arg(round));
    // Kept with a trailing '/', because pdfCapture compares the captured path with m_temp plus a
    // bare file name.
    m_temp = m_dir.filePath(QStringLiteral("tmp %1").arg(round)) + "/";
    QVERIFY(QDir().mkpath(m_capture));
    QVERIFY(QDir().mkpath(m_temp));
    hideSavedNotices();
}

Window TestQVideoWidget::makeWindow()
{
    auto camera = std::make_unique<FakeCaptureCamera>();
    auto context = std::make_unique<TestCaptureContext>();
    Window w{nullptr, camera.get(), context.get()};
    // Index 3, not 0, so a recorded call proves that the window used the context's main camera
    // index.
    context->index = 3;
    context->capture = m_capture;
    context->data = m_dir.filePath("data");
    context->temporary = m_temp;
    // Ends in '/', because the recognition tests build the engine path as program +
    // "ocrbin/tesseract".
    context->program = m_dir.filePath("program") + "/";
    w.widget = std::make_unique<QVideoWidget>(std::move(camera), std::move(context));
    return w;
}

Window TestQVideoWidget::makeLibraryWindow()
{
    auto context = std::make_unique<TestCaptureContext>();
    Window w{nullptr, nullptr, context.get()};
    context->index = 0;
    context->capture = m_capture;
    context->data = m_dir.filePath("data");
    context->temporary = m_temp;
    context->program = m_dir.filePath("program") + "/";
    w.widget =
        std::make_unique<QVideoWidget>(std::make_unique<CaptureCamera>(), std::move(context));
    return w;
}

void TestQVideoWidget::form()
{
    Window w = makeWindow();
    QVideoWidget* v = w.widget.get();
    // Building the window sets the global g_pVideoWidget to that window.
    QCOMPARE(g_pVideoWidget, v);
    QCOMPARE(v->objectName(), QString("QVideoWidget"));
    QCOMPARE(v->windowTitle(), QString("高拍仪"));
    QVERIFY(v->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(v->size(), QSize(900, 584));
    const QList<QPair<const char*, const char*>> texts = {
        {"pushButtonCapture", "拍照"},    {"pushButtonRotLeft", "左转"},
        {"pushButtonRotRight", "右转"},   {"pushButtonZoomIn", "放大"},
        {"pushButtonZoomOut", "缩小"},    {"pushButtonTimerCap", "连拍"},
        {"pushButtonPDFCap", "PDF拍照"},  {"pushButtonOCR", "OCR识别"},
        {"pushButtonRecord", "开始录像"}, {"pushButtonBrowser", "..."},
        {"pushButtonOpenFolder", "打开"}, {"pushButtonClose", "关闭窗口"}};
    for (const auto& [name, text] : texts) {
        QPushButton* b = button(v, name);
        QVERIFY2(b, name);
        QCOMPARE(b->text(), QString(text));
    }
    QCOMPARE(box(v, "checkBoxAutoCrop")->text(), QString("自动纠偏"));
    QCOMPARE(box(v, "checkBoxManualCrop")->text(), QString("手动框选"));
    auto* format = v->findChild<QComboBox*>("comboBoxFmt");
    QCOMPARE(format->count(), 3);
    // The three recording formats in order are wmv, asf and mp4; index 0, wmv, is selected at
    // start.
    QCOMPARE(format->itemText(0) + format->itemText(1) + format->itemText(2), QString("wmvasfmp4"));
    QCOMPARE(format->currentIndex(), 0);
    auto* path = v->findChild<QLineEdit*>("lineEditCapPath");
    QVERIFY(path->isReadOnly());
    QCOMPARE(path->text(), m_capture);
    QVERIFY(v->findChild<QWidget*>("widgetPreview"));
    // widget_4 is the button column. Its 220-pixel width is the one the whole-program test's click
    // offsets assume.
    QCOMPARE(v->findChild<QWidget*>("widget_4")->minimumWidth(), 220);
    QVERIFY(v->timedCaptureDialog());
    QVERIFY(!v->timedCaptureDialog()->isVisible());
    // The timed-capture dialog has no parent, so it is a top-level window of its own, and it
    // starts hidden.
    QVERIFY(!v->timedCaptureDialog()->parent());
}

void TestQVideoWidget::cropExclusion_data()
{
    QTest::addColumn<QStringList>("clicks"); // check boxes clicked, in order
    QTest::addColumn<QStringList>("calls");  // library calls of the last click
    QTest::addColumn<bool>("autoChecked");
    QTest::addColumn<bool>("manualChecked");

    // Turning either box on clears the other mode first: "auto on" sends setMouseMode 0 before
    // enableAutoCrop 1, and "manual on" sends enableAutoCrop 0 before setMouseMode 1. The other
    // box ends unchecked.
    QTest::newRow("auto on") << QStringList{"auto"}
                             << QStringList{"setMouseMode 3 0", "enableAutoCrop 3 1"} << true
                             << false;
    QTest::newRow("manual on while auto on")
        << QStringList{"auto", "manual"} << QStringList{"enableAutoCrop 3 0", "setMouseMode 3 1"}
        << false << true;
    QTest::newRow("auto on while manual on")
        << QStringList{"manual", "auto"} << QStringList{"setMouseMode 3 0", "enableAutoCrop 3 1"}
        << true << false;
    // Turning a box off touches only its own setting and sends a single call.
    QTest::newRow("auto off leaves the mouse mode")
        << QStringList{"auto", "auto"} << QStringList{"enableAutoCrop 3 0"} << false << false;
    QTest::newRow("manual off") << QStringList{"manual", "manual"}
                                << QStringList{"setMouseMode 3 0"} << false << false;
}

void TestQVideoWidget::cropExclusion()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, calls);
    QFETCH(bool, autoChecked);
    QFETCH(bool, manualChecked);

    Window w = makeWindow();
    w.widget->show();
    QCheckBox* autoBox = box(w.widget.get(), "checkBoxAutoCrop");
    QCheckBox* manualBox = box(w.widget.get(), "checkBoxManualCrop");
    for (const QString& click : clicks) {
        // Cleared before every click, so only the calls of the last click remain for the
        // comparison.
        w.camera->calls.clear();
        QTest::mouseClick(click == "auto" ? autoBox : manualBox, Qt::LeftButton);
    }
    QCOMPARE(w.camera->calls, calls);
    QCOMPARE(autoBox->isChecked(), autoChecked);
    QCOMPARE(manualBox->isChecked(), manualChecked);
}

void TestQVideoWidget::mouseIsForwarded()
{
    Window w = makeWindow();
    w.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.widget.get()));
    QWidget* preview = w.widget->findChild<QWidget*>("widgetPreview");
    w.camera->calls.clear();
    // Pressed over the preview, the right button too; coordinates are the
    // preview's own.
    QTest::mousePress(preview, Qt::RightButton, {}, QPoint(40, 30));
    QTest::mouseMove(preview, QPoint(120, 90));
    QTest::mouseRelease(preview, Qt::RightButton, {}, QPoint(120, 90));
    // Each event becomes one call that names the preview as its window: press, move and release
    // map to mouseDown, mouseMove and mouseUp.
    QCOMPARE(w.camera->calls,
             QStringList({"mouseDown widgetPreview 40 30", "mouseMove widgetPreview 120 90",
                          "mouseUp widgetPreview 120 90"}));
}

void TestQVideoWidget::showAndHide()
{
    Window w = makeWindow();
    w.widget->show();
    // Showing the window hands the preview widget to the library first and only then makes the
    // preview visible.
    QCOMPARE(w.camera->calls,
             QStringList({"setPreviewWindow 3 widgetPreview", "setPreviewVisible 3 1"}));
    w.camera->calls.clear();
    w.widget->close();
    QVERIFY(!w.widget->isVisible());
    // Closing hides the preview and sends nothing else.
    QCOMPARE(w.camera->calls, QStringList({"setPreviewVisible 3 0"}));

    // Shown again: the library gets the preview again and the folder is fresh.
    w.context->capture = m_dir.filePath("elsewhere");
    w.camera->calls.clear();
    w.widget->show();
    QCOMPARE(w.camera->calls,
             QStringList({"setPreviewWindow 3 widgetPreview", "setPreviewVisible 3 1"}));
    // The path field is refilled from the context when the window is shown, so a folder changed
    // while it was hidden appears.
    QCOMPARE(w.widget->findChild<QLineEdit*>("lineEditCapPath")->text(), w.context->capture);

    QTest::mouseClick(button(w.widget.get(), "pushButtonClose"), Qt::LeftButton);
    QVERIFY(!w.widget->isVisible());
}

void TestQVideoWidget::buttonsReachTheMainCamera_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("call");
    QTest::newRow("left") << "pushButtonRotLeft"
                          << "rotateLeft 3";
    QTest::newRow("right") << "pushButtonRotRight"
                           << "rotateRight 3";
    QTest::newRow("zoom in") << "pushButtonZoomIn"
                             << "zoomIn 3";
    QTest::newRow("zoom out") << "pushButtonZoomOut"
                              << "zoomOut 3";
}

void TestQVideoWidget::buttonsReachTheMainCamera()
{
    QFETCH(QString, name);
    QFETCH(QString, call);
    Window w = makeWindow();
    QTest::mouseClick(button(w.widget.get(), qPrintable(name)), Qt::LeftButton);
    // The window was never shown, so the button's call is the only one recorded, with no preview
    // calls before it.
    QCOMPARE(w.camera->calls, QStringList{call});
}

void TestQVideoWidget::capture()
{
    Window w = makeWindow();
    // The photo's suffix follows the context's pictureFormat, set here to png.
    w.context->format = "png";
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(button(w.widget.get(), "pushButtonCapture"), Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();
    QCOMPARE(w.camera->calls, QStringList{"capture 3"});
    const QString path = w.camera->captured.value(0);
    QCOMPARE(QFileInfo(path).path(), m_capture);
    QCOMPARE(QFileInfo(path).suffix(), QString("png"));
    const QDateTime stamp =
        QDateTime::fromString(QFileInfo(path).completeBaseName(), "yyyyMMddHHmmss");
    QVERIFY(stamp.isValid());
    // before is rounded down to its whole second, because the name holds no milliseconds. A click
    // at 12.700 s is named for second 12 and must still pass.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    // The photo says where it went.
    QCOMPARE(savedNoticeFile(), path);
}

void TestQVideoWidget::captureFailureIsShown_data()
{
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    QTest::newRow("camera") << true << QString() << "fake camera failure";
    // A folder name 5000 characters long makes the path too long. The notice then gives that
    // reason instead of a camera error.
    QTest::newRow("name too long") << false << QString(5000, 'x') << "文件路径太长";
}

void TestQVideoWidget::captureFailureIsShown()
{
    QFETCH(bool, cameraFails);
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    Window w = makeWindow();
    w.camera->captureSucceeds = !cameraFails;
    // An empty folder in a row keeps the test's own capture folder.
    if (!folder.isEmpty())
        w.context->capture = folder;
    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(button(w.widget.get(), "pushButtonCapture"), Qt::LeftButton);
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY2(catcher.text.startsWith("照片无法保存"), qPrintable(catcher.text));
    QVERIFY2(catcher.text.contains(expected), qPrintable(catcher.text));
    // A failure is told in the box only, never as a saved file.
    QCOMPARE(savedNoticeFile(), QString());
}

void TestQVideoWidget::captureFolderIsWrittenOnlyWhenChanged()
{
    Window w = makeWindow();
    QVERIFY(QDir().mkpath(w.context->data));
    const QString conf = w.context->data + "/conf.ini";
    QFile::remove(conf);

    // Choosing the current folder returns false and writes nothing.
    QVERIFY(!w.widget->setCaptureFolder(m_capture));
    QVERIFY2(!QFile::exists(conf), "the same folder wrote conf.ini");

    const QString chosen = m_dir.filePath("chosen folder");
    QVERIFY(w.widget->setCaptureFolder(chosen));
    QCOMPARE(w.context->capture, chosen);
    QCOMPARE(w.widget->findChild<QLineEdit*>("lineEditCapPath")->text(), chosen);
    // A new folder is stored in the context, shown in the path field and written to conf.ini under
    // quelvo/cappath, in local 8-bit encoding.
    QCOMPARE(PrivateProfile::lookup(conf, "quelvo", "cappath").text, chosen.toLocal8Bit());

    // Changed behind the window's back: choosing the same folder again must
    // leave the file as it is.
    QFile file(conf);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[quelvo]\ncappath=edited by hand\n");
    file.close();
    // The window compares with its own current folder, not with the file, so the hand edit
    // survives.
    QVERIFY(!w.widget->setCaptureFolder(chosen));
    QCOMPARE(PrivateProfile::lookup(conf, "quelvo", "cappath").text, QByteArray("edited by hand"));
}

void TestQVideoWidget::pdfCapture()
{
    Window w = makeWindow();
    const QDateTime before = QDateTime::currentDateTime();
    QTest::mouseClick(button(w.widget.get(), "pushButtonPDFCap"), Qt::LeftButton);
    const QDateTime after = QDateTime::currentDateTime();

    const QStringList pdfs = files(m_capture, "*");
    QCOMPARE(pdfs.size(), 1);
    QVERIFY(pdfs[0].endsWith(".pdf"));
    const QDateTime stamp =
        QDateTime::fromString(QFileInfo(pdfs[0]).completeBaseName(), "yyyyMMddHHmmss");
    // The same second-rounding as in capture() applies to the PDF's name.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    // The picture went through the temporary folder under the same time.
    QCOMPARE(w.camera->captured.size(), 1);
    // The picture is taken into the temporary folder under the PDF's base name with .jpg, then
    // removed.
    QCOMPARE(w.camera->captured[0], m_temp + QFileInfo(pdfs[0]).completeBaseName() + ".jpg");
    QVERIFY2(files(m_temp, "*").isEmpty(), "the temporary picture was left behind");
    // The PDF is named, not the picture on its way.
    QCOMPARE(savedNoticeFile(), QDir(m_capture).filePath(pdfs[0]));

    QFile pdf(QDir(m_capture).filePath(pdfs[0]));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    QVERIFY(content.startsWith("%PDF"));
    // One page, and it holds the captured JPEG as it was.
    QCOMPARE(content.count("/Type /Page\n") + content.count("/Type /Page\r") +
                 content.count("/Type /Page>") + content.count("/Type /Page "),
             1);
    QVERIFY(!w.camera->lastPicture.isEmpty());
    // The PDF must contain the JPEG's bytes unchanged, not a re-encoded copy.
    QVERIFY(content.contains(w.camera->lastPicture));
}

void TestQVideoWidget::sameSecondKeepsEveryFile_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("extension");
    QTest::newRow("photo") << QByteArray("pushButtonCapture") << "jpg";
    QTest::newRow("PDF") << QByteArray("pushButtonPDFCap") << "pdf";
    QTest::newRow("recording") << QByteArray("pushButtonRecord") << "wmv";
}

void TestQVideoWidget::sameSecondKeepsEveryFile()
{
    QFETCH(QByteArray, button);
    QFETCH(QString, extension);
    Window w = makeWindow();
    // Files of this second and the next two already there, as a double press
    // or a timed capture running late leaves them.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList earlier;
    // Names for now, now+1 and now+2 seconds are all taken, so a click landing in any of those
    // seconds finds its name in use.
    for (int s = 0; s < 3; ++s) {
        const QString base = now.addSecs(s).toString("yyyyMMddHHmmss");
        earlier << base + "." + extension;
        for (const QString& folder : {m_capture, m_temp}) {
            // In the temporary folder the .jpg names are blocked as well, so a PDF must not pick
            // up an earlier picture.
            QFile file(QDir(folder).filePath(base + (folder == m_temp ? ".jpg" : "." + extension)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
    }
    QPushButton* pushButton = this->button(w.widget.get(), button.constData());
    QTest::mouseClick(pushButton, Qt::LeftButton);
    // A recording needs a second click to stop it and finish the file.
    if (extension == "wmv")
        QTest::mouseClick(pushButton, Qt::LeftButton);

    for (const QString& name : earlier) {
        QFile file(QDir(m_capture).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("earlier"));
    }
    // Exactly one new file, numbered _2, sits beside the three untouched ones, whichever of the
    // three seconds the click fell in.
    const QStringList made = files(m_capture, "*_2." + extension);
    QCOMPARE(made.size(), 1);
    QCOMPARE(files(m_capture, "*").size(), 4);
    // The picture of a PDF is never one an earlier capture left.
    for (const QString& picture : w.camera->captured)
        QVERIFY2(QFileInfo(picture).completeBaseName().endsWith("_2"), qPrintable(picture));
    if (extension == "pdf")
        QCOMPARE(files(m_temp, "*").size(), 3);
}

void TestQVideoWidget::pdfCaptureWithoutPicture_data()
{
    QTest::addColumn<bool>("cameraFails");
    QTest::addColumn<bool>("writesFile");
    QTest::newRow("capture fails") << true << false;
    // A capture that returns true but writes no file must end like a failed one: nothing in either
    // folder and a "PDF无法保存" notice.
    QTest::newRow("capture makes no file") << false << false;
}

void TestQVideoWidget::pdfCaptureWithoutPicture()
{
    QFETCH(bool, cameraFails);
    QFETCH(bool, writesFile);
    Window w = makeWindow();
    w.camera->captureSucceeds = !cameraFails;
    w.camera->captureWritesFile = writesFile;
    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(button(w.widget.get(), "pushButtonPDFCap"), Qt::LeftButton);
    QVERIFY(files(m_capture, "*").isEmpty());
    QVERIFY(files(m_temp, "*").isEmpty());
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY2(catcher.text.startsWith("PDF无法保存"), qPrintable(catcher.text));
}

void TestQVideoWidget::recordButton()
{
    Window w = makeWindow();
    QPushButton* record = button(w.widget.get(), "pushButtonRecord");
    QPushButton* close = button(w.widget.get(), "pushButtonClose");
    // Index 2 is mp4, so recording starts with a path ending in .mp4.
    w.widget->findChild<QComboBox*>("comboBoxFmt")->setCurrentIndex(2);
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(w.camera->calls, QStringList{"startRecord 3 mp4"});
    QCOMPARE(record->text(), QString("停止录像"));
    // Close stays disabled for as long as a recording runs.
    QVERIFY(!close->isEnabled());
    QCOMPARE(savedNoticeFile(), QString());

    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(w.camera->calls, QStringList({"startRecord 3 mp4", "stopRecord 3"}));
    QCOMPARE(record->text(), QString("开始录像"));
    QVERIFY(close->isEnabled());
    // The video is complete once stopped: now it says where it went.
    QVERIFY2(savedNoticeFile().startsWith(m_capture + "/") && savedNoticeFile().endsWith(".mp4"),
             qPrintable(savedNoticeFile()));
}

void TestQVideoWidget::recordingThatCannotStart()
{
    Window w = makeWindow();
    w.camera->startSucceeds = false;
    QPushButton* record = button(w.widget.get(), "pushButtonRecord");
    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(record, Qt::LeftButton);
    QVERIFY(catcher.seen);
    QVERIFY2(catcher.text.startsWith("录像无法开始"), qPrintable(catcher.text));
    QVERIFY(catcher.text.contains("fake camera failure"));
    // A failed start leaves the button reading "开始录像" and close enabled, with no notice of a saved
    // file.
    QCOMPARE(record->text(), QString("开始录像"));
    QVERIFY(button(w.widget.get(), "pushButtonClose")->isEnabled());
}

void TestQVideoWidget::recording_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("container");
    QTest::newRow("wmv") << 0 << "wmv"
                         << "format_name=asf";
    QTest::newRow("asf") << 1 << "asf"
                         << "format_name=asf";
    QTest::newRow("mp4") << 2 << "mp4"
                         << "format_name=mov,mp4";
}

void TestQVideoWidget::recording()
{
    QFETCH(int, format);
    QFETCH(QString, extension);
    QFETCH(QString, container);
    Window w = makeLibraryWindow();
    w.widget->findChild<QComboBox*>("comboBoxFmt")->setCurrentIndex(format);
    QPushButton* record = button(w.widget.get(), "pushButtonRecord");
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(record->text(), QString("停止录像"));
    // 1.5 seconds of frames from the virtual camera, so the file has content for ffprobe to read.
    QTest::qWait(1500);
    QTest::mouseClick(record, Qt::LeftButton);
    QCOMPARE(record->text(), QString("开始录像"));

    const QStringList made = files(m_capture, "*");
    QCOMPARE(made.size(), 1);
    QCOMPARE(QFileInfo(made[0]).suffix(), extension);
    const QString probed = probedFormat(QDir(m_capture).filePath(made[0]));
    QVERIFY2(probed.contains(container), qPrintable(probed));
    if (extension == "mp4")
        QVERIFY2(probed.contains("codec_name=h264"), qPrintable(probed));
}

void TestQVideoWidget::recognitionOnTheDesk()
{
    // The test is skipped, not failed, when tesseract or its chi_sim data is missing.
    if (QStandardPaths::findExecutable("tesseract").isEmpty())
        QSKIP("tesseract is not installed");
    QProcess langs;
    langs.start("tesseract", {"--list-langs"});
    QVERIFY(langs.waitForFinished(20000));
    // Both output streams are searched, since the language list may be printed on either one.
    if (!(langs.readAllStandardOutput() + langs.readAllStandardError()).contains("chi_sim"))
        QSKIP("tesseract has no chi_sim language data");

    Window w = makeLibraryWindow();
    // The library has a picture to write once the first frames are in.
    QTRY_VERIFY_WITH_TIMEOUT(fnCapture(0, m_temp + "warmup.jpg"), 10000);
    QFile::remove(m_temp + "warmup.jpg");
    // A stale result.txt in the temporary folder must not show up in the result.
    QFile stale(m_temp + "result.txt");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("陈旧的结果");
    stale.close();

    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(button(w.widget.get(), "pushButtonOCR"), Qt::LeftButton);
    QVERIFY(catcher.seen);
    // A successful recognition shows a QFaultDetectDlg titled "OCR识别结果", not a QMessageBox.
    QCOMPARE(catcher.className, QString("QFaultDetectDlg"));
    QCOMPARE(catcher.title, QString("OCR识别结果"));
    const QString text = withoutBlanks(catcher.text);
    QVERIFY(!text.contains("陈旧的结果"));
    int found = 0;
    QStringList chinese;
    for (const QString& line : DeskPage::textLines()) {
        // Lines that are empty or that start below U+2E80, the beginning of the CJK ranges, are
        // skipped, so only Chinese lines are compared.
        if (line.isEmpty() || line.at(0).unicode() < 0x2e80)
            continue;
        chinese << line;
        if (text.contains(withoutBlanks(line)))
            ++found;
    }
    QVERIFY(chinese.size() >= 3);
    // At least two of the three or more Chinese lines must be found in the recognised text.
    QVERIFY2(found >= 2, qPrintable("recognised: " + catcher.text));
}

void TestQVideoWidget::recognitionWithoutEngine()
{
    Window w = makeWindow();
    const QString emptyBin = m_dir.filePath("no engine here");
    QVERIFY(QDir().mkpath(emptyBin));
    const QByteArray oldPath = qgetenv("PATH");
    // PATH holds only an empty folder and the program folder has no ocrbin, so no engine can be
    // found.
    qputenv("PATH", emptyBin.toLocal8Bit());
    ModalCatcher catcher;
    catcher.arm();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button(w.widget.get(), "pushButtonOCR"), Qt::LeftButton);
    const qint64 elapsed = clock.elapsed();
    qputenv("PATH", oldPath);
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.className, QString("QMessageBox"));
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY2(catcher.text.contains("tesseract"), qPrintable(catcher.text));
    // The missing engine is reported within five seconds and before any picture is taken.
    QVERIFY2(elapsed < 5000, qPrintable(QString::number(elapsed)));
    QVERIFY2(w.camera->captured.isEmpty(), "a picture was taken for nothing");
}

void TestQVideoWidget::recognitionEngineFails_data()
{
    QTest::addColumn<QByteArray>("body"); // the engine's shell script; $4 is the result base
    QTest::addColumn<QString>("reason");
    // The script sends itself SIGSEGV, so the engine ends abnormally at once.
    QTest::newRow("crashes at once") << QByteArray("kill -SEGV $$") << QString("意外终止");
    // 52428800 bytes, which is 50 MiB of 'a', are written to the result file, far beyond the 4 MB
    // limit named in the notice.
    QTest::newRow("50 MB of text")
        << QByteArray(R"(head -c 52428800 /dev/zero | tr '\0' a > "$4.txt")")
        << QString("超过 4 MB");
}

void TestQVideoWidget::recognitionEngineFails()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);

    Window w = makeWindow();
    const QString engine = w.context->program + "ocrbin/tesseract";
    QVERIFY(QDir().mkpath(QFileInfo(engine).path()));
    QFile script(engine);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    // Without the owner's execute bit, the window could not run the script.
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    ModalCatcher catcher;
    catcher.arm();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(button(w.widget.get(), "pushButtonOCR"), Qt::LeftButton);
    const qint64 elapsed = clock.elapsed();
    QFile::remove(engine);
    // The user is told why, at once, instead of an empty result after the full wait.
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.className, QString("QMessageBox"));
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY2(catcher.text.contains("文字识别失败"), qPrintable(catcher.text));
    QVERIFY2(catcher.text.contains(reason), qPrintable(catcher.text));
    // Under three seconds shows that the crash or oversized result is noticed at once, not after a
    // timeout.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    // No wait cursor may remain after a failed recognition.
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void TestQVideoWidget::recognitionInAFolderOfItsOwn()
{
    Window w = makeWindow();
    const QString engine = w.context->program + "ocrbin/tesseract";
    QVERIFY(QDir().mkpath(QFileInfo(engine).path()));
    QFile script(engine);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Tells where it was given the picture and where to write, and how
    // private that folder is.
    const QString seen = m_dir.filePath("engine saw");
    // $3 is the picture path and $4 the result base. The script records the mode of $4's folder
    // with stat, then both paths, and writes a fixed text to $4.txt.
    script.write("#!/bin/sh\n"
                 "stat -c %a \"$(dirname \"$4\")\" > \"" +
                 seen.toLocal8Bit() +
                 "\"\n"
                 "echo \"$3\" >> \"" +
                 seen.toLocal8Bit() +
                 "\"\n"
                 "echo \"$4\" >> \"" +
                 seen.toLocal8Bit() +
                 "\"\n"
                 "printf '识别的文字' > \"$4.txt\"\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    // What another account left in the shared temporary folder: a result
    // this user can neither delete nor should ever see.
    QVERIFY(QDir().mkpath(m_temp + "result.txt/other user"));

    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(button(w.widget.get(), "pushButtonOCR"), Qt::LeftButton);
    QFile::remove(engine);
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.className, QString("QFaultDetectDlg"));
    QCOMPARE(catcher.text, QString("识别的文字"));

    QFile report(seen);
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    QVERIFY(lines.size() >= 3);
    // Mode 700 means the folder holding the picture and the result is open only to its owner.
    QCOMPARE(lines[0], QByteArray("700"));
    // The picture and the result share that one folder.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(lines[1])).path(),
             QFileInfo(QString::fromLocal8Bit(lines[2])).path());
    // The picture and the result are gone once read; the other user's file stays.
    QVERIFY(!QFileInfo::exists(QString::fromLocal8Bit(lines[1])));
    // The whole folder is removed after the result has been read.
    QVERIFY(!QFileInfo::exists(QFileInfo(QString::fromLocal8Bit(lines[2])).path()));
    // Only the pre-existing result.txt directory is left in the temporary folder.
    QCOMPARE(QDir(m_temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"result.txt"});
}

QTEST_MAIN(TestQVideoWidget)
#include "tst_qvideowidget.moc"

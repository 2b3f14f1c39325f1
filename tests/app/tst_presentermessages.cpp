// Window messages to the presenter ("ZedaZodid"), camera hot-plug through the
// library's monitor, and the double-click that moves the launcher bar.
#include "app/divazudarozuizer.h"
#include "cameralib/cameralib.h"
#include "cameralib/virtualcameracontrol.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"
#include "presenter/presentermessages.h"
#include "presenter/qmainwidget.h"
#include "presenter/qmaskpanel.h"
#include "resources/divazuresources.h"
#include "tests/common/fakedrawtool.h"
#include "views/qimageitem.h"
#include "views/qvideoview.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// Sends as another process would: from a thread of its own, while this one
// keeps serving the presenter's window.
SendResult sendToPresenter(const QByteArray& text)
{
    // The flag is atomic because the sender thread sets it while this thread reads it in the loop
    // below.
    std::atomic<bool> done{false};
    SendResult result = SendResult::Failed;
    std::thread sender([&] {
        result = sendWindowMessage(QStringLiteral("ZedaZodid"), text);
        done = true;
    });
    // The deadline only bounds the event pumping; join() below still waits for sendWindowMessage
    // to return, however long that takes.
    QDeadlineTimer deadline(10000);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Joining before the return orders the thread's write to result before the read here.
    sender.join();
    return result;
}

} // namespace

// One presenter, built in initTestCase, serves every test in declaration order, so each test
// leaves it as the next one expects: messages unfreezes it, removeThenAddCamera returns to 640x480
// and doubleClick docks the bar back.
class TestPresenterMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keywords_data();
    void keywords();
    void messages_data();
    void messages();
    void failedPhotoIsAnsweredFirst();
    void removeThenAddCamera();
    void hotPlug();
    void doubleClick_data();
    void doubleClick();

private:
    // Valid only between initTestCase and cleanupTestCase, while m_bar exists.
    QMainWidget* presenter() const { return m_bar->m_pMainWidget; }
    int pictureCount() const
    {
        // Tests compare this count before and after a message, so files already in the folder do
        // not matter.
        return int(QDir(m_bar->m_strImagePath).entryList(QDir::Files).size());
    }
    // Each new frame brings a pixmap with a new cache key, so a changed key means a frame arrived;
    // when none arrives it returns false only after the full timeout.
    bool framesFlow(int timeoutMs = 3000) const
    {
        const qint64 key = presenter()->currentPixmap().cacheKey();
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            QTest::qWait(20);
            if (presenter()->currentPixmap().cacheKey() != key)
                return true;
        }
        return false;
    }

    // Declared before m_bar, so the temporary home outlives the program that writes into it.
    QTemporaryDir m_home;
    std::unique_ptr<DivazuDarozuizer> m_bar;
};

void TestPresenterMessages::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before the bar is built, so whatever the program finds through these variables lands in
    // the temporary folder.
    qputenv("HOME", m_home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", (m_home.path() + "/state").toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", m_home.path().toLocal8Bit());
    // The main camera offers 640x480 first and 320x240 second; initTestCase expects the first, and
    // removeThenAddCamera relies on this order in the resolution box.
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main:res=640x480|320x240:fps=30,sub:res=320x240");
    divazuInitResources();
    m_bar = std::make_unique<DivazuDarozuizer>();
    m_bar->show();
    QVERIFY(presenter());
    QVERIFY(QTest::qWaitForWindowExposed(presenter()));
    // Polls until the first 640x480 frame is shown, so every test starts with the main head
    // streaming.
    QTRY_COMPARE(presenter()->frameSize(), QSize(640, 480));
}

void TestPresenterMessages::cleanupTestCase()
{
    m_bar.reset();
    // Destroying the bar must also clear the global presenter pointer.
    QCOMPARE(g_pMainWidget, nullptr);
}

void TestPresenterMessages::keywords_data()
{
    // The rows fix the rules: a keyword counts anywhere in the text and case matters; when several
    // appear, a fixed priority decides, not their order (RotateR over Photo, ZommOut over ZommIn,
    // FreeZe over AddCamera); ZommOut maps to ZoomIn and ZommIn to ZoomOut.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<PresenterCommand>("command");
    QTest::newRow("RotateR") << QByteArray("RotateR") << PresenterCommand::RotateRight;
    QTest::newRow("RotateR before Photo")
        << QByteArray("Photo RotateR") << PresenterCommand::RotateRight;
    QTest::newRow("Photo inside a word") << QByteArray("xxPhotoxx") << PresenterCommand::Photo;
    QTest::newRow("ZommOut enlarges") << QByteArray("ZommOut") << PresenterCommand::ZoomIn;
    QTest::newRow("ZommIn shrinks") << QByteArray("ZommIn") << PresenterCommand::ZoomOut;
    QTest::newRow("ZommOut before ZommIn")
        << QByteArray("ZommIn,ZommOut") << PresenterCommand::ZoomIn;
    QTest::newRow("FreeZe") << QByteArray("FreeZe") << PresenterCommand::Freeze;
    QTest::newRow("FreeZe before AddCamera")
        << QByteArray("AddCamera FreeZe") << PresenterCommand::Freeze;
    QTest::newRow("AddCamera") << QByteArray("AddCamera") << PresenterCommand::AddCamera;
    QTest::newRow("RemoveCamera") << QByteArray("RemoveCamera") << PresenterCommand::RemoveCamera;
    QTest::newRow("case matters") << QByteArray("rotater photo freeze") << PresenterCommand::None;
    // The length 13 (5 letters, the NUL, 7 letters) is needed: the plain char pointer constructor
    // stops at the NUL and would test only "Hello".
    QTest::newRow("after a NUL") << QByteArray("Hello\0RotateR", 13) << PresenterCommand::None;
    QTest::newRow("empty") << QByteArray() << PresenterCommand::None;
}

void TestPresenterMessages::keywords()
{
    QFETCH(QByteArray, text);
    QFETCH(PresenterCommand, command);
    // Parsing only: nothing is sent and the presenter is untouched.
    QCOMPARE(presenterCommand(text), command);
}

void TestPresenterMessages::messages_data()
{
    QTest::addColumn<QByteArray>("text");
    // zoom is the factor the scale is multiplied by, so each row is independent of earlier zooms.
    QTest::addColumn<int>("rotation");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<int>("photos");

    QTest::newRow("RotateR and Photo only rotate")
        << QByteArray("RotateR+Photo") << 90 << 1.0f << false << 0;
    QTest::newRow("Photo") << QByteArray("Photo") << 0 << 1.0f << false << 1;
    QTest::newRow("ZommOut zooms in") << QByteArray("ZommOut") << 0 << 1.2f << false << 0;
    // 0.8333333 is 1/1.2, the inverse of the ZommOut step.
    QTest::newRow("ZommIn zooms out") << QByteArray("ZommIn") << 0 << 0.8333333f << false << 0;
    QTest::newRow("FreeZe") << QByteArray("FreeZe") << 0 << 1.0f << true << 0;
    QTest::newRow("no keyword") << QByteArray("Hello, presenter") << 0 << 1.0f << false << 0;
}

void TestPresenterMessages::messages()
{
    QFETCH(QByteArray, text);
    QFETCH(int, rotation);
    QFETCH(float, zoom);
    QFETCH(bool, frozen);
    QFETCH(int, photos);

    // The rows expect absolute rotations, yet the first row leaves 90; they rely on this signal
    // bringing the rotation back to 0 before each message.
    emit presenter()->frameChange(true);
    // Read after the reset, so the zoom check is relative to this row's starting scale.
    const float scale = presenter()->imageItem()->m_fScale;
    const int before = pictureCount();
    QCOMPARE(sendToPresenter(text), SendResult::Handled);
    QCOMPARE(presenter()->currentRotation(), rotation);
    // QCOMPARE on floats is a fuzzy compare, so the seven-digit 1/1.2 passes.
    QCOMPARE(presenter()->imageItem()->m_fScale, scale * zoom);
    QCOMPARE(presenter()->isFrozen(), frozen);
    QVERIFY2(m_bar->m_pLockLabel->isVisible() == frozen, "the lock label follows the freeze");
    QCOMPARE(pictureCount(), before + photos);
    if (frozen) {
        // A second FreeZe toggles back, so later rows and tests start unfrozen.
        QCOMPARE(sendToPresenter("FreeZe"), SendResult::Handled);
        QVERIFY(!presenter()->isFrozen());
    }
}

void TestPresenterMessages::failedPhotoIsAnsweredFirst()
{
    const QString folder = m_bar->m_strImagePath;
    // A folder that is never created, so saving the photo fails and the presenter shows a modal
    // notice.
    m_bar->m_strImagePath = m_home.filePath("no such folder");
    std::atomic<bool> done{false};
    SendResult result = SendResult::Failed;
    // Sent as in sendToPresenter, but inline because the same loop must also watch for the notice.
    std::thread sender([&] {
        result = sendWindowMessage(QStringLiteral("ZedaZodid"), "Photo");
        done = true;
    });
    // Closes the notice, noting whether the sender had its answer by then.
    bool answeredBeforeNotice = false;
    QString notice;
    QTimer poll;
    // Polling by timer works because the notice's own modal event loop still runs this thread's
    // timers.
    connect(&poll, &QTimer::timeout, &poll, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Taken the moment the box is found: true means the sender already had its reply while
            // the notice was up.
            answeredBeforeNotice = done;
            notice = box->text();
            box->done(0);
        }
    });
    poll.start(20);
    QDeadlineTimer deadline(15000);
    // Runs until both the reply and the notice have arrived, for at most 15 s.
    while ((!done || notice.isEmpty()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poll.stop();
    sender.join();
    // Restored before the checks: a failing QCOMPARE returns at once and would leave the missing
    // folder to later tests.
    m_bar->m_strImagePath = folder;
    QCOMPARE(result, SendResult::Handled);
    QVERIFY2(notice.startsWith("照片无法保存"), qPrintable(notice));
    QVERIFY(answeredBeforeNotice);
}

void TestPresenterMessages::removeThenAddCamera()
{
    QComboBox* box = presenter()->findChild<QComboBox*>("comboBoxRes");
    const QStringList items{"640x480", "320x240"};
    // Index 1 is the 320x240 item.
    box->setCurrentIndex(1);
    QTRY_COMPARE(presenter()->frameSize(), QSize(320, 240));

    // Called directly on this thread rather than sent as a window message.
    presenter()->handleWindowMessage("RemoveCamera");
    QTest::qWait(100); // a frame already handed over may still land
    // Half a second without a new pixmap counts as closed.
    QVERIFY2(!framesFlow(500), "frames still arrive after RemoveCamera");
    QCOMPARE(presenter()->m_iMainIndex, 0);

    presenter()->handleWindowMessage("AddCamera");
    QCOMPARE(presenter()->m_iMainIndex, 0);
    // AddCamera opens at the first resolution, 640x480, not at the 320x240 chosen before the
    // removal.
    QTRY_COMPARE(presenter()->frameSize(), QSize(640, 480));
    QVERIFY(framesFlow());
    QStringList refilled;
    for (int i = 0; i < box->count(); ++i)
        refilled << box->itemText(i);
    QCOMPARE(refilled, items);
    // The box tells the resolution the camera runs at again.
    QCOMPARE(box->currentIndex(), 0);
    QCOMPARE(presenter()->resolutionChoice(), 0);

    // AddCamera while the head streams changes nothing.
    box->setCurrentIndex(1);
    QTRY_COMPARE(presenter()->frameSize(), QSize(320, 240));
    // With the head streaming, this message must leave the resolution and the box alone; the 200
    // ms wait below gives a restart time to show.
    presenter()->handleWindowMessage("AddCamera");
    QCOMPARE(box->currentIndex(), 1);
    QTest::qWait(200);
    QCOMPARE(presenter()->frameSize(), QSize(320, 240));
    // Back to 640x480 for later tests.
    box->setCurrentIndex(0);
    QTRY_COMPARE(presenter()->frameSize(), QSize(640, 480));
}

void TestPresenterMessages::hotPlug()
{
    // Starts only once frames flow, so the stopped-stream checks below mean something.
    QVERIFY(framesFlow());
    // The main head pulled out: closed; plugged back: the same index, frames again.
    QVERIFY(simulateUnplug(0));
    QTest::qWait(200);
    QVERIFY2(!framesFlow(500), "frames still arrive after the unplug");
    // With index 0 out, the library reports zero cameras; after the replug both are counted again.
    QCOMPARE(fnGetCameraCount(), 0);
    QVERIFY(simulateReplug(0));
    QVERIFY(framesFlow());
    QCOMPARE(presenter()->m_iMainIndex, 0);
    QCOMPARE(fnGetCameraCount(), 2);

    // Another camera pulled out and back: the main head streams on throughout.
    QVERIFY(simulateUnplug(1));
    QTest::qWait(100);
    QVERIFY(framesFlow());
    QVERIFY(simulateReplug(1));
    QTest::qWait(100);
    QVERIFY(framesFlow());
    QCOMPARE(presenter()->m_iSubIndex, 1);
}

void TestPresenterMessages::doubleClick_data()
{
    // onPicture picks the target widget; drawTool starts a FakeDrawTool, which must be listening
    // to receive what the bar sends.
    QTest::addColumn<bool>("onPicture");
    QTest::addColumn<bool>("drawTool");
    QTest::newRow("toolbar, no DrawTool") << false << false;
    QTest::newRow("toolbar, DrawTool listens") << false << true;
    QTest::newRow("live picture") << true << true;
}

void TestPresenterMessages::doubleClick()
{
    QFETCH(bool, onPicture);
    QFETCH(bool, drawTool);
    // Created only for drawTool rows; the live-picture row sets drawTool, so tool is non-null at
    // its check.
    std::unique_ptr<FakeDrawTool> tool;
    if (drawTool) {
        tool = std::make_unique<FakeDrawTool>();
        QVERIFY(tool->listening());
    }
    // The bar's x before the click, used to tell whether it changed sides.
    const int dockX = m_bar->pos().x();
    QWidget* target = onPicture ? presenter()->videoView()->viewport()
                                : presenter()->findChild<QWidget*>("widgetPanel");
    // A spot left of the first toolbar button.
    QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    // The release after the double click completes the press sequence the widgets see.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(5, 5));

    if (onPicture) {
        // The live view locks the picture instead.
        QCOMPARE(m_bar->pos().x(), dockX);
        QVERIFY(presenter()->lockMask()->isVisible());
        // A double-click on the mask unlocks the picture, so the mask hides.
        QTest::mouseDClick(presenter()->lockMask(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(presenter()->lockMask(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!presenter()->lockMask()->isVisible());
        // Hidden by the test itself, so later rows and tests start with the label hidden.
        m_bar->m_pLockLabel->hide();
        // Locking the picture sends nothing to the draw tool.
        QCOMPARE(tool->takeMessages(), QList<QByteArray>());
        return;
    }
    // A double-click on the toolbar moves the bar to the other side.
    QVERIFY(m_bar->pos().x() != dockX);
    if (tool)
        QCOMPARE(tool->takeMessages(), QList<QByteArray>{"Switch"});
    // Docks back so the next row measures from the same dockX.
    m_bar->ToggleDockSide();
    QCOMPARE(m_bar->pos().x(), dockX);
}

QTEST_MAIN(TestPresenterMessages)
#include "tst_presentermessages.moc"

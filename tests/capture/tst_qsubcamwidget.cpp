/*
 * Tests QSubCamWidget, a frameless, stay-on-top camera window. It checks the window's flat icon
 * buttons, that openCamera binds the window to a camera index its buttons keep using, where its
 * photos are written, and how the mouse drags, maximises and restores it. init builds the window
 * around a FakeCaptureCamera and a TestCaptureContext whose main index is 0, whose capture folder
 * does not exist, and whose picture format is bmp. A photo that lands in the picture folder as
 * .bmp therefore shows which settings the window reads. The mouse tests send QMouseEvents straight
 * to the window, with button states given explicitly.
 */
#include "capturetestsupport.h"

#include "capture/qsubcamwidget.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Sends one mouse event at a point of the window, with its global position.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The event carries both the local point and its global position, taken from where the window
    // is now. Code that moves the window by global offsets therefore sees numbers that agree with
    // the local ones.
    QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the window's position can be checked right
    // after the call.
    QApplication::sendEvent(w, &event);
}

} // namespace

class TestQSubCamWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void openCameraAndButtons_data();
    void openCameraAndButtons();
    void capture();
    void drag_data();
    void drag();
    void doubleClickToggles();

private:
    std::unique_ptr<QSubCamWidget> m_window;
    FakeCaptureCamera* m_camera = nullptr;
    // Kept after the context moves into the window, so a test can change settings the window may
    // read later.
    TestCaptureContext* m_context = nullptr;
    QTemporaryDir m_dir;
};

void TestQSubCamWidget::init()
{
    auto camera = std::make_unique<FakeCaptureCamera>();
    auto context = std::make_unique<TestCaptureContext>();
    m_camera = camera.get();
    m_context = context.get();
    // Index 0 must never appear in the window's calls; the index passed to openCamera is the one
    // that counts.
    context->index = 0; // the main head: the window must not use it
    context->pictures = m_dir.path();
    // This folder does not exist, so a photo written there would fail the folder check in
    // capture().
    context->capture = m_dir.filePath("not here");
    context->format = "bmp";
    m_window = std::make_unique<QSubCamWidget>(std::move(camera), std::move(context));
    m_window->move(100, 100);
}

void TestQSubCamWidget::cleanup()
{
    m_window.reset();
}

void TestQSubCamWidget::form()
{
    QCOMPARE(m_window->objectName(), QString("QSubCamWidget"));
    QCOMPARE(m_window->windowTitle(), QString("副头"));
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags & Qt::FramelessWindowHint);
    QVERIFY(flags & Qt::WindowStaysOnTopHint);
    // -1 stands for no camera being open until openCamera is called.
    QCOMPARE(m_window->cameraIndex(), -1);
    for (const char* name :
         {"pushButtonRotLeft", "pushButtonRotRight", "pushButtonCapture", "pushButtonClose"}) {
        auto* b = m_window->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(b, name);
        QVERIFY(b->text().isEmpty());
        QVERIFY(!b->icon().isNull());
        QVERIFY(b->isFlat());
        // Minimum and maximum are both 25 by 25, so layouts cannot stretch the icon buttons.
        QCOMPARE(b->minimumSize(), QSize(25, 25));
        QCOMPARE(b->maximumSize(), QSize(25, 25));
        QCOMPARE(b->iconSize(), QSize(25, 25));
    }
}

void TestQSubCamWidget::openCameraAndButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("call");
    QTest::newRow("left") << "pushButtonRotLeft"
                          << "rotateLeft 1";
    QTest::newRow("right") << "pushButtonRotRight"
                           << "rotateRight 1";
    QTest::newRow("capture") << "pushButtonCapture"
                             << "capture 1";
}

void TestQSubCamWidget::openCameraAndButtons()
{
    QFETCH(QString, name);
    QFETCH(QString, call);
    m_window->openCamera(1);
    // openCamera passes the window's preview child, named widgetPreview, to the library together
    // with the index.
    QCOMPARE(m_camera->calls, QStringList{"openCamera 1 widgetPreview"});
    QCOMPARE(m_window->previewWindow()->objectName(), QString("widgetPreview"));
    // The buttons keep the camera the window was given.
    m_context->index = 5;
    m_camera->calls.clear();
    QTest::mouseClick(m_window->findChild<QPushButton*>(name), Qt::LeftButton);
    QCOMPARE(m_camera->calls, QStringList{call});
}

void TestQSubCamWidget::capture()
{
    m_window->openCamera(1);
    m_window->show();
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonCapture"), Qt::LeftButton);
    QCOMPARE(m_camera->captured.size(), 1);
    const QFileInfo photo(m_camera->captured[0]);
    // The photo uses pictureFolder and pictureFormat, not the capture folder set in init.
    QCOMPARE(photo.path(), m_dir.path());
    QCOMPARE(photo.suffix(), QString("bmp"));
    // A photo of a second that already has one is named "_2" and on.
    const QString stamp = photo.completeBaseName().section('_', 0, 0);
    // Only the part before the first '_' is the yyyyMMddHHmmss stamp, so this check also holds for
    // a numbered name.
    QVERIFY(QDateTime::fromString(stamp, "yyyyMMddHHmmss").isValid());

    // With capture failing, a "提示" notice carrying the camera's lastError text should open.
    m_camera->captureSucceeds = false;
    ModalCatcher catcher;
    catcher.arm();
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonCapture"), Qt::LeftButton);
    QVERIFY(catcher.seen);
    QCOMPARE(catcher.title, QString("提示"));
    QVERIFY(catcher.text.contains("fake camera failure"));

    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButtonClose"), Qt::LeftButton);
    // The close button hides the window; m_window stays valid for cleanup.
    QVERIFY(!m_window->isVisible());
}

void TestQSubCamWidget::drag_data()
{
    QTest::addColumn<Qt::MouseButton>("pressed");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<bool>("moves");
    QTest::newRow("left button drags") << Qt::LeftButton << false << true;
    QTest::newRow("right button does not") << Qt::RightButton << false << false;
    // A maximised window never moves, whichever button is used.
    QTest::newRow("maximised does not") << Qt::LeftButton << true << false;
}

void TestQSubCamWidget::drag()
{
    QFETCH(Qt::MouseButton, pressed);
    QFETCH(bool, maximised);
    QFETCH(bool, moves);
    m_window->show();
    if (maximised)
        m_window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QPoint start = m_window->pos();

    // The press is at (20,20) and the move goes to (70,50), so a drag shifts the window by
    // (50,30).
    send(m_window.get(), QEvent::MouseButtonPress, QPoint(20, 20), pressed, pressed);
    // Whatever was pressed, a move with the left button held.
    send(m_window.get(), QEvent::MouseMove, QPoint(70, 50), Qt::NoButton, Qt::LeftButton);
    // For the right-button row, the release reports no buttons held, matching what was pressed.
    send(m_window.get(), QEvent::MouseButtonRelease, QPoint(70, 50), pressed, Qt::NoButton);

    QCOMPARE(m_window->pos(), moves ? start + QPoint(50, 30) : start);
}

void TestQSubCamWidget::doubleClickToggles()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    send(m_window.get(), QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton,
         Qt::LeftButton);
    // QTRY is used because maximising goes through the window system and may finish after the
    // event returns.
    QTRY_VERIFY(m_window->isMaximized());
    send(m_window.get(), QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton,
         Qt::LeftButton);
    QTRY_VERIFY(!m_window->isMaximized());

    // Restored, it drags again.
    const QPoint start = m_window->pos();
    send(m_window.get(), QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    // Moving from (20,20) to (30,60) is a (10,40) move. The window follows during the move itself,
    // before any release.
    send(m_window.get(), QEvent::MouseMove, QPoint(30, 60), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_window->pos(), start + QPoint(10, 40));
}

QTEST_MAIN(TestQSubCamWidget)
#include "tst_qsubcamwidget.moc"

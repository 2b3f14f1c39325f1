// A virtual camera's live picture in a real window on a real X display: the
// screen shows the desk (its red eraser where the frame has it), the picture
// moves on, and a button inside the preview area stays on top. The screenshot
// is kept in the build's test-logs folder for a look.

#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/session/camerasession.h"

#include "cameratestsupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

class TestPreviewWindow : public QObject
{
    Q_OBJECT

private slots:
    void livePictureOnScreen();
};

void TestPreviewWindow::livePictureOnScreen()
{
    qputenv("DIVAZU_VIRTUAL_CAMERAS", "main");
    QVERIFY(fnInit());

    QWidget window;
    window.setWindowTitle(QStringLiteral("高拍仪"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* preview = new QWidget(&window);
    preview->setObjectName(QStringLiteral("widgetPreview"));
    layout->addWidget(preview);
    auto* button = new QPushButton(QStringLiteral("X"), preview);
    button->setGeometry(930, 0, 30, 30);
    window.resize(960, 540);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QVERIFY(fnOpenCamera(0, preview));
    CameraSession* session = cameraSession(0);
    QTRY_VERIFY(session->frameToWidget().has_value());
    const QPoint eraser = session->frameToWidget()
                              ->map(QPointF(DeskPage::markerRect(QSize(1920, 1080)).center()))
                              .toPoint();
    const QPoint origin = preview->mapToGlobal(QPoint(0, 0));
    QScreen* screen = QGuiApplication::primaryScreen();
    const auto grab = [&] {
        return screen->grabWindow(0, origin.x(), origin.y(), preview->width(), preview->height())
            .toImage();
    };
    QImage shot;
    QTRY_VERIFY_WITH_TIMEOUT((shot = grab(), isRed(shot.pixelColor(eraser))), 5000);
    QTest::qWait(300);
    const QImage later = grab();
    QVERIFY2(later != shot, "the live picture must move on (its clock runs)");
    // The button in the preview area is not painted over.
    const QColor face = later.pixelColor(945, 15);
    QVERIFY2(!isRed(face) && face != shot.pixelColor(900, 15), qPrintable(face.name()));

    const QString logs = QStringLiteral(DIVAZU_BUILD_DIR "/test-logs");
    QDir().mkpath(logs);
    QVERIFY(later.save(logs + QStringLiteral("/previewwindow.png")));
    fnCloseCamera(0);
    fnUninit();
}

QTEST_MAIN(TestPreviewWindow)
#include "tst_previewwindow.moc"

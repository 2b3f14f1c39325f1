// The library's own preview in widgets it is given: the picture appears in
// the widget, moves at once with fnSetHWND, follows turn and zoom, hides and
// shows, and carries the outputs' overlay in frame coordinates.

#include "cameralib/preview/camerapreviewwidget.h"
#include "cameralib/session/camerasession.h"
#include "cameralib/session/camerasessionprivate.h"

#include "cameratestsupport.h"

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

const QSize FrameSize(640, 480);
const QRect Marker(64, 48, 96, 72); // centre (112, 84)

QColor at(QWidget& w, const QPointF& p)
{
    return w.grab().toImage().pixelColor(p.toPoint());
}

} // namespace

class TestCameraPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void showsThePictureScaledOnce();
    void movesAtOnce();
    void turnAndZoomChangeThePicture_data();
    void turnAndZoomChangeThePicture();
    void hiddenPreviewPaintsNothing();
    void overlayInFrameCoordinates();
    void closeAndDeletedWidget();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_widget;
};

void TestCameraPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString picture = m_dir.filePath(QStringLiteral("marker.png"));
    QVERIFY(markerPicture(FrameSize, Marker).save(picture));
    qputenv("DIVAZU_VIRTUAL_CAMERAS",
            QStringLiteral("main:res=640x480:fps=30:source=%1").arg(picture).toLocal8Bit());
}

void TestCameraPreview::init()
{
    m_widget = std::make_unique<QWidget>();
    m_widget->resize(320, 240);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    QVERIFY(fnInit());
    QVERIFY(fnOpenCamera(0, m_widget.get()));
    QTRY_VERIFY(isRed(at(*m_widget, QPointF(56, 42))));
}

void TestCameraPreview::cleanup()
{
    fnCloseCamera(0);
    fnUninit();
    m_widget.reset();
}

void TestCameraPreview::showsThePictureScaledOnce()
{
    CameraSession* session = cameraSession(0);
    QCOMPARE(session->previewWidget(), m_widget.get());
    QCOMPARE(cameraSessionForWidget(m_widget.get()), session);
    // Scaled on arrival to the widget's size: painting only copies it.
    QCOMPARE(session->d()->previewPicture().image.size(), QSize(320, 240));

    // A wider widget: the picture keeps its shape, centred, sides unpainted.
    m_widget->resize(400, 240);
    QTRY_COMPARE(session->d()->previewPicture().image.size(), QSize(320, 240));
    QTRY_VERIFY(isRed(at(*m_widget, QPointF(96, 42))));
    const QColor background = m_widget->palette().color(QPalette::Window);
    QCOMPARE(at(*m_widget, QPointF(20, 120)), background);
    QCOMPARE(at(*m_widget, QPointF(100, 120)), QColor(Qt::white));
}

void TestCameraPreview::movesAtOnce()
{
    QWidget other;
    other.resize(320, 240);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    fnSetHWND(0, &other);
    // Nothing is left behind in the first widget, without waiting.
    QVERIFY(!isRed(at(*m_widget, QPointF(56, 42))));
    QVERIFY(m_widget->findChildren<CameraPreviewWidget*>().isEmpty());
    QCOMPARE(cameraSessionForWidget(m_widget.get()), nullptr);
    QCOMPARE(cameraSessionForWidget(&other), cameraSession(0));
    QTRY_VERIFY(isRed(at(other, QPointF(56, 42))));
    QTest::qWait(100);
    QVERIFY(!isRed(at(*m_widget, QPointF(56, 42))));
    fnSetHWND(0, nullptr);
    QVERIFY(!isRed(at(other, QPointF(56, 42))));
    QCOMPARE(cameraSession(0)->previewWidget(), nullptr);
}

void TestCameraPreview::turnAndZoomChangeThePicture_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QPointF>("marker");
    // Turned, the 480x640 picture is 180x240 in the widget, 70 pixels in.
    QTest::newRow("right") << "right" << QPointF(218.5, 42);
    QTest::newRow("left") << "left" << QPointF(101.5, 198);
    // 1.2 times about the centre: the visible part starts at (53, 40).
    QTest::newRow("zoom in") << "in" << QPointF(35.4, 26.4);
}

void TestCameraPreview::turnAndZoomChangeThePicture()
{
    QFETCH(QString, operation);
    QFETCH(QPointF, marker);
    if (operation == QLatin1String("right"))
        fnRotateRight(0);
    else if (operation == QLatin1String("left"))
        fnRotateLeft(0);
    else
        fnZoomIn(0);
    QTRY_VERIFY(isRed(at(*m_widget, marker)));
    CameraSession* session = cameraSession(0);
    const std::optional<QTransform> toWidget = session->frameToWidget();
    QVERIFY(toWidget);
    QVERIFY(QLineF(toWidget->map(QPointF(112, 84)), marker).length() < 1.0);
    const std::optional<QPointF> back = session->widgetToFrame(marker);
    QVERIFY(back && QLineF(*back, QPointF(112, 84)).length() < 1.0);
    // Undo for the next row.
    if (operation == QLatin1String("right"))
        fnRotateLeft(0);
    else if (operation == QLatin1String("left"))
        fnRotateRight(0);
    else
        fnZoomOut(0);
    QCOMPARE(session->pictureState(), PictureState());
}

void TestCameraPreview::hiddenPreviewPaintsNothing()
{
    fnSetVisible(0, false);
    QVERIFY(!isRed(at(*m_widget, QPointF(56, 42))));
    fnSetVisible(0, true);
    QTRY_VERIFY(isRed(at(*m_widget, QPointF(56, 42))));
}

void TestCameraPreview::overlayInFrameCoordinates()
{
    CameraSession* session = cameraSession(0);
    session->setPreviewOverlay([](QPainter& p, const QTransform& frameToWidget) {
        // A green frame exactly around the marker, drawn in frame pixels.
        p.setPen(QPen(QColor(0, 255, 0), 3));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(frameToWidget.map(QPolygonF(QRectF(Marker))));
    });
    session->updatePreview();
    // The marker's left edge at frame x 64 is widget x 32.
    QTRY_COMPARE(at(*m_widget, QPointF(32, 42)), QColor(0, 255, 0));
    session->setPreviewOverlay({});
    QTRY_VERIFY(at(*m_widget, QPointF(32, 42)) != QColor(0, 255, 0));
}

void TestCameraPreview::closeAndDeletedWidget()
{
    fnCloseCamera(0);
    QVERIFY(!isRed(at(*m_widget, QPointF(56, 42))));
    QVERIFY(fnOpenCamera(0, m_widget.get()));
    QTRY_VERIFY(isRed(at(*m_widget, QPointF(56, 42))));
    // The widget goes away under the preview: frames keep coming harmlessly.
    m_widget.reset();
    QTest::qWait(150);
    QCOMPARE(cameraSession(0)->previewWidget(), nullptr);
    m_widget = std::make_unique<QWidget>();
    m_widget->resize(320, 240);
    m_widget->show();
    fnSetHWND(0, m_widget.get());
    QTRY_VERIFY(isRed(at(*m_widget, QPointF(56, 42))));
}

QTEST_MAIN(TestCameraPreview)
#include "tst_camerapreview.moc"

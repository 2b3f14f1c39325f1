/*
 * Tests QImageItem's zoom limits, rotation, visible-part reports, touch zoom and screen-sized
 * pictures. A fake ViewContext supplies a 400 by 300 presenter and a 200 by 160 navigator and
 * keeps each zoom report. init installs the context before every test and cleanup removes it, so
 * items made in a test report to that test's widgets. Several tests read the item's m_fScale and
 * m_fLastFactor directly.
 */
#include "views/qimageitem.h"
#include "views/qthumbwidget.h"
#include "views/viewcontext.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPixmap>
#include <QPointingDevice>
#include <QtMath>
#include <QtTest>

// A presenter and a thumbnail of the test's own; zoom reports are kept.
class FakeViewContext : public ViewContext
{
public:
    QWidget* presenter() const override { return presenterWindow; }
    QThumbWidget* thumbWidget() const override { return thumb; }
    void showZoom(float scale) override { zoomReports.append(scale); }

    QWidget* presenterWindow = nullptr;
    QThumbWidget* thumb = nullptr;
    QList<float> zoomReports;
};

class TestQImageItem : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void zoomLimits_data();
    void zoomLimits();
    void defaultCentre_data();
    void defaultCentre();
    void rotationKeepsScale();
    void visiblePartReport_data();
    void visiblePartReport();
    void emptyItemSendsNoReport();
    void positionChangeReportsNewPosition_data();
    void positionChangeReportsNewPosition();
    void touchThroughTheScene_data();
    void touchThroughTheScene();
    void screenSizedPicture_data();
    void screenSizedPicture();

private:
    std::unique_ptr<QWidget> m_presenter;
    std::unique_ptr<QThumbWidget> m_thumb;
    FakeViewContext m_context;
    // A reference into the context's list, so clearing it in init clears the reports the item
    // appends.
    QList<float>& m_zoomReports = m_context.zoomReports;
};

void TestQImageItem::init()
{
    m_presenter = std::make_unique<QWidget>();
    m_presenter->resize(400, 300);
    m_thumb = std::make_unique<QThumbWidget>();
    m_thumb->resize(200, 160);
    m_zoomReports.clear();
    m_context.presenterWindow = m_presenter.get();
    m_context.thumb = m_thumb.get();
    setViewContext(&m_context);
}

void TestQImageItem::cleanup()
{
    setViewContext(nullptr);
}

void TestQImageItem::zoomLimits_data()
{
    QTest::addColumn<float>("startScale");
    QTest::addColumn<QList<float>>("factors");
    QTest::addColumn<float>("scale");
    // Size of the picture on screen relative to where it started: must follow
    // the stored scale, at either limit.
    QTest::addColumn<float>("pictureScale");
    QTest::addColumn<int>("reports");

    // 1.2 to the 16th is about 18.49; the 17th step would give 22.19 and is capped at 20, making
    // 17 reports. Later steps at the limit report nothing.
    const QList<float> fifty(50, 1.2f);
    QTest::newRow("fifty 1.2 steps stop at 20") << 1.0f << fifty << 20.0f << 20.0f << 17;
    // At 20 another 1.2 is refused; 0.8333 then gives 20 × 0.8333 ≈ 16.667, the 18th report.
    QTest::newRow("then 1.2 does nothing, 0.8333 comes back")
        << 1.0f << (fifty + QList<float>{1.2f, 0.8333333f}) << 16.666666f << 16.666666f << 18;
    // 18 × 1.5 = 27 is capped at 20, so the picture grows by 20/18 rather than by 1.5.
    QTest::newRow("18 x 1.5 lands on 20")
        << 18.0f << QList<float>{1.5f} << 20.0f << 20.0f / 18.0f << 1;
    // Already at the 0.05 floor, a shrink is dropped entirely: no report, and the transform stays
    // at 1.
    QTest::newRow("0.05 x 0.8333 does nothing")
        << 0.05f << QList<float>{0.8333333f} << 0.05f << 1.0f << 0;
    QTest::newRow("0.06 x 0.8333 lands on 0.05")
        << 0.06f << QList<float>{0.8333333f} << 0.05f << 0.05f / 0.06f << 1;
    QTest::newRow("1 x 0.01 lands on 0.05") << 1.0f << QList<float>{0.01f} << 0.05f << 0.05f << 1;
    // 0.8333 to the 16th is about 0.0541; the 17th step would give about 0.045 and is raised to
    // 0.05.
    QTest::newRow("fifty 0.8333 steps stop at 0.05")
        << 1.0f << QList<float>(50, 0.8333333f) << 0.05f << 0.05f << 17;
    QTest::newRow("factor 1 is applied") << 1.0f << QList<float>{1.0f} << 1.0f << 1.0f << 1;
    // A factor of 1 is reported even at the upper limit, while a factor above 1 there is not.
    QTest::newRow("factor 1 at the limit is applied")
        << 20.0f << QList<float>{1.0f} << 20.0f << 1.0f << 1;
}

void TestQImageItem::zoomLimits()
{
    QFETCH(float, startScale);
    QFETCH(QList<float>, factors);
    QFETCH(float, scale);
    QFETCH(float, pictureScale);
    QFETCH(int, reports);

    QImageItem item;
    item.setPixmap(QPixmap(400, 300));
    // Sets the stored scale directly without touching the transform, so pictureScale measures only
    // what these calls change.
    item.m_fScale = startScale;
    for (float factor : factors)
        item.scale(factor, -1, -1);

    QVERIFY2(qAbs(item.m_fScale - scale) < 1e-4f * scale,
             qPrintable(QString::number(item.m_fScale)));
    // m11 equal to m22 shows the zoom scales both axes alike.
    QCOMPARE(item.transform().m11(), item.transform().m22());
    QVERIFY2(qAbs(item.transform().m11() - pictureScale) < 1e-4 * pictureScale,
             qPrintable(QString::number(item.transform().m11())));
    QCOMPARE(m_zoomReports.size(), reports);
    if (reports > 0)
        QCOMPARE(m_zoomReports.last(), item.m_fScale);
}

void TestQImageItem::defaultCentre_data()
{
    QTest::addColumn<double>("cx");
    QTest::addColumn<double>("cy");
    QTest::addColumn<bool>("boundingCentre");

    // (-1, -1) selects the bounding rect's centre; -1.0000000000001 still counts as -1 but -1.01
    // does not, so the match has a small tolerance.
    QTest::newRow("(-1, -1)") << -1.0 << -1.0 << true;
    QTest::newRow("(-1.0000000000001, -1)") << -1.0000000000001 << -1.0 << true;
    QTest::newRow("(-1.01, -1)") << -1.01 << -1.0 << false;
    QTest::newRow("(-1, 0)") << -1.0 << 0.0 << false;
}

void TestQImageItem::defaultCentre()
{
    QFETCH(double, cx);
    QFETCH(double, cy);
    QFETCH(bool, boundingCentre);

    QImageItem item;
    item.setPixmap(QPixmap(200, 100));
    item.scale(2.0f, cx, cy);
    // The zoom keeps its centre where it was.
    const QPointF fixed = boundingCentre ? QPointF(100, 50) : QPointF(cx, cy);
    const QPointF moved = item.mapToScene(fixed) - fixed;
    QVERIFY2(moved.manhattanLength() < 1e-9,
             qPrintable(QString("%1, %2").arg(moved.x()).arg(moved.y())));
}

void TestQImageItem::rotationKeepsScale()
{
    QImageItem item;
    item.setPixmap(QPixmap(200, 100));
    item.scale(2.0f, -1, -1);
    // Two right turns make half a turn; the scale and the last factor must survive them.
    item.rotateRight();
    item.rotateRight();

    QCOMPARE(item.m_fScale, 2.0f);
    QCOMPARE(item.m_fLastFactor, 2.0f);
    // Half a turn about the centre: the centre stays, the top-left corner goes
    // to where the bottom-right one was.
    QCOMPARE(item.mapToScene(QPointF(100, 50)), QPointF(100, 50));
    // Scaled by 2 about (100, 50), corner (0, 0) goes to (-100, -50); half a turn about the centre
    // then takes it to (300, 150).
    QCOMPARE(item.mapToScene(QPointF(0, 0)), QPointF(300, 150));
    item.rotateLeft();
    // That leaves a quarter right turn: (-100, -50) turned about (100, 50) lands on (200, -150).
    QCOMPARE(item.mapToScene(QPointF(0, 0)), QPointF(200, -150));
}

void TestQImageItem::visiblePartReport_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<float>("factor");
    QTest::addColumn<QRect>("frame");

    // The presenter is 400 x 300 and the navigator 200 x 160.
    QTest::newRow("picture fills the window")
        << QSize(400, 300) << 1.0f << QRect(QPoint(0, 0), QPoint(199, 159));
    QTest::newRow("2x centred shows the middle quarter")
        << QSize(400, 300) << 2.0f << QRect(QPoint(50, 40), QPoint(149, 119));
    QTest::newRow("picture larger than the window")
        << QSize(800, 600) << 1.0f << QRect(QPoint(0, 0), QPoint(99, 79));
}

void TestQImageItem::visiblePartReport()
{
    QFETCH(QSize, picture);
    QFETCH(float, factor);
    QFETCH(QRect, frame);

    QImageItem item;
    item.setPixmap(QPixmap(picture));
    item.scale(factor, -1, -1);
    QCOMPARE(m_thumb->visibleFrame(), frame);
}

void TestQImageItem::emptyItemSendsNoReport()
{
    // A known frame is set first, because an item with no pixmap must leave it unchanged.
    m_thumb->setVisiblePart(0.25f, 0.25f, 0.5f, 0.5f);
    const QRect before = m_thumb->visibleFrame();
    QImageItem item;
    item.scale(1.2f, -1, -1);
    QCOMPARE(m_thumb->visibleFrame(), before);
    // The zoom itself still happens.
    QCOMPARE(m_zoomReports.size(), 1);
}

void TestQImageItem::positionChangeReportsNewPosition_data()
{
    QTest::addColumn<int>("flags");
    QTest::newRow("scene position changes") << int(QGraphicsItem::ItemSendsScenePositionChanges);
    QTest::newRow("geometry changes") << int(QGraphicsItem::ItemSendsGeometryChanges);
}

void TestQImageItem::positionChangeReportsNewPosition()
{
    QFETCH(int, flags);

    QGraphicsScene scene(0, 0, 400, 300);
    auto* item = new QImageItem;
    item->setPixmap(QPixmap(400, 300));
    // Either flag must be enough to deliver the position change the report depends on.
    item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::GraphicsItemFlags(flags));
    scene.addItem(item);
    item->setPos(200, 0);
    // Only the left half of the picture is inside the window.
    QCOMPARE(m_thumb->visibleFrame(), QRect(QPoint(0, 0), QPoint(99, 159)));
}

void TestQImageItem::touchThroughTheScene_data()
{
    QTest::addColumn<QList<QPoint>>("down");
    QTest::addColumn<QList<QPoint>>("up");
    QTest::addColumn<float>("scale");

    // Fingers 200 apart spread to 300, so 300 / 200 gives a 1.5 zoom.
    QTest::newRow("spread 1.5 zooms on lifting")
        << QList<QPoint>{{300, 300}, {500, 300}} << QList<QPoint>{{250, 300}, {550, 300}} << 1.5f;
    // No distance to start from: no zoom, and above all no infinite factor.
    QTest::newRow("fingers down on one spot")
        << QList<QPoint>{{400, 300}, {400, 300}} << QList<QPoint>{{350, 300}, {450, 300}} << 1.0f;
}

void TestQImageItem::touchThroughTheScene()
{
    QFETCH(QList<QPoint>, down);
    QFETCH(QList<QPoint>, up);
    QFETCH(float, scale);

    QGraphicsScene scene(0, 0, 800, 600);
    auto* item = new QImageItem;
    item->setPixmap(QPixmap(800, 600));
    scene.addItem(item);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Created once and kept for the whole run, so both rows use the same device.
    static QPointingDevice* touchScreen = QTest::createTouchDevice();
    QWidget* viewport = view.viewport();
    // Press, move and release are sent as three separate touch events, each carrying both points.
    QTest::touchEvent(viewport, touchScreen)
        .press(0, down[0], viewport)
        .press(1, down[1], viewport);
    QTest::touchEvent(viewport, touchScreen).move(0, up[0], viewport).move(1, up[1], viewport);
    QTest::touchEvent(viewport, touchScreen)
        .release(0, up[0], viewport)
        .release(1, up[1], viewport);

    QCOMPARE(item->m_fScale, scale);
    // Whatever the gesture did, the transform must stay affine with a finite scale.
    QVERIFY(item->transform().isAffine());
    QVERIFY(qIsFinite(item->transform().m11()));
}

void TestQImageItem::screenSizedPicture_data()
{
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("quarterTurns");
    // Shown at the pixmap's own size: copied as it is; otherwise resampled.
    QTest::newRow("at its size") << 0.5 << 0;
    QTest::newRow("zoomed in") << 1.0 << 0;
    QTest::newRow("turned") << 0.5 << 1;
}

// A frame handed over at its size on screen keeps the camera frame's geometry:
// bounds, hit test and where its quarters land are those of the whole frame.
void TestQImageItem::screenSizedPicture()
{
    QFETCH(double, scale);
    QFETCH(int, quarterTurns);
    QPixmap half(100, 50);
    {
        QPainter p(&half);
        p.fillRect(0, 0, 50, 50, Qt::red);
        p.fillRect(50, 0, 50, 50, Qt::blue);
    }
    QGraphicsScene scene;
    auto* item = new QImageItem;
    scene.addItem(item);
    // The 100 by 50 pixmap is handed over as a 200 by 100 frame, so bounds, picture size and hit
    // tests use 200 by 100.
    item->setPicture(half, QSize(200, 100));
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 200, 100));
    QCOMPARE(item->pictureSize(), QSizeF(200, 100));
    QVERIFY(item->contains(QPointF(190, 90)));
    QVERIFY(!item->contains(QPointF(201, 50)));
    for (int i = 0; i < quarterTurns; ++i)
        item->rotateRight();

    // The item's extent in the scene after any turn; the output image is that size times scale.
    const QRectF shown = item->sceneTransform().mapRect(item->boundingRect());
    QImage out((shown.size() * scale).toSize(), QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        QPainter p(&out);
        scene.render(&p, QRectF(out.rect()), shown);
    }
    // Red is the pixmap's left half and blue its right half; after a right turn the left half lies
    // on top, so the sample points move onto the vertical middle line.
    const QPoint left = quarterTurns ? QPoint(out.width() / 2, out.height() / 4)
                                     : QPoint(out.width() / 4, out.height() / 2);
    const QPoint right = quarterTurns ? QPoint(out.width() / 2, out.height() * 3 / 4)
                                      : QPoint(out.width() * 3 / 4, out.height() / 2);
    QCOMPARE(out.pixel(left), qRgb(255, 0, 0));
    QCOMPARE(out.pixel(right), qRgb(0, 0, 255));

    // A plain pixmap again: the item is its size.
    item->setPicture(half, QSize());
    QCOMPARE(item->boundingRect(), QRectF(0, 0, 100, 50));
}

QTEST_MAIN(TestQImageItem)
#include "tst_qimageitem.moc"

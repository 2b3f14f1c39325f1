#include "compare/qcompview.h"
#include "views/qimageitem.h"

#include <QGraphicsScene>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

namespace {

using Fingers = QList<QPointF>;
// One touch gesture: the first entry puts the fingers down, each further entry
// moves them all; the fingers lift where they were last unless told to stay.
using Gesture = QList<Fingers>;

const QPointF kCentre(400, 300);

// Two fingers `distance` apart, turned clockwise on screen by `degrees`.
Fingers pair(double distance, double degrees, QPointF centre = kCentre)
{
    const double a = qDegreesToRadians(degrees);
    const QPointF half(std::cos(a) * distance / 2, std::sin(a) * distance / 2);
    return {centre - half, centre + half};
}

// Clockwise turn of a transform in degrees, in (-180, 180].
double turnOf(const QTransform& t)
{
    return qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
}

// One comparison view over a picture that fills it.
struct Cell
{
    explicit Cell(QRect geometry = QRect(0, 0, 800, 600))
        : scene(QRectF(QPointF(), geometry.size()))
    {
        item->setPixmap(QPixmap(geometry.size()));
        item->setFlag(QGraphicsItem::ItemIsMovable);
        scene.addItem(item);
        view.setScene(&scene);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setGeometry(geometry);
        view.setImageItem(item);
        view.show();
    }
    QGraphicsScene scene;
    QImageItem* item = new QImageItem;
    QCompView view;
};

} // namespace

class TestQCompView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wheel_data();
    void wheel();
    void touch_data();
    void touch();
    void pinchZoomsAboutTheFingers();
    void gestureScaleIsSharedByAllViews();
    void touchWithoutItem();

private:
    void play(QCompView& view, const Gesture& gesture, bool lift = true, int firstId = 0);

    QPointingDevice* m_touchScreen = QTest::createTouchDevice();
    std::unique_ptr<Cell> m_cell;
};

void TestQCompView::init()
{
    m_cell = std::make_unique<Cell>();
    QVERIFY(QTest::qWaitForWindowExposed(&m_cell->view));
}

void TestQCompView::cleanup()
{
    m_cell.reset();
}

void TestQCompView::play(QCompView& view, const Gesture& gesture, bool lift, int firstId)
{
    QWidget* viewport = view.viewport();
    for (int step = 0; step < gesture.size(); ++step) {
        auto sequence = QTest::touchEvent(viewport, m_touchScreen);
        for (int id = 0; id < gesture[step].size(); ++id) {
            const QPoint pos = gesture[step][id].toPoint();
            if (step == 0)
                sequence.press(firstId + id, pos, viewport);
            else
                sequence.move(firstId + id, pos, viewport);
        }
    }
    if (!lift)
        return;
    auto sequence = QTest::touchEvent(viewport, m_touchScreen);
    for (int id = 0; id < gesture.last().size(); ++id)
        sequence.release(firstId + id, gesture.last()[id].toPoint(), viewport);
}

void TestQCompView::wheel_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<float>("scale");

    QTest::newRow("up zooms in") << QPoint(0, 120) << 1.2f;
    QTest::newRow("down zooms out") << QPoint(0, -120) << 0.8333333f;
    QTest::newRow("delta 0 zooms out") << QPoint(0, 0) << 0.8333333f;
}

void TestQCompView::wheel()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(float, scale);

    QWidget* viewport = m_cell->view.viewport();
    const QPointF pos(100, 100);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    QCOMPARE(m_cell->item->m_fScale, scale);
    // About the picture's centre, whatever lies under the pointer.
    QCOMPARE(m_cell->item->mapToScene(QPointF(400, 300)), QPointF(400, 300));
    // The view keeps the wheel to itself: nothing scrolled, nothing passed on.
    QVERIFY(event.isAccepted());
    QCOMPARE(m_cell->view.mapToScene(0, 0), QPointF(0, 0));
}

void TestQCompView::touch_data()
{
    QTest::addColumn<QList<Gesture>>("gestures");
    QTest::addColumn<float>("scale");
    QTest::addColumn<double>("turn");

    const Fingers one = {kCentre};
    const Fingers oneApart = {kCentre + QPointF(100, 0)};
    const Fingers three = {QPointF(300, 300), QPointF(400, 300), QPointF(500, 300)};
    const Fingers threeSpread = {QPointF(200, 300), QPointF(400, 300), QPointF(600, 300)};
    QTest::newRow("one finger changes nothing") << QList<Gesture>{{one, oneApart}} << 1.0f << 0.0;
    QTest::newRow("three fingers change nothing")
        << QList<Gesture>{{three, threeSpread}} << 1.0f << 0.0;

    // Every move applies its own step, however small: 1.1, then 1.21 / 1.1.
    QTest::newRow("1.1 then 1.21 scales by 1.1 twice")
        << QList<Gesture>{{pair(200, 0), pair(220, 0), pair(242, 0)}} << 1.21f << 0.0;
    QTest::newRow("pinch in") << QList<Gesture>{{pair(200, 0), pair(180, 0)}} << 0.9f << 0.0;
    QTest::newRow("2 degrees per event turns 2 degrees per event")
        << QList<Gesture>{{pair(200, 0), pair(200, 2), pair(200, 4), pair(200, 6)}} << 1.0f << 6.0;
    QTest::newRow("turn the other way")
        << QList<Gesture>{{pair(200, 0), pair(200, -2)}} << 1.0f << -2.0;
    QTest::newRow("turn while spreading")
        << QList<Gesture>{{pair(200, 0), pair(240, 2), pair(240, 4)}} << 1.2f << 4.0;
    // Lifting starts the next pinch from its own start: 1.2 after 1.5.
    QTest::newRow("new pinch after lifting")
        << QList<Gesture>{{pair(200, 0), pair(300, 0)}, {pair(200, 0), pair(240, 0)}} << 1.8f
        << 0.0;
}

void TestQCompView::touch()
{
    QFETCH(QList<Gesture>, gestures);
    QFETCH(float, scale);
    QFETCH(double, turn);

    for (const Gesture& gesture : gestures)
        play(m_cell->view, gesture);
    const QImageItem* item = m_cell->item;
    // Finger positions are whole pixels: a few thousandths of rounding.
    QVERIFY2(qAbs(item->m_fScale - scale) < 5e-3f, qPrintable(QString::number(item->m_fScale)));
    const double zoom = std::hypot(item->transform().m11(), item->transform().m12());
    QVERIFY2(qAbs(zoom - scale) < 5e-3, qPrintable(QString::number(zoom)));
    QVERIFY2(qAbs(turnOf(item->transform()) - turn) < 0.6,
             qPrintable(QString::number(turnOf(item->transform()))));
    QCOMPARE(QCompView::gestureAppliedScale(), 1.0);
}

void TestQCompView::pinchZoomsAboutTheFingers()
{
    // A picture placed the way a cell fits one: offset and scaled.
    QImageItem* item = m_cell->item;
    item->setOffset(100, 50);
    item->scale(0.5f, 100, 50);
    item->m_fScale = 1.0f;
    const QPointF between(500, 200);
    const QPointF underFingers = item->mapFromScene(between);

    play(m_cell->view, {pair(100, 0, between), pair(150, 0, between)});

    QCOMPARE(item->m_fScale, 1.5f);
    const QPointF drift = item->mapToScene(underFingers) - between;
    QVERIFY2(drift.manhattanLength() < 1.0,
             qPrintable(QString("%1, %2").arg(drift.x()).arg(drift.y())));
}

void TestQCompView::gestureScaleIsSharedByAllViews()
{
    // Two cells side by side.
    m_cell.reset();
    Cell left(QRect(0, 0, 400, 300));
    Cell right(QRect(400, 0, 400, 300));
    QVERIFY(QTest::qWaitForWindowExposed(&left.view));
    QVERIFY(QTest::qWaitForWindowExposed(&right.view));
    const QPointF centre(200, 150);

    // Fingers still down on the left: 1.5 of the pinch is applied.
    play(left.view, {pair(200, 0, centre), pair(300, 0, centre)}, false);
    QCOMPARE(QCompView::gestureAppliedScale(), 1.5);
    // A pinch of 1.8 on the right is measured from what is applied: 1.2.
    play(right.view, {pair(200, 0, centre), pair(360, 0, centre)}, true, 2);
    QVERIFY2(qAbs(right.item->m_fScale - 1.2f) < 1e-3f,
             qPrintable(QString::number(right.item->m_fScale)));
    QCOMPARE(left.item->m_fScale, 1.5f);
    // Its lifting finger resets the shared value for every view.
    QCOMPARE(QCompView::gestureAppliedScale(), 1.0);
    QVERIFY(qAbs(right.view.touchScale() - 1.8) < 1e-3);
    QCOMPARE(left.view.touchScale(), 1.0);

    auto lift = QTest::touchEvent(left.view.viewport(), m_touchScreen);
    const Fingers last = pair(300, 0, centre);
    lift.release(0, last[0].toPoint(), left.view.viewport());
    lift.release(1, last[1].toPoint(), left.view.viewport());
}

void TestQCompView::touchWithoutItem()
{
    m_cell->view.setImageItem(nullptr);
    play(m_cell->view, {pair(200, 0), pair(300, 0)});
    play(m_cell->view, {pair(200, 0), pair(200, 10)});
    QCOMPARE(m_cell->item->m_fScale, 1.0f);
    QVERIFY(m_cell->item->transform().isIdentity());
    // Finished pinches still count.
    QVERIFY(qAbs(m_cell->view.touchScale() - 1.5) < 0.01);
    QCOMPARE(QCompView::gestureAppliedScale(), 1.0);
}

QTEST_MAIN(TestQCompView)
#include "tst_qcompview.moc"

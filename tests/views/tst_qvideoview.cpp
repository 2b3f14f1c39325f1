/*
 * Drives QVideoView with wheel, touch and mouse events and checks where they leave the live
 * QImageItem: its m_fScale, its rotation, and the point kept still under a zoom. init builds a
 * fresh 800 × 600 scene, item and view before each test, and cleanup destroys them, so every row
 * starts from scale 1 and an identity transform. Touch gestures go through play, which turns lists
 * of finger positions into press, move and release events on the viewport. Other checks read the
 * view's own state: its applied scale, the touch scale that still counts without an item, its lock
 * flag, and what its viewport paints.
 */
#include "views/qimageitem.h"
#include "views/qvideoview.h"
#include "views/viewcontext.h"

#include <QGraphicsScene>
#include <QPointingDevice>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

namespace {

using Fingers = QList<QPointF>;
// One touch gesture: the first entry puts the fingers down, each further entry
// moves them all, and then they all lift where they were last.
using Gesture = QList<Fingers>;

const QPointF kCentre(400, 300);

// Two fingers `distance` apart, turned clockwise on screen by `degrees`,
// around `centre`.
Fingers pair(double distance, double degrees, QPointF centre = kCentre)
{
    // Qt's y axis points down, so a positive angle puts the second finger below the first and
    // turns the pair clockwise on screen. For example, pair(200, 0) gives (300, 300) and (500,
    // 300).
    const double a = qDegreesToRadians(degrees);
    const QPointF half(std::cos(a) * distance / 2, std::sin(a) * distance / 2);
    return {centre - half, centre + half};
}

// Clockwise turn of a transform in degrees, in (-180, 180].
double turnOf(const QTransform& t)
{
    // For a rotation by θ the matrix holds m11 = cos θ and m12 = sin θ, so atan2 gives θ back. A
    // uniform scale multiplies both and drops out of the ratio, so a transform zoomed and turned
    // 10 degrees still reads 10.
    return qRadiansToDegrees(std::atan2(t.m12(), t.m11()));
}

} // namespace

class TestQVideoView : public QObject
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
    void touchWithoutItem();
    void doubleClickLocks();
    void backgroundAroundThePicture();

private:
    void play(const Gesture& gesture);

    QPointingDevice* m_touchScreen = QTest::createTouchDevice();
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<QVideoView> m_view;
    QImageItem* m_item = nullptr;
};

void TestQVideoView::init()
{
    m_scene = std::make_unique<QGraphicsScene>(0, 0, 800, 600);
    m_item = new QImageItem;
    m_item->setPixmap(QPixmap(800, 600));
    m_item->setFlags(QGraphicsItem::ItemIsMovable | QGraphicsItem::ItemSendsScenePositionChanges);
    m_scene->addItem(m_item);
    m_view = std::make_unique<QVideoView>();
    m_view->setScene(m_scene.get());
    // With no frame and no scroll bars the viewport is the full 800 × 600, the same size as the
    // scene, so the whole scene fits with nothing to scroll.
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->resize(800, 600);
    m_view->setLiveItem(m_item);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestQVideoView::cleanup()
{
    // The view goes before the scene it shows. Destroying the scene also destroys m_item, which
    // the scene took over in addItem. setViewContext(nullptr) drops the LockCounter that
    // doubleClickLocks registers, which lives only on that test's stack.
    m_view.reset();
    m_scene.reset();
    setViewContext(nullptr);
}

void TestQVideoView::play(const Gesture& gesture)
{
    QWidget* viewport = m_view->viewport();
    // Each step gets its own touch sequence, which sends its points as one event when it is
    // destroyed at the end of the iteration. Finger ids are list positions, so every step must
    // list the same fingers in the same order.
    for (int step = 0; step < gesture.size(); ++step) {
        auto sequence = QTest::touchEvent(viewport, m_touchScreen);
        for (int id = 0; id < gesture[step].size(); ++id) {
            const QPoint pos = gesture[step][id].toPoint();
            if (step == 0)
                sequence.press(id, pos, viewport);
            else
                sequence.move(id, pos, viewport);
        }
    }
    // The release comes as its own event, so the next play starts a new gesture.
    auto sequence = QTest::touchEvent(viewport, m_touchScreen);
    for (int id = 0; id < gesture.last().size(); ++id)
        sequence.release(id, gesture.last()[id].toPoint(), viewport);
}

void TestQVideoView::wheel_data()
{
    QTest::addColumn<QPoint>("angleDelta");
    QTest::addColumn<Qt::ScrollPhase>("phase");
    QTest::addColumn<float>("scale");

    // One wheel step multiplies the scale by 1.2 or divides it by 1.2: 1 / 1.2 ≈ 0.8333. A zero
    // delta with no scroll phase still counts as a step out; only a touchpad's ScrollEnd leaves
    // the scale at 1.
    QTest::newRow("up zooms in") << QPoint(0, 120) << Qt::NoScrollPhase << 1.2f;
    QTest::newRow("down zooms out") << QPoint(0, -120) << Qt::NoScrollPhase << 0.8333333f;
    QTest::newRow("delta 0 zooms out") << QPoint(0, 0) << Qt::NoScrollPhase << 0.8333333f;
    QTest::newRow("sideways wheel counts") << QPoint(120, 0) << Qt::NoScrollPhase << 1.2f;
    QTest::newRow("touchpad scroll end is no step") << QPoint(0, 0) << Qt::ScrollEnd << 1.0f;
}

void TestQVideoView::wheel()
{
    QFETCH(QPoint, angleDelta);
    QFETCH(Qt::ScrollPhase, phase);
    QFETCH(float, scale);

    const QPointF pos(100, 100);
    QWheelEvent event(pos, m_view->viewport()->mapToGlobal(pos), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, phase, false);
    QApplication::sendEvent(m_view->viewport(), &event);
    // QCOMPARE on floats is fuzzy, so 0.8333333 matches the computed 1 / 1.2.
    QCOMPARE(m_item->m_fScale, scale);
    // Always about the picture's centre, whatever lies under the pointer.
    QCOMPARE(m_item->mapToScene(QPointF(400, 300)), QPointF(400, 300));
}

void TestQVideoView::touch_data()
{
    QTest::addColumn<QList<Gesture>>("gestures");
    QTest::addColumn<float>("scale");
    QTest::addColumn<double>("turn");

    const Fingers one = {kCentre};
    const Fingers oneApart = {kCentre + QPointF(100, 0)};
    const Fingers three = {QPointF(300, 300), QPointF(400, 300), QPointF(500, 300)};
    const Fingers threeSpread = {QPointF(200, 300), QPointF(400, 300), QPointF(600, 300)};
    // One or three fingers make no pinch here: these rows expect scale 1 and no turn.
    QTest::newRow("one finger") << QList<Gesture>{{one, oneApart}} << 1.0f << 0.0;
    QTest::newRow("three fingers") << QList<Gesture>{{three, threeSpread}} << 1.0f << 0.0;

    // The distance ratio must pass a threshold before the scale changes. 230 / 200 = 1.15 and 180
    // / 200 = 0.9 leave it at 1, while 250 / 200 = 1.25 and 170 / 200 = 0.85 are applied whole.
    QTest::newRow("spread 1.15 stays")
        << QList<Gesture>{{pair(200, 0), pair(230, 0)}} << 1.0f << 0.0;
    QTest::newRow("pinch 0.9 stays") << QList<Gesture>{{pair(200, 0), pair(180, 0)}} << 1.0f << 0.0;
    QTest::newRow("spread 1.25 zooms")
        << QList<Gesture>{{pair(200, 0), pair(250, 0)}} << 1.25f << 0.0;
    QTest::newRow("pinch 0.85 zooms")
        << QList<Gesture>{{pair(200, 0), pair(170, 0)}} << 0.85f << 0.0;
    // After 1.25 the next step is measured from 1.25: 1.4 / 1.25 = 1.12 stays,
    // 1.6 / 1.25 = 1.28 zooms to 1.6 in all.
    QTest::newRow("next step from 1.25 stays")
        << QList<Gesture>{{pair(200, 0), pair(250, 0), pair(280, 0)}} << 1.25f << 0.0;
    QTest::newRow("next step from 1.25 zooms")
        << QList<Gesture>{{pair(200, 0), pair(250, 0), pair(320, 0)}} << 1.6f << 0.0;
    // Lifting the fingers starts the next pinch afresh: 1.3 from its own start.
    QTest::newRow("new pinch after lifting")
        << QList<Gesture>{{pair(200, 0), pair(250, 0)}, {pair(200, 0), pair(260, 0)}} << 1.625f
        << 0.0;

    // The turn is judged per touch event. 10 degrees in one step rotates the item by 10, while
    // five steps of 2 degrees each stay under the threshold and add up to nothing.
    QTest::newRow("10 degrees in one event turns")
        << QList<Gesture>{{pair(200, 0), pair(200, 10)}} << 1.0f << 10.0;
    QTest::newRow("10 degrees the other way turns back")
        << QList<Gesture>{{pair(200, 0), pair(200, -10)}} << 1.0f << -10.0;
    QTest::newRow("five 2 degree events do not turn")
        << QList<Gesture>{{pair(200, 0), pair(200, 2), pair(200, 4), pair(200, 6), pair(200, 8),
                           pair(200, 10)}}
        << 1.0f << 0.0;
    // A 1.15 spread, itself under the zoom threshold, combined with a 10 degree turn leaves both
    // the scale and the turn unchanged.
    QTest::newRow("spread 15 % blocks the turn")
        << QList<Gesture>{{pair(200, 0), pair(230, 10)}} << 1.0f << 0.0;
}

void TestQVideoView::touch()
{
    QFETCH(QList<Gesture>, gestures);
    QFETCH(float, scale);
    QFETCH(double, turn);

    for (const Gesture& gesture : gestures)
        play(gesture);
    QVERIFY2(qAbs(m_item->m_fScale - scale) < 1e-3f, qPrintable(QString::number(m_item->m_fScale)));
    QVERIFY2(qAbs(turnOf(m_item->transform()) - turn) < 0.5,
             qPrintable(QString::number(turnOf(m_item->transform()))));
    // In every row the view's own scale stays 1: the gestures zoom and turn the item, not the
    // view.
    QCOMPARE(m_view->appliedScale(), 1.0);
}

void TestQVideoView::pinchZoomsAboutTheFingers()
{
    // A picture placed the way the presenter fits one: offset and scaled.
    m_item->setOffset(100, 50);
    // m_fScale is reset after the placement, so the pinch's 150 / 100 = 1.5 is the whole expected
    // value.
    m_item->scale(0.5f, 100, 50);
    m_item->m_fScale = 1.0f;
    const QPointF between(600, 200);
    // This is the item point under the fingers' midpoint before the pinch. After the zoom it must
    // map back to within a Manhattan length of 1 of that midpoint.
    const QPointF underFingers = m_item->mapFromScene(between);

    play({pair(100, 0, between), pair(150, 0, between)});

    QCOMPARE(m_item->m_fScale, 1.5f);
    const QPointF drift = m_item->mapToScene(underFingers) - between;
    QVERIFY2(drift.manhattanLength() < 1.0,
             qPrintable(QString("%1, %2").arg(drift.x()).arg(drift.y())));
}

void TestQVideoView::touchWithoutItem()
{
    m_view->setLiveItem(nullptr);
    // With no live item, the spread of 300 / 200 = 1.5 and the 10 degree turn reach neither the
    // item's scale nor its transform.
    play({pair(200, 0), pair(300, 0)});
    play({pair(200, 0), pair(200, 10)});
    QCOMPARE(m_item->m_fScale, 1.0f);
    QVERIFY(m_item->transform().isIdentity());
    // Finished pinches still count.
    QVERIFY(qAbs(m_view->touchScale() - 1.5) < 0.01);
}

void TestQVideoView::doubleClickLocks()
{
    struct LockCounter : ViewContext
    {
        void lockScreen() override { ++locks; }
        int locks = 0;
    } counter;
    setViewContext(&counter);
    int& locks = counter.locks;
    // The first double click sets the lock and calls lockScreen. The second calls lockScreen again
    // instead of unlocking, so the count reaches 2 and m_bLock stays set.
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QVERIFY(m_view->m_bLock);
    QTest::mouseDClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(locks, 2);
    QVERIFY(m_view->m_bLock);
}

// The viewport paints itself whole: the background where the picture is not,
// the picture where it is, also after it moved.
void TestQVideoView::backgroundAroundThePicture()
{
    m_view->setBackgroundBrush(QColor(9, 96, 57));
    QPixmap picture(400, 300);
    picture.fill(Qt::white);
    m_item->setPixmap(picture);
    m_item->setPos(100, 50);
    for (const QPointF pos : {QPointF(100, 50), QPointF(300, 250)}) {
        m_item->setPos(pos);
        const QImage shot = m_view->viewport()->grab().toImage();
        // toRect of (x, y, 400, 300) gives a bottom-right of (x + 399, y + 299). For pos (300,
        // 250), the outside probe at (700, 550) still falls inside the 800 × 600 shot.
        const QRect on = QRectF(pos, QSizeF(400, 300)).toRect();
        for (const QPoint probe : {on.topLeft(), on.center(), on.bottomRight()})
            QCOMPARE(shot.pixel(probe), qRgb(255, 255, 255));
        for (const QPoint probe : {on.topLeft() - QPoint(1, 1), on.bottomRight() + QPoint(1, 1),
                                   QPoint(5, 5), QPoint(795, 595)})
            if (shot.rect().contains(probe))
                QCOMPARE(shot.pixel(probe), qRgb(9, 96, 57));
    }
}

QTEST_MAIN(TestQVideoView)
#include "tst_qvideoview.moc"

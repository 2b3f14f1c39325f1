/*
 * Runs QBottomLayer and QTopLayer as child widgets over a red picture inside a 600 × 400
 * presenter. The bottom layer greys out everything but an ellipse, and mouse input on the top
 * layer reshapes that ellipse through the bottom layer it was given. init rebuilds the whole tree
 * before each test, and cleanup deletes it through the presenter, which owns the picture and both
 * layers as children. The checks grab the presenter and read pixel colours, so the layers must be
 * shown over the picture before any grab.
 */
#include "views/qbottomlayer.h"
#include "views/qtoplayer.h"

#include <QImage>
#include <QtTest>

// The layers as children laid over a picture, the way they run where no
// compositor blends windows.
class TestSpotlightLayers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void ellipseShowsThePicture();
    void topLayerDrivesTheBottomLayer_data();
    void topLayerDrivesTheBottomLayer();
    void withoutBottomLayerNothingHappens();
    void topLevelWindows();

private:
    std::unique_ptr<QWidget> m_presenter;
    QBottomLayer* m_bottom = nullptr;
    QTopLayer* m_top = nullptr;
};

void TestSpotlightLayers::init()
{
    m_presenter = std::make_unique<QWidget>();
    m_presenter->resize(600, 400);
    auto* picture = new QWidget(m_presenter.get());
    picture->setGeometry(0, 0, 600, 400);
    picture->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    picture->setPalette(palette);

    m_bottom = new QBottomLayer(m_presenter.get());
    m_top = new QTopLayer(m_presenter.get());
    // Both layers cover 600 × 340 from the top-left, leaving the presenter's bottom 60 rows for
    // the check at (300, 380). They stay hidden until the presenter is on screen.
    for (QWidget* layer : {static_cast<QWidget*>(m_bottom), static_cast<QWidget*>(m_top)}) {
        layer->resize(600, 340);
        layer->move(0, 0);
        layer->hide();
    }
    // Without this link, input on the top layer changes nothing, as
    // withoutBottomLayerNothingHappens checks.
    m_top->setBottomLayer(m_bottom);
    m_presenter->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_presenter.get()));
    // Shown after the picture, as the spotlight button does.
    picture->raise();
    m_bottom->show();
    m_top->show();
}

void TestSpotlightLayers::cleanup()
{
    m_presenter.reset();
}

void TestSpotlightLayers::ellipseShowsThePicture()
{
    const QColor grey(100, 100, 100);
    const QImage shot = m_presenter->grab().toImage();
    // The default ellipse fills the box (100, 100, 201, 101), so its centre (200, 150) and the
    // point (105, 150) show the picture. (105, 105) is in the box's corner but outside the curve.
    QCOMPARE(shot.pixelColor(200, 150), QColor(Qt::red)); // the ellipse's centre
    QCOMPARE(shot.pixelColor(105, 150), QColor(Qt::red)); // just inside its left end
    QCOMPARE(shot.pixelColor(50, 50), grey);
    QCOMPARE(shot.pixelColor(105, 105), grey); // inside the box, outside the ellipse
    QCOMPARE(shot.pixelColor(590, 330), grey);
    // Below the layers the presenter's own area stays as it is.
    QCOMPARE(shot.pixelColor(300, 380), QColor(Qt::red));
}

void TestSpotlightLayers::topLayerDrivesTheBottomLayer_data()
{
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<Qt::CursorShape>("shape");
    QTest::addColumn<QRect>("ellipse");

    // A drag from inside shifts the ellipse by the pointer's travel, (50, 20). A press near the
    // left edge puts that edge at the pointer, 90, which widens the box to 211. A far press leaves
    // the default.
    QTest::newRow("inside moves") << QPoint(200, 150) << QPoint(250, 170) << Qt::SizeAllCursor
                                  << QRect(150, 120, 201, 101);
    QTest::newRow("left edge widens")
        << QPoint(105, 150) << QPoint(90, 150) << Qt::SizeHorCursor << QRect(90, 100, 211, 101);
    QTest::newRow("far away does nothing")
        << QPoint(500, 300) << QPoint(520, 310) << Qt::ArrowCursor << QRect(100, 100, 201, 101);
}

void TestSpotlightLayers::topLayerDrivesTheBottomLayer()
{
    QFETCH(QPoint, press);
    QFETCH(QPoint, to);
    QFETCH(Qt::CursorShape, shape);
    QFETCH(QRect, ellipse);

    QTest::mousePress(m_top, Qt::LeftButton, {}, press);
    // The cursor is read right after the press, before any move, so its shape depends only on
    // where the press landed.
    QCOMPARE(m_top->cursor().shape(), shape);
    QTest::mouseMove(m_top, to);
    QTest::mouseRelease(m_top, Qt::LeftButton, {}, to);
    QCOMPARE(m_bottom->spotlight().ellipseRect(), ellipse);
    QVERIFY(!m_bottom->spotlight().dragging);

    // The picture now shows through the ellipse where it went.
    const QImage shot = m_presenter->grab().toImage();
    QCOMPARE(shot.pixelColor(ellipse.center()), QColor(Qt::red));
}

void TestSpotlightLayers::withoutBottomLayerNothingHappens()
{
    m_top->setBottomLayer(nullptr);
    QTest::mousePress(m_top, Qt::LeftButton, {}, QPoint(200, 150));
    QTest::mouseMove(m_top, QPoint(250, 170));
    QTest::mouseRelease(m_top, Qt::LeftButton, {}, QPoint(250, 170));
    QCOMPARE(m_bottom->spotlight().ellipseRect(), QRect(100, 100, 201, 101));
}

void TestSpotlightLayers::topLevelWindows()
{
    // Where a compositor runs the layers are the frameless, stays-on-top windows.
    QBottomLayer bottom;
    QTopLayer top;
    for (QWidget* layer : {static_cast<QWidget*>(&bottom), static_cast<QWidget*>(&top)}) {
        QVERIFY(layer->isWindow());
        QVERIFY(layer->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(layer->windowFlags() & Qt::WindowStaysOnTopHint);
        // Made without a parent, each layer is its own frameless, stay-on-top window with a
        // default size of 400 × 300.
        QCOMPARE(layer->size(), QSize(400, 300));
    }
    QVERIFY(bottom.testAttribute(Qt::WA_TranslucentBackground));
    // The top layer is nearly but not fully transparent: its opacity must lie above 0 and below
    // 0.02.
    QVERIFY(top.windowOpacity() > 0 && top.windowOpacity() < 0.02);
    QCOMPARE(bottom.objectName(), QString("QBottomLayer"));
    QCOMPARE(top.objectName(), QString("QTopLayer"));
}

QTEST_MAIN(TestSpotlightLayers)
#include "tst_spotlightlayers.moc"

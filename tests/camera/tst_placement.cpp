/*
 * Table-driven checks of three placement helpers: aspectFit centres a picture in an area and
 * reports its scale, livePlacement adds a display mode and a configured rotation, and
 * zoomLabelText turns a scale into a percentage. Each _data slot builds named rows of inputs and
 * expected results, which its test slot fetches and compares.
 */
#include "camera/placement.h"

#include <QTest>

class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void fit_data();
    void fit();
    void live_data();
    void live();
    void zoomLabel_data();
    void zoomLabel();
};

void TestPlacement::fit_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<float>("scale");

    // Height limits here: 1020 / 1200 = 0.85 gives about 1360 pixels of width, centred from x 280.
    // The right edge 1640 is inclusive, so the width is 1361 and the scale is 1361 / 1600.
    QTest::newRow("4:3 in a wide area")
        << QSize(1600, 1200) << QRect(0, 0, 1920, 1020) << QRect(QPoint(280, 0), QPoint(1640, 1019))
        << 1361.0f / 1600.0f;
    // Width limits here: 800 / 1920 leaves 450 rows, centred from y 175.
    QTest::newRow("wide picture in a tall area")
        << QSize(1920, 1080) << QRect(0, 0, 800, 800) << QRect(QPoint(0, 175), QPoint(799, 625))
        << 800.0f / 1920.0f;
    QTest::newRow("same aspect") << QSize(1920, 1080) << QRect(0, 0, 1920, 1080)
                                 << QRect(QPoint(0, 0), QPoint(1919, 1080)) << 1.0f;
    QTest::newRow("area not at the origin")
        << QSize(100, 100) << QRect(10, 20, 200, 100) << QRect(QPoint(60, 20), QPoint(160, 119))
        << 101.0f / 100.0f;
    // An empty picture gives a null rectangle and a scale of 1.
    QTest::newRow("empty picture")
        << QSize(0, 0) << QRect(0, 0, 100, 100) << QRect(QPoint(0, 0), QPoint(-1, -1)) << 1.0f;
}

void TestPlacement::fit()
{
    QFETCH(QSize, picture);
    QFETCH(QRect, area);
    QFETCH(QRect, rect);
    QFETCH(float, scale);
    const AspectFit fit = aspectFit(picture, area);
    // Right and bottom are inclusive edges, as QRect's corner constructor takes them.
    QCOMPARE(QRect(QPoint(fit.left, fit.top), QPoint(fit.right, fit.bottom)), rect);
    QCOMPARE(fit.scale, scale);
}

void TestPlacement::live_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<float>("zoom");
    QTest::addColumn<int>("turn");
    QTest::addColumn<float>("turnZoom");

    const float fitScale = 1361.0f / 1600.0f;
    QTest::newRow("fit") << 0 << 0 << QPoint(280, 0) << fitScale << 0 << 0.0f;
    // Mode 0 is fit and mode 1 is real size. A configured 90 expects quarterTurn 1, 270 expects
    // -1, and 180 expects no turn.
    QTest::newRow("fit, configured 90")
        << 0 << 90 << QPoint(280, 0) << fitScale << 1 << 1020.0f / 1361.0f;
    QTest::newRow("fit, configured 270")
        << 0 << 270 << QPoint(280, 0) << fitScale << -1 << 1020.0f / 1361.0f;
    QTest::newRow("fit, configured 180 does nothing")
        << 0 << 180 << QPoint(280, 0) << fitScale << 0 << 0.0f;
    // Real size centres the unscaled picture: (1920 - 1600) / 2 = 160 and (1020 - 1200) / 2 = -90.
    QTest::newRow("real size") << 1 << 0 << QPoint(160, -90) << 1.0f << 0 << 0.0f;
    QTest::newRow("real size, configured 90, no further zoom")
        << 1 << 90 << QPoint(160, -90) << 1.0f << 1 << 0.0f;
    QTest::newRow("real size, configured 270")
        << 1 << 270 << QPoint(160, -90) << 1.0f << -1 << 0.0f;
}

void TestPlacement::live()
{
    QFETCH(int, mode);
    QFETCH(int, rotation);
    QFETCH(QPoint, offset);
    const LivePlacement p =
        livePlacement(QSize(1600, 1200), QRect(0, 0, 1920, 1020), DisplayMode(mode), rotation);
    QCOMPARE(p.offset, offset);
    QCOMPARE(p.zoomCentre, offset);
    QTEST(p.zoom, "zoom");
    QTEST(p.quarterTurn, "turn");
    QTEST(p.turnZoom, "turnZoom");
}

void TestPlacement::zoomLabel_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("text");

    QTest::newRow("fit of 1600 in 1361") << 1361.0f / 1600.0f << "85%";
    // 1361/1600 is 85.06% and shows as 85%, while 85.1% already shows as 86%.
    QTest::newRow("rounds up from .1") << 0.851f << "86%";
    QTest::newRow("one") << 1.0f << "100%";
    QTest::newRow("floor") << 0.05f << "5%";
    QTest::newRow("ceiling") << 20.0f << "2000%";
}

void TestPlacement::zoomLabel()
{
    QFETCH(float, scale);
    QTEST(zoomLabelText(scale), "text");
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"

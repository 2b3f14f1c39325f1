/*
 * Tests toolbarGeometry, which lays out the toolbar's buttons and combo box for a panel size, and
 * toolbarPanelHeight, which picks the panel height from the work area height. The geometry slot
 * checks each row's values and then the rules tying positions together. Buttons 1 to 6 step by
 * buttonSize plus Spacing from left, the combo follows, and the buttons after it step evenly on y
 * 0.
 */
#include "camera/toolbargeometry.h"

#include <QTest>

class TestToolbarGeometry : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void panelHeight_data();
    void panelHeight();
};

void TestToolbarGeometry::geometry_data()
{
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("afX");
    QTest::addColumn<int>("shift");

    QTest::newRow("1920x60") << QSize(1920, 60) << 60 << 58 << 334 << 271 << 0;
    // At 800 wide the buttons are half the panel height and the icon is two pixels smaller. Halved
    // also adds one button width before the buttons after the combo.
    QTest::newRow("800x42 halves the buttons") << QSize(800, 42) << 21 << 19 << 164 << 140 << 1;
    QTest::newRow("3840x100") << QSize(3840, 100) << 100 << 98 << 894 << 791 << 0;
}

void TestToolbarGeometry::geometry()
{
    QFETCH(QSize, panel);
    QFETCH(int, left);
    QFETCH(int, shift);
    const ToolbarGeometry g = toolbarGeometry(panel.width(), panel.height());
    QTEST(g.buttonSize, "button");
    QTEST(g.iconSize, "icon");
    QCOMPARE(g.left, left);
    QTEST(g.buttons[0].x(), "afX");
    QCOMPARE(g.halved, shift == 1);

    const int b = g.buttonSize;
    const int s = ToolbarGeometry::Spacing;
    QCOMPARE(g.buttons[1], QPoint(left, 0));
    for (int j = 1; j <= 5; ++j)
        QCOMPARE(g.buttons[std::size_t(1 + j)], QPoint(left + j * (s + b), 0));
    QCOMPARE(g.combo, QPoint(left + 6 * (s + b) + 2, 10));
    // Seven buttons and the box's three-button width before RotLeft, plus the shift.
    QCOMPARE(g.buttons[ToolbarGeometry::FirstAfterCombo].x(), left + (9 + shift) * b + 8 * s);
    for (int i = ToolbarGeometry::FirstAfterCombo + 1; i < ToolbarGeometry::ButtonCount; ++i) {
        QCOMPARE(g.buttons[std::size_t(i)].x() - g.buttons[std::size_t(i - 1)].x(), b + s);
        QCOMPARE(g.buttons[std::size_t(i)].y(), 0);
    }
}

void TestToolbarGeometry::panelHeight_data()
{
    QTest::addColumn<int>("workArea");
    QTest::addColumn<int>("height");

    // Heights switch above 2000 and above 1000: 2001 gives 100, 2000 gives 60, and 1000 gives 42.
    QTest::newRow("2160") << 2160 << 100;
    QTest::newRow("2001") << 2001 << 100;
    QTest::newRow("2000") << 2000 << 60;
    QTest::newRow("1040") << 1040 << 60;
    QTest::newRow("1000") << 1000 << 42;
    QTest::newRow("768") << 768 << 42;
}

void TestToolbarGeometry::panelHeight()
{
    QFETCH(int, workArea);
    QTEST(toolbarPanelHeight(workArea), "height");
}

QTEST_GUILESS_MAIN(TestToolbarGeometry)
#include "tst_toolbargeometry.moc"

/*
 * Checks the launcher's layout functions against expected values for several work areas. The start
 * button height comes from the work-area height. It sets the bar size and start position, and is
 * then worked back out of the bar height the way a resize does. That recovered height must give
 * the button size, icon size and spacing. Docking left and then right must land on the right edge
 * again.
 */
#include "app/launcherlayout.h"

#include <QtTest>

class TestLauncherLayout : public QObject
{
    Q_OBJECT

private slots:
    void screens_data();
    void screens();
};

void TestLauncherLayout::screens_data()
{
    QTest::addColumn<QSize>("workArea");
    QTest::addColumn<QSize>("bar");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<QSize>("icon");
    QTest::addColumn<int>("spacing"); // distance from one button's top to the next

    // In these rows the start point is the work area minus the bar minus a margin: x = 1920 - 50 -
    // 2 = 1868, y = 1040 - 254 - 56 = 730.
    QTest::newRow("1920x1040") << QSize(1920, 1040) << QSize(50, 254) << QPoint(1868, 730)
                               << QSize(51, 30) << QSize(44, 26) << 32;
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(50, 254) << QPoint(1868, 770)
                               << QSize(51, 30) << QSize(44, 26) << 32;
    // The last height that still gets the small layout; one pixel more switches to the larger
    // sizes.
    QTest::newRow("exactly 2000 high") << QSize(3000, 2000) << QSize(50, 254) << QPoint(2948, 1690)
                                       << QSize(51, 30) << QSize(44, 26) << 32;
    // 60 x 1.4f lies just below 84.
    QTest::newRow("2001 high") << QSize(3840, 2001) << QSize(80, 494) << QPoint(3758, 1451)
                               << QSize(83, 60) << QSize(78, 56) << 62;
    QTest::newRow("3840x2160") << QSize(3840, 2160) << QSize(80, 494) << QPoint(3758, 1610)
                               << QSize(83, 60) << QSize(78, 56) << 62;
}

void TestLauncherLayout::screens()
{
    QFETCH(QSize, workArea);
    QFETCH(QSize, bar);
    QFETCH(QPoint, start);
    QFETCH(QSize, button);
    QFETCH(QSize, icon);
    QFETCH(int, spacing);

    const int initial = launcherInitialButtonHeight(workArea.height());
    QCOMPARE(launcherBarSize(initial), bar);
    QCOMPARE(launcherStartPosition(workArea, initial), start);

    // The bar's resize works the button height back out of the bar's height.
    const int buttonHeight = launcherButtonHeightForBar(bar.height(), 2);
    QCOMPARE(buttonHeight, initial);
    QCOMPARE(launcherButtonSize(buttonHeight), button);
    // The second argument is the height less 4, so the icon height is 26 for 30 and 56 for 60.
    QCOMPARE(launcherIconSize(buttonHeight, buttonHeight - 4), icon);
    // E.g. a 30-pixel button gives a spacing of 32 and a 60-pixel button gives 62.
    QCOMPARE(buttonHeight + 2, spacing);

    // Changing sides twice comes back to the right edge, 12 pixels lower.
    const QPoint left = launcherDockedPosition(workArea, buttonHeight, 0);
    QCOMPARE(left, QPoint(0, start.y() + 12));
    const QPoint right = launcherDockedPosition(workArea, buttonHeight,
                                                launcherRightDockX(workArea.width(), buttonHeight));
    QCOMPARE(right, start + QPoint(0, 12));
}

// No window is created, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestLauncherLayout)
#include "tst_launcherlayout.moc"

/*
 * Checks backgroundButtonStyle against a table of colours: each row gives a background colour and
 * the exact style sheet expected, whose text colour is each channel subtracted from 255.
 */
#include "settings/backgroundbuttonstyle.h"

#include <QtTest>

class TestBackgroundButtonStyle : public QObject
{
    Q_OBJECT

private slots:
    void style_data();
    void style();
};

void TestBackgroundButtonStyle::style_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("expected");
    // The presenter's three colours, and the extremes of the inverse.
    QTest::newRow("dark green") << QColor(9, 96, 57)
                                << "background-color:rgb(9, 96, 57);color:rgb(246, 159, 198)";
    QTest::newRow("black") << QColor(0, 0, 0)
                           << "background-color:rgb(0, 0, 0);color:rgb(255, 255, 255)";
    // 255 - 160 = 95 on every channel, so mid grey gets a dark grey text of rgb(95, 95, 95).
    QTest::newRow("grey") << QColor(160, 160, 160)
                          << "background-color:rgb(160, 160, 160);color:rgb(95, 95, 95)";
    QTest::newRow("white") << QColor(255, 255, 255)
                           << "background-color:rgb(255, 255, 255);color:rgb(0, 0, 0)";
}

void TestBackgroundButtonStyle::style()
{
    QFETCH(QColor, colour);
    // QTEST compares the result with the current row's "expected" column.
    QTEST(backgroundButtonStyle(colour), "expected");
}

QTEST_GUILESS_MAIN(TestBackgroundButtonStyle)
#include "tst_backgroundbuttonstyle.moc"

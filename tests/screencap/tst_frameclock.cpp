#include "screencap/frameclock.h"

#include <QtTest>

class TestFrameClock : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreTakenWhenTheFileShowsThem_data();
    void picturesAreTakenWhenTheFileShowsThem();
};

void TestFrameClock::picturesAreTakenWhenTheFileShowsThem_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("15") << 15;
    QTest::newRow("30") << 30;
    QTest::newRow("60") << 60;
}

// Over three hours, picture n is taken within a microsecond of n / rate
// seconds, where the file shows it, and no moment is given two pictures or
// none.
void TestFrameClock::picturesAreTakenWhenTheFileShowsThem()
{
    QFETCH(int, rate);
    const FrameClock clock(rate);
    const qint64 last = qint64(rate) * 3 * 3600;
    for (qint64 n = 0; n <= last; ++n) {
        const qint64 due = clock.dueUs(n);
        const double shown = double(n) * 1e6 / rate;
        if (due < shown || due >= shown + 1)
            QFAIL(qPrintable(QStringLiteral("picture %1 due at %2 us, shown at %3 us")
                                 .arg(n)
                                 .arg(due)
                                 .arg(shown, 0, 'f', 1)));
        if (clock.frameAt(due) != n || (due > 0 && clock.frameAt(due - 1) != n - 1))
            QFAIL(qPrintable(QStringLiteral("picture %1 not due at %2 us").arg(n).arg(due)));
    }
}

QTEST_APPLESS_MAIN(TestFrameClock)
#include "tst_frameclock.moc"

#include "platform/timestampedname.h"

#include <QtTest>

class TestTimestampedName : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

void TestTimestampedName::names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<QString>("expected"); // empty: refused

    QTest::newRow("photo") << QStringLiteral("/home/t/pics") << QStringLiteral("jpg") << true
                           << QStringLiteral("/home/t/pics/20190305080706.jpg");
    QTest::newRow("temporary picture, no separator")
        << QStringLiteral("/tmp/") << QStringLiteral("jpg") << false
        << QStringLiteral("/tmp/20190305080706.jpg");
    QTest::newRow("chinese folder") << QStringLiteral("/home/老师/图片") << QStringLiteral("pdf")
                                    << true << QStringLiteral("/home/老师/图片/20190305080706.pdf");
    // 4096 bytes with the terminating NUL is the most a path may have.
    const QString longest = QLatin1Char('/') + QString(4095 - 19 - 1, QLatin1Char('d'));
    QTest::newRow("longest allowed") << longest << QStringLiteral("jpg") << true
                                     << longest + QStringLiteral("/20190305080706.jpg");
    QTest::newRow("one byte too long")
        << longest + QLatin1Char('d') << QStringLiteral("jpg") << true << QString();
    // Each of these characters takes three bytes: the limit is in bytes.
    QTest::newRow("too long in bytes") << QLatin1Char('/') + QString(1400, QChar(0x56fe))
                                       << QStringLiteral("jpg") << true << QString();
    QTest::newRow("no folder") << QString() << QStringLiteral("jpg") << true << QString();
}

void TestTimestampedName::names()
{
    QFETCH(QString, folder);
    QFETCH(QString, extension);
    QFETCH(bool, separator);
    QFETCH(QString, expected);

    const QDateTime when(QDate(2019, 3, 5), QTime(8, 7, 6));
    const TimestampedName name = timestampedFileName(folder, extension, when, separator);
    QCOMPARE(name.path, expected);
    QCOMPARE(bool(name), !expected.isEmpty());
    QCOMPARE(name.error.isEmpty(), !expected.isEmpty());
}

QTEST_GUILESS_MAIN(TestTimestampedName)
#include "tst_timestampedname.moc"

/*
 * Tests three functions. timestampedFileName joins a folder, a yyyyMMddhhmmss stamp and an
 * extension into a path within the system's byte limit. claimFreeName claims a path by creating it
 * empty, stepping to _2, _3 and so on when the name is taken, and releaseClaimedName removes such
 * an empty claim. A TimestampedName carries either a path or an error, and tests as true only with
 * a path.
 */
#include "platform/timestampedname.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <memory>
#include <vector>

class TestTimestampedName : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void sameSecond_data();
    void sameSecond();
    void claimsDoNotRace();
    void claimFailures();
};

void TestTimestampedName::names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("extension");
    // When false, the folder is taken to end with its own '/', as "/tmp/" does.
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
    // The sum: 1 + 4075 d's + 19 for "/20190305080706.jpg" gives 4095 bytes, exactly the limit
    // once the NUL is counted.
    QTest::newRow("longest allowed") << longest << QStringLiteral("jpg") << true
                                     << longest + QStringLiteral("/20190305080706.jpg");
    // One more byte makes 4096 before the NUL, so no name is made. The next row's 1 + 1400 × 3 =
    // 4201 UTF-8 bytes is refused too, though it is only 1401 characters.
    QTest::newRow("one byte too long")
        << longest + QLatin1Char('d') << QStringLiteral("jpg") << true << QString();
    // Each of these characters takes three bytes: the limit is in bytes.
    QTest::newRow("too long in bytes") << QLatin1Char('/') + QString(1400, QChar(0x56fe))
                                       << QStringLiteral("jpg") << true << QString();
    // An empty folder is refused as well.
    QTest::newRow("no folder") << QString() << QStringLiteral("jpg") << true << QString();
}

void TestTimestampedName::names()
{
    QFETCH(QString, folder);
    QFETCH(QString, extension);
    QFETCH(bool, separator);
    QFETCH(QString, expected);

    // 2019-03-05 08:07:06 becomes the stamp 20190305080706.
    const QDateTime when(QDate(2019, 3, 5), QTime(8, 7, 6));
    const TimestampedName name = timestampedFileName(folder, extension, when, separator);
    QCOMPARE(name.path, expected);
    QCOMPARE(bool(name), !expected.isEmpty());
    // Exactly one of path and error is filled.
    QCOMPARE(name.error.isEmpty(), !expected.isEmpty());
}

void TestTimestampedName::sameSecond_data()
{
    QTest::addColumn<QStringList>("present"); // files already in the folder
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("claimed");

    QTest::newRow("free") << QStringList() << "20190305080706.jpg"
                          << "20190305080706.jpg";
    QTest::newRow("second of the second")
        << QStringList{"20190305080706.jpg"} << "20190305080706.jpg"
        << "20190305080706_2.jpg";
    QTest::newRow("third") << QStringList{"20190305080706.jpg", "20190305080706_2.jpg"}
                           << "20190305080706.jpg"
                           << "20190305080706_3.jpg";
    // The lowest free number is taken, so the gap at _2 is filled even though _3 exists.
    QTest::newRow("first gap") << QStringList{"20190305080706.jpg", "20190305080706_3.jpg"}
                               << "20190305080706.jpg"
                               << "20190305080706_2.jpg";
    // Only the same extension collides.
    QTest::newRow("other format of the same second")
        << QStringList{"20190305080706.png"} << "20190305080706.jpg"
        << "20190305080706.jpg";
    // A folder of that name counts as taken. The trailing '/' in the table tells sameSecond to
    // make a folder.
    QTest::newRow("a folder of that name")
        << QStringList{"20190305080706.pdf/"} << "20190305080706.pdf"
        << "20190305080706_2.pdf";
}

void TestTimestampedName::sameSecond()
{
    QFETCH(QStringList, present);
    QFETCH(QString, wanted);
    QFETCH(QString, claimed);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& name : present) {
        if (name.endsWith('/')) {
            QVERIFY(QDir(dir.path()).mkdir(name));
            continue;
        }
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Seven bytes, which the size check below uses to see these files were not overwritten.
        file.write("picture");
    }
    // claimFreeName gets the full wanted path, and the result is compared in the same folder.
    const TimestampedName name = claimFreeName(dir.filePath(wanted));
    QVERIFY2(name.error.isEmpty(), qPrintable(name.error));
    QCOMPARE(name.path, dir.filePath(claimed));
    // The claim is the file itself, empty until the writer replaces it.
    QCOMPARE(QFileInfo(name.path).size(), qint64(0));
    // What was there is untouched.
    for (const QString& file : present) {
        if (!file.endsWith('/'))
            QCOMPARE(QFileInfo(dir.filePath(file)).size(), qint64(7));
    }
    // Releasing the empty claim deletes it.
    releaseClaimedName(name.path);
    QVERIFY(!QFileInfo::exists(name.path));
}

void TestTimestampedName::claimsDoNotRace()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString wanted = dir.filePath("20190305080706.jpg");
    // 8 threads × 25 claims make 200 claims of one wanted name. None are released, so later claims
    // must step past all the earlier ones.
    constexpr int Writers = 8;
    constexpr int EachClaims = 25;
    QMutex mutex;
    QStringList claimed;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < Writers; ++i) {
        threads.emplace_back(QThread::create([&] {
            for (int k = 0; k < EachClaims; ++k) {
                const TimestampedName name = claimFreeName(wanted);
                // The mutex guards only the shared list; claimFreeName itself runs unlocked and
                // concurrently.
                QMutexLocker lock(&mutex);
                claimed << name.path;
            }
        }));
        threads.back()->start();
    }
    for (auto& thread : threads)
        thread->wait();
    QCOMPARE(claimed.size(), Writers * EachClaims);
    // As many distinct paths as claims means no two claims got the same name.
    QCOMPARE(QSet<QString>(claimed.begin(), claimed.end()).size(), Writers * EachClaims);
    // An empty path would mean a claim failed.
    QVERIFY(!claimed.contains(QString()));
}

void TestTimestampedName::claimFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder that is not there: the system's reason, nothing made.
    TimestampedName name = claimFreeName(dir.filePath("missing/20190305080706.jpg"));
    QVERIFY(name.path.isEmpty());
    QVERIFY(!name.error.isEmpty());

    // The longest name that fits is taken; its "_2" would not fit and is refused.
    const QString folder = dir.path() + '/' + QString(200, 'd');
    // The 200-byte folder keeps the full path far under 4096 bytes, so only the name's own length
    // matters.
    QVERIFY(QDir().mkpath(folder));
    // 251 + ".jpg" gives a 255-byte name; with "_2" added it would be 257.
    const QString wanted = folder + '/' + QString(255 - 4, 'n') + ".jpg";
    name = claimFreeName(wanted);
    QCOMPARE(name.path, wanted);
    name = claimFreeName(wanted);
    QVERIFY(name.path.isEmpty());
    // The refusal carries its reason as text in the error.
    QVERIFY(name.error.contains("太长"));

    // A file that holds a picture is never released.
    QFile file(dir.filePath("20190305080706.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("picture");
    file.close();
    // The 7 bytes written make this more than an empty claim.
    releaseClaimedName(file.fileName());
    QVERIFY(QFileInfo::exists(file.fileName()));
}

QTEST_GUILESS_MAIN(TestTimestampedName)
#include "tst_timestampedname.moc"

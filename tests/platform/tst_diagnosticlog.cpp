/*
 * Tests writeLogTo, WriteLog and diagnosticLogPath. Each write appends one line ending in CRLF:
 * the time as yyyy-MM-dd HH:mm:ss, three spaces, the printf-formatted message with each CR or LF
 * turned into a space, two spaces, then quelvovisual. Missing folders are created, and an unusable
 * path writes nothing without failing. WriteLog writes to diagnosticLogPath, which takes
 * DIVAZU_LOG_FILE when it is set and otherwise a file under XDG_STATE_HOME.
 */
#include "platform/diagnosticlog.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestDiagnosticLog : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat_data();
    void lineFormat();
    void appendsToEarlierLines();
    void unwritableLocationIsSilent_data();
    void unwritableLocationIsSilent();
    void locationFollowsEnvironment();
};

void TestDiagnosticLog::lineFormat_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plain message")
        << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9)) << QByteArray("程序初始化")
        << QByteArray("2024-03-05 07:08:09   程序初始化  quelvovisual\r\n");
    QTest::newRow("end of year") << QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58))
                                 << QByteArray("程序初始化")
                                 << QByteArray(
                                        "1999-12-31 23:59:58   程序初始化  quelvovisual\r\n");
    // Each \r and \n becomes one space. The \r\n pair gives two spaces, and the final \n adds one
    // before the usual two, three in all.
    QTest::newRow("several lines")
        << QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))
        << QByteArray("照片无法保存：\n/p/x.jpg\r\nNo space left on device\n")
        << QByteArray("2024-03-05 07:08:09   照片无法保存： /p/x.jpg  No space left on device "
                      "  quelvovisual\r\n");
}

void TestDiagnosticLog::lineFormat()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    // Neither sub nor folder exists yet, so writeLogTo must create them.
    const QString path = dir.filePath(QStringLiteral("sub/folder/divazudarozu.log"));
    // Passing the message through "%s" keeps its bytes from being read as a format.
    writeLogTo(path, time, "%s", message.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestDiagnosticLog::appendsToEarlierLines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("divazudarozu.log"));
    const QDateTime time(QDate(2024, 3, 5), QTime(7, 8, 9));
    writeLogTo(path, time, "摄像头个数为%d", 2);
    // %.02f gives two decimals, so 1.5 prints as 1.50.
    writeLogTo(path, time, "qvideoview current zoom = %.02f, angle = %.02f", 1.5, 90.0);
    // A long message is written whole.
    const QByteArray longText(5000, 'x');
    writeLogTo(path, time, "%s", longText.constData());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Each of the three lines ends in \n, so splitting leaves an empty fourth piece and a \r at
    // the end of each line.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QByteArray("2024-03-05 07:08:09   摄像头个数为2  quelvovisual\r"));
    QCOMPARE(lines[1], QByteArray("2024-03-05 07:08:09   qvideoview current zoom = 1.50, angle = "
                                  "90.00  quelvovisual\r"));
    QCOMPARE(lines[2], "2024-03-05 07:08:09   " + longText + "  quelvovisual\r");
    QCOMPARE(lines[3], QByteArray());
}

void TestDiagnosticLog::unwritableLocationIsSilent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder in place of the file") << QStringLiteral("folder");
    QTest::newRow("file in place of the folder") << QStringLiteral("file");
    // The empty row leaves the path empty, since neither branch below sets it.
    QTest::newRow("empty path") << QStringLiteral("empty");
}

void TestDiagnosticLog::unwritableLocationIsSilent()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path;
    if (kind == QLatin1String("folder")) {
        path = dir.filePath(QStringLiteral("log"));
        // A folder already holds the log's name.
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("file")) {
        QFile blocker(dir.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A regular file stands where the log's folder must be.
        path = dir.filePath(QStringLiteral("blocker/divazudarozu.log"));
    }
    // The call must simply return, and the check after it shows that no regular file appeared.
    writeLogTo(path, QDateTime::currentDateTime(), "resizeEvent");
    QVERIFY(!QFileInfo(path).isFile());
}

void TestDiagnosticLog::locationFollowsEnvironment()
{
    QTemporaryDir dir;
    // Saved first so the environment can be put back at the end.
    const QByteArray savedLog = qgetenv("DIVAZU_LOG_FILE");
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");

    // Without DIVAZU_LOG_FILE, the path is derived from XDG_STATE_HOME.
    qunsetenv("DIVAZU_LOG_FILE");
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    QCOMPARE(diagnosticLogPath(),
             dir.path() + QStringLiteral("/DivazuDarozuizer/divazudarozu.log"));
    // Starting from an empty state folder, WriteLog must create the DivazuDarozuizer folder before
    // the file exists.
    WriteLog("%s", "default location");
    QVERIFY(QFileInfo(diagnosticLogPath()).isFile());

    const QString named = dir.filePath(QStringLiteral("named.log"));
    qputenv("DIVAZU_LOG_FILE", QFile::encodeName(named));
    QCOMPARE(diagnosticLogPath(), named);
    WriteLog("~DivazuDarozuizer()");
    QFile file(named);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the end is compared, since the line starts with the current time.
    QVERIFY(file.readAll().endsWith("   ~DivazuDarozuizer()  quelvovisual\r\n"));

    qputenv("DIVAZU_LOG_FILE", savedLog);
    qputenv("XDG_STATE_HOME", savedState);
    // qputenv with an empty value leaves the variable defined but empty, so an unset or empty
    // XDG_STATE_HOME is removed instead.
    if (savedState.isEmpty())
        qunsetenv("XDG_STATE_HOME");
}

QTEST_GUILESS_MAIN(TestDiagnosticLog)
#include "tst_diagnosticlog.moc"

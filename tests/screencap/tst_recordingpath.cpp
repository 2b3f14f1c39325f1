/*
 * Tests createRecordingPath. With a file already holding the name built from a fixed time, two
 * calls must create new empty files with the suffixes _2 and _3 and must not touch the existing
 * file. For an unset folder, a missing one, a plain file or a path that is too deep, it must fail
 * with an error that starts as expected and leave no .mp4 behind.
 */
#include "screencap/recordingpath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestRecordingPath : public QObject
{
    Q_OBJECT

private slots:
    void namedByTheTimeNeverOverwriting();
    void refusesWhatItCannotUse_data();
    void refusesWhatItCannotUse();
};

void TestRecordingPath::namedByTheTimeNeverOverwriting()
{
    QTemporaryDir dir;
    const QDateTime when(QDate(2026, 12, 13), QTime(10, 25, 30));
    // Someone else's file of the first name stays as it is.
    QFile taken(dir.filePath(QStringLiteral("20261213102530.mp4")));
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.write("keep");
    taken.close();
    const QStringList expected{QStringLiteral("20261213102530_2.mp4"),
                               QStringLiteral("20261213102530_3.mp4")};
    for (const QString& name : expected) {
        // Each call creates its file (size 0 is checked below), so the next call finds that name
        // taken and moves to the next suffix.
        const RecordingPath path = createRecordingPath(dir.path(), when);
        QVERIFY2(path, qPrintable(path.error));
        QCOMPARE(path.path, dir.filePath(name));
        QCOMPARE(QFileInfo(path.path).size(), 0);
    }
    QVERIFY(taken.open(QIODevice::ReadOnly));
    QCOMPARE(taken.readAll(), QByteArray("keep"));
}

void TestRecordingPath::refusesWhatItCannotUse_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");
    QTest::newRow("no folder set") << QString() << QStringLiteral("录像文件夹不存在");
    QTest::newRow("missing") << QStringLiteral("gone/away") << QStringLiteral("录像文件夹不存在");
    QTest::newRow("a file") << QStringLiteral("file") << QStringLiteral("录像文件夹不能写入");
    QTest::newRow("path too long") << QStringLiteral("long") << QStringLiteral("文件路径太长");
}

void TestRecordingPath::refusesWhatItCannotUse()
{
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    QString path = folder.isEmpty() ? QString() : dir.filePath(folder);
    if (folder == QLatin1String("long")) {
        // Nested folders, each allowed, together longer than a path may be.
        const QString part(200, QLatin1Char('d'));
        // Adds 201 bytes per step until the encoded path passes 4100 bytes, beyond Linux's usual
        // 4096-byte path limit, while each name stays at 200, under the 255-byte name limit.
        while (QFile::encodeName(path).size() < 4100)
            path += QLatin1Char('/') + part;
        // mkpath may fail on such depth; the check then passes only if the folder really is
        // absent, and the test is skipped.
        QVERIFY(QDir().mkpath(path) || !QDir(path).exists());
        if (!QDir(path).exists())
            QSKIP("the file system refuses folders this deep");
    }
    const RecordingPath result = createRecordingPath(path);
    QVERIFY(!result);
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestRecordingPath)
#include "tst_recordingpath.moc"

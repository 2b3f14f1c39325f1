#include "platform/privateprofile.h"
#include "tests/common/filesizelimit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// conf.ini as a teacher's machine may hold it: a pipe someone left in its
// place, a file grown past any sense, bytes that are not text, a file the
// program may not read. Reads fall back to the default at once; writes never
// replace what could not be read.
class TestConfIniFaults : public QObject
{
    Q_OBJECT

private slots:
    void lookupReservesWhatTheFileIs();
    void brokenFile_data();
    void brokenFile();
    void fullDiskKeepsTheOldFile();
};

void TestConfIniFaults::brokenFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expected"); // what Settings/Language reads as
    QTest::addColumn<bool>("writable");

    QTest::newRow("pipe in its place") << QStringLiteral("fifo") << QByteArray("dflt") << false;
    QTest::newRow("past the size limit") << QStringLiteral("huge") << QByteArray("dflt") << false;
    QTest::newRow("binary garbage before the section")
        << QStringLiteral("garbage") << QByteArray("zh") << true;
    QTest::newRow("no read permission") << QStringLiteral("private") << QByteArray("dflt") << false;
}

void TestConfIniFaults::brokenFile()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, expected);
    QFETCH(bool, writable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    const QByteArray native = QFile::encodeName(path);
    QFile file(path);
    if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("huge")) {
            file.write("[Settings]\nLanguage=zh\n");
            QVERIFY(file.resize(PrivateProfile::kMaxFileSize + 1));
        } else if (kind == QLatin1String("garbage")) {
            QByteArray noise;
            for (int i = 0; i < 4096; ++i)
                noise += char((i * 7919) % 251);
            file.write(noise + "\n[Settings]\r\nLanguage=zh\r\n");
        } else {
            file.write("[Settings]\nLanguage=zh\n");
        }
        file.close();
    }
    if (kind == QLatin1String("private")) {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    }
    const qint64 sizeBefore = QFileInfo(path).size();

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(PrivateProfile::readString(path, "Settings", "Language", "dflt", 260), expected);
    QCOMPARE(PrivateProfile::writeString(path, "Settings", "Theme", "blue"), writable);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    if (writable) {
        QCOMPARE(PrivateProfile::lookup(path, "settings", "theme").text, QByteArray("blue"));
        QCOMPARE(PrivateProfile::lookup(path, "Settings", "Language").text, QByteArray("zh"));
    } else {
        QCOMPARE(QFileInfo(path).size(), sizeBefore);
    }
}

namespace {

qint64 peakVirtualKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmPeak:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// Settings are read again on every use, never cached; a read must cost what
// the file is, not what the largest file allowed could be. Runs first, while
// nothing else has raised the process's peak.
void TestConfIniFaults::lookupReservesWhatTheFileIs()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nLanguage=zh\n");
    file.close();

    const qint64 before = peakVirtualKib();
    if (before < 0)
        QSKIP("no /proc/self/status");
    QCOMPARE(PrivateProfile::lookup(path, "Settings", "Language").text, QByteArray("zh"));
    QCOMPARE(PrivateProfile::readString(path, "Settings", "Language", "", 260), QByteArray("zh"));
    const qint64 grown = peakVirtualKib() - before;
    QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(grown)));
}

// A rewrite that does not fit on the disk must leave the old file whole and
// say so, never a cut conf.ini reported as written.
void TestConfIniFaults::fullDiskKeepsTheOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    const QByteArray old = "[Settings]\nLanguage=zh\n";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();

    bool written = true;
    {
        const FileSizeLimit limit(rlim_t(old.size() + 8));
        if (!limit.ok())
            QSKIP("the file size limit cannot be lowered here");
        written = PrivateProfile::writeString(path, "Settings", "PhotoPath", QByteArray(200, 'p'));
    }
    QVERIFY(!written);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("conf.ini")});
}

QTEST_GUILESS_MAIN(TestConfIniFaults)
#include "tst_confinifaults.moc"

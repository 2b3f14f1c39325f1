/*
 * Checks ProgramConf's two-file lookup. readString takes a key from the user's conf.ini under
 * XDG_CONFIG_HOME when it is present there, and otherwise from the shared file at sharedPath;
 * writeString changes only the user's file. initTestCase must run first so the user path lands in
 * the temporary home. The shared file lives outside that home, so it is removed before each test
 * and at the end.
 */
#include "platform/privateprofile.h"
#include "platform/programconf.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The program's conf.ini: the user's file first, then the administrator's
// beside the program, which is never written.
class TestProgramConf : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void readsUserFirst_data();
    void readsUserFirst();
    void writesOnlyTheUsersFile();

private:
    QTemporaryDir m_home;
};

void TestProgramConf::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Set before any ProgramConf call, since userPath is built from this variable.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
    QVERIFY(ProgramConf::userPath().startsWith(m_home.path()));
    QCOMPARE(ProgramConf::userPath(),
             m_home.filePath(QStringLiteral("config/DivazuDarozuizer/conf.ini")));
}

void TestProgramConf::init()
{
    // Both files are removed before every row, so each row sees only what it writes itself.
    QFile::remove(ProgramConf::userPath());
    QFile::remove(ProgramConf::sharedPath());
}

void TestProgramConf::cleanupTestCase()
{
    // The shared file is not inside the temporary home and would otherwise outlast the test.
    QFile::remove(ProgramConf::sharedPath());
}

void TestProgramConf::readsUserFirst_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray("dflt");
    QTest::newRow("shared only") << QByteArray() << QByteArray("90") << QByteArray("90");
    QTest::newRow("user only") << QByteArray("180") << QByteArray() << QByteArray("180");
    QTest::newRow("user wins") << QByteArray("180") << QByteArray("90") << QByteArray("180");
    // The user's file holds "", which reads back empty and still beats 90: being present decides,
    // not being non-empty.
    QTest::newRow("user's empty value wins")
        << QByteArray("\"\"") << QByteArray("90") << QByteArray();
}

void TestProgramConf::readsUserFirst()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, shared);
    QFETCH(QByteArray, expected);
    // A null column means that file is not written at all.
    if (!user.isNull())
        QVERIFY(ProgramConf::writeString("Rotate", "value", user));
    if (!shared.isNull())
        QVERIFY(PrivateProfile::writeString(ProgramConf::sharedPath(), "Rotate", "value", shared));
    // In the "neither" row the default is cut like any value, so with a buffer of 2 the next check
    // expects "d".
    QCOMPARE(ProgramConf::readString("Rotate", "value", "dflt", 100), expected);
    // Cut to the buffer as every private-profile read is.
    QCOMPARE(ProgramConf::readString("Rotate", "value", "dflt", 2), expected.left(1));
}

void TestProgramConf::writesOnlyTheUsersFile()
{
    QVERIFY(PrivateProfile::writeString(ProgramConf::sharedPath(), "quelvo", "bkclr", "1"));
    const QByteArray before = [] {
        QFile f(ProgramConf::sharedPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Removing the whole config folder forces writeString to recreate it before writing.
    QVERIFY(QDir(m_home.filePath(QStringLiteral("config"))).removeRecursively());
    QVERIFY(ProgramConf::writeString("quelvo", "bkclr", "2"));
    QCOMPARE(PrivateProfile::lookup(ProgramConf::userPath(), "quelvo", "bkclr").text,
             QByteArray("2"));
    QFile f(ProgramConf::sharedPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The byte-for-byte comparison shows the user write left the shared file untouched.
    QCOMPARE(f.readAll(), before);
    QCOMPARE(ProgramConf::readString("quelvo", "bkclr", QByteArray(), 20), QByteArray("2"));
}

QTEST_GUILESS_MAIN(TestProgramConf)
#include "tst_programconf.moc"

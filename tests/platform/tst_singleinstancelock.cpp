/*
 * Tests SingleInstanceLock and the runtimeDirectory that holds it. The lock reports Acquired,
 * HeldElsewhere or Unavailable, and ends with its holder's scope or process. This is checked
 * within one process and across a fork, with pipes to order the steps. runtimeDirectory must end
 * up as a private 0700 folder under XDG_RUNTIME_DIR and refuses a file or link in its place, which
 * leaves the lock Unavailable.
 */
#include "platform/runtimedirectory.h"
#include "platform/singleinstancelock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSingleInstanceLock : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void oneHolderAtATime();
    void otherProcessIsRefusedUntilHolderEnds();
    void runtimeFolder_data();
    void runtimeFolder();

private:
    QTemporaryDir m_dir;
};

void TestSingleInstanceLock::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every lock in this test then lives under this temporary folder.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

void TestSingleInstanceLock::oneHolderAtATime()
{
    {
        SingleInstanceLock first;
        QCOMPARE(first.state(), SingleInstanceLock::State::Acquired);
        // flock locks belong to the open file, so a second open in the same
        // process is refused too.
        SingleInstanceLock second;
        QCOMPARE(second.state(), SingleInstanceLock::State::HeldElsewhere);
    }
    // The scope above destroyed both locks, so the lock is free again.
    SingleInstanceLock again;
    QCOMPARE(again.state(), SingleInstanceLock::State::Acquired);
}

void TestSingleInstanceLock::otherProcessIsRefusedUntilHolderEnds()
{
    int toChild[2];
    int fromChild[2];
    // Two pipes: the child reports through fromChild and blocks reading toChild, which is never
    // written, until it is killed.
    QCOMPARE(::pipe(toChild), 0);
    QCOMPARE(::pipe(fromChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child takes the lock, reports, and waits to be told to die.
        SingleInstanceLock lock;
        // The (void)! pair below discards write's result, which may carry a must-use warning.
        const char state = lock.state() == SingleInstanceLock::State::Acquired ? 'A' : 'X';
        (void)!::write(fromChild[1], &state, 1);
        char go;
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);
    }
    char state = 0;
    // This blocking read guarantees the child holds the lock before the parent tries it.
    QCOMPARE(::read(fromChild[0], &state, 1), ssize_t(1));
    QCOMPARE(state, 'A');
    {
        SingleInstanceLock mine;
        QCOMPARE(mine.state(), SingleInstanceLock::State::HeldElsewhere);
    }
    // However the holder ends, the lock goes with it.
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // After waitpid the child has ended and its lock file is closed, so this lock is free. SIGKILL
    // gave the child no chance to run destructors.
    SingleInstanceLock after;
    QCOMPARE(after.state(), SingleInstanceLock::State::Acquired);
    // All four ends are closed in the parent; the child's copies ended with it.
    for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
        ::close(fd);
}

void TestSingleInstanceLock::runtimeFolder_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("usable");
    QTest::newRow("created private") << QStringLiteral("none") << true;
    QTest::newRow("too open, made private") << QStringLiteral("open") << true;
    QTest::newRow("a file in its place") << QStringLiteral("file") << false;
    QTest::newRow("a link in its place") << QStringLiteral("link") << false;
}

void TestSingleInstanceLock::runtimeFolder()
{
    QFETCH(QString, setup);
    QFETCH(bool, usable);
    QTemporaryDir home;
    // Each row gets its own fresh runtime folder, so one row's setup cannot leak into the next.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    const QString folder = home.filePath(QStringLiteral("divazudarozuizer"));
    if (setup == QLatin1String("open")) {
        // Made first and then widened to 0777, so runtimeDirectory must narrow it.
        QVERIFY(QDir().mkdir(folder));
        ::chmod(QFile::encodeName(folder).constData(), 0777);
    } else if (setup == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("link")) {
        // The link points to a real, valid folder and is still refused.
        QVERIFY(QFile::link(m_dir.path(), folder));
    }

    QString error;
    const std::optional<QString> dir = runtimeDirectory(&error);
    QCOMPARE(bool(dir), usable);
    if (usable) {
        QCOMPARE(*dir, folder);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        // Only permission bits are compared, and they must be 0700 whether the folder was created
        // or was 0777.
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    } else {
        QVERIFY(!error.isEmpty());
        SingleInstanceLock lock;
        // Without a usable folder the lock cannot be tried at all.
        QCOMPARE(lock.state(), SingleInstanceLock::State::Unavailable);
    }
    // Restores the test-wide folder for the tests that follow.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

QTEST_GUILESS_MAIN(TestSingleInstanceLock)
#include "tst_singleinstancelock.moc"

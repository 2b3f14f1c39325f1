/*
 * Checks that a runtime folder owned by another user is refused both by the library calls and by
 * the whole running program. initTestCase builds that folder inside a temporary directory, puts a
 * listening local server named DrawTool in it, hands the folder to another uid and points
 * XDG_RUNTIME_DIR at the parent; both tests depend on that state. The first test calls the library
 * in this process, and the second starts the built executable with the same environment and reads
 * its log. Both check that the impostor server never receives a connection.
 */
#include "platform/runtimedirectory.h"
#include "platform/singleinstancelock.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessageserver.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

// Whoever owns the runtime folder could fake this program's windows or feed
// it commands, so a folder of another user is never used: not to listen, not
// to send, not for the single-instance lock.
class TestForeignRuntimeFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void libraryRefusesTheFolder();
    void programRunsAndLogsTheRefusal();

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QLocalServer m_impostor;
};

void TestForeignRuntimeFolder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // This is the path where the tests check for sockets the program might create.
    m_folder = m_dir.filePath(QStringLiteral("divazudarozuizer"));
    QVERIFY(QDir().mkdir(m_folder));
    // The other user's drawing program, or someone pretending to be it.
    QVERIFY(m_impostor.listen(m_folder + QStringLiteral("/DrawTool")));
    const QByteArray native = QFile::encodeName(m_folder);
    // Changing a file's owner to another uid needs privilege, so without it the test cannot build
    // its setup.
    if (::chown(native.constData(), 65534, 65534) != 0)
        QSKIP("a folder of another user can only be made by root");
    ::chmod(native.constData(), 0700);
    // This is set last and in this process's own environment, so the library calls in
    // libraryRefusesTheFolder read it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
}

void TestForeignRuntimeFolder::cleanupTestCase()
{
    m_impostor.close();
    ::chown(QFile::encodeName(m_folder).constData(), ::getuid(), ::getgid());
}

void TestForeignRuntimeFolder::libraryRefusesTheFolder()
{
    QString error;
    QVERIFY(!runtimeDirectory(&error));
    QVERIFY2(error.contains(QLatin1String("another user")), qPrintable(error));

    WindowMessageServer server;
    QVERIFY(!server.listen(QStringLiteral("Presenter")));
    QVERIFY(server.errorString().contains(QLatin1String("another user")));
    // The refusal must come before any socket file is created in the folder.
    QVERIFY(!QFile::exists(m_folder + QStringLiteral("/Presenter")));

    QCOMPARE(sendWindowMessage(QStringLiteral("DrawTool"), "ClearSrn", 1000), SendResult::NotFound);
    QVERIFY(!windowExists(QStringLiteral("DrawTool")));
    // The short wait lets any connection attempt reach the impostor before the check.
    QTest::qWait(100);
    QVERIFY(!m_impostor.hasPendingConnections());

    SingleInstanceLock lock;
    QCOMPARE(lock.state(), SingleInstanceLock::State::Unavailable);
}

void TestForeignRuntimeFolder::programRunsAndLogsTheRefusal()
{
    const QString log = m_dir.filePath(QStringLiteral("program.log"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    env.insert(QStringLiteral("DIVAZU_LOG_FILE"), log);
    env.insert(QStringLiteral("HOME"), m_dir.path());
    // The program gets no platform override inherited from the test run.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DIVAZU_VIRTUAL_CAMERAS"), QStringLiteral("main"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(DIVAZU_BUILD_DIR "/divazudarozuizer"));
    QVERIFY2(program.waitForStarted(5000), qPrintable(program.errorString()));

    auto logText = [&] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A teacher still gets a presenter; the refusal is written down.
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains("belongs to another user"), 15000);
    // The extra second gives the program time to crash or connect after logging, before it is
    // checked.
    QTest::qWait(1000);
    QCOMPARE(program.state(), QProcess::Running);
    QVERIFY(!m_impostor.hasPendingConnections());
    // Only the impostor's socket may be in the folder; the program created nothing there.
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("DrawTool")});
    // The program does not end by itself, so it is killed.
    program.kill();
    program.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestForeignRuntimeFolder)
#include "tst_foreignruntimefolderwholeprogram.moc"

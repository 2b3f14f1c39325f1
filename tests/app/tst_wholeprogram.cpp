// Drives the real program under an X server: start-up, single instance,
// placement of the bar, orderly exit on a window message.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both paths are joined at compile time from the build directory macro, so that macro must expand
// to a string literal.
const QString kProgram = QStringLiteral(DIVAZU_BUILD_DIR "/divazudarozuizer");
const QString kSend = QStringLiteral(DIVAZU_BUILD_DIR "/divazu-send");

// A missing or unreadable file gives an empty array, so a log not yet written just fails the
// contains() checks and the QTRY loops keep polling.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// xwininfo's report on the window with that name, or on the root window.
QMap<QString, int> windowInfo(const QString& name)
{
    // Runs xwininfo synchronously for up to five seconds; a timeout or a non-zero exit, as when no
    // window has that name, yields an empty map, which waitForBar() takes as not there yet.
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), name.isEmpty()
                                                   ? QStringList{QStringLiteral("-root")}
                                                   : QStringList{QStringLiteral("-name"), name});
    if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
        return {};
    QMap<QString, int> info;
    // Keeps only lines of the form label, colon, integer: "  Width: 50" gives the key "Width" with
    // 50, and lines whose value is not a plain integer are skipped. The pattern is static, so it
    // is compiled once.
    static const QRegularExpression line(QStringLiteral(R"(^\s*([^:]+):\s+(-?\d+)\s*$)"));
    for (const QString& text :
         QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            info.insert(match.captured(1), match.captured(2).toInt());
    }
    return info;
}

} // namespace

// Each test starts the copied program in a sandbox of temporary folders, waits until its bar
// answers, and ends it with an "Exit" message sent through divazu-send; m_program holds the
// running instance so cleanup() can kill it after a failed check.
class TestWholeProgram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void startPlaceAndExit();
    void startsAgainAfterExit();

private:
    std::unique_ptr<QProcess> start();
    int send(const QString& title, const QString& text);
    void waitForBar();
    void exitInOrder(QProcess& program);

    // Lives for the whole test case; every path in m_env and m_log points inside it.
    QTemporaryDir m_dir;
    QString m_binary;
    QString m_log;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_program;
};

void TestWholeProgram::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
    QVERIFY2(QFileInfo(kProgram).isExecutable(), qPrintable(kProgram));

    // A copy of the program, so its own conf.ini lands here and not in the
    // build or source tree.
    QDir root(m_dir.path());
    for (const char* sub : {"bin", "home", "run", "state"})
        QVERIFY(root.mkpath(QLatin1String(sub)));
    // The folder used as XDG_RUNTIME_DIR gets owner-only rights, which Qt expects for that folder.
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_binary = root.filePath(QStringLiteral("bin/divazudarozuizer"));
    QVERIFY(QFile::copy(kProgram, m_binary));
    m_log = root.filePath(QStringLiteral("divazudarozu.log"));

    // The sandbox folders replace the home and XDG locations, so configuration, state and runtime
    // files the program writes land under m_dir.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("home/.config")));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local")));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
    m_env.insert(QStringLiteral("DIVAZU_LOG_FILE"), m_log);
    m_env.insert(QStringLiteral("DIVAZU_VIRTUAL_CAMERAS"), QStringLiteral("main,sub"));
    // With these removed the program uses DISPLAY, the X server that xwininfo and xdotool query.
    m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
}

void TestWholeProgram::cleanup()
{
    // Runs after each test; a program left running by a failed check is killed, so the next test's
    // start does not meet the old instance.
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
}

std::unique_ptr<QProcess> TestWholeProgram::start()
{
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(m_env);
    program->setWorkingDirectory(m_dir.path());
    // Forwarded channels put the program's own output into the test log; callers wait for start-up
    // themselves.
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(m_binary, {});
    return program;
}

int TestWholeProgram::send(const QString& title, const QString& text)
{
    QProcess sender;
    sender.setProcessEnvironment(m_env);
    sender.start(kSend, {title, text});
    // -1 means the sender did not finish within ten seconds; otherwise its exit code is returned,
    // 0 when delivered and 1 when no window listens under the title, as exitInOrder() checks.
    if (!sender.waitForFinished(10000))
        return -1;
    return sender.exitCode();
}

void TestWholeProgram::waitForBar()
{
    // Three stages in order: the log line written at the end of set-up, a window named
    // RuvadaRuvuv, and a "Hello" message accepted; QTRY retries each until its timeout.
    QTRY_VERIFY_WITH_TIMEOUT(readAll(m_log).contains("初始化设置完成"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!windowInfo(QStringLiteral("RuvadaRuvuv")).isEmpty(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(send(QStringLiteral("RuvadaRuvuv"), QStringLiteral("Hello")), 0,
                              10000);
}

void TestWholeProgram::exitInOrder(QProcess& program)
{
    // The clock starts before the send, so the three-second limit covers delivery and the whole
    // shutdown.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(send(QStringLiteral("RuvadaRuvuv"), QStringLiteral("Exit")), 0);
    QVERIFY(program.waitForFinished(5000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    // Nobody listens under the title any more.
    QCOMPARE(send(QStringLiteral("RuvadaRuvuv"), QStringLiteral("Exit")), 1);
}

void TestWholeProgram::startPlaceAndExit()
{
    // Removing the log first makes the counts and the order checked below refer to this run only.
    QFile::remove(m_log);
    m_program = start();
    QVERIFY(m_program->waitForStarted(10000));
    waitForBar();

    const QMap<QString, int> screen = windowInfo(QString());
    // The bar geometry expected below holds only for this screen size, so the X server must run at
    // 1920x1080.
    QCOMPARE(screen.value(QStringLiteral("Width")), 1920);
    QCOMPARE(screen.value(QStringLiteral("Height")), 1080);
    // Without a panel the work area is the whole screen.
    const QMap<QString, int> bar = windowInfo(QStringLiteral("RuvadaRuvuv"));
    QCOMPARE(bar.value(QStringLiteral("Absolute upper-left X")), 1868);
    QCOMPARE(bar.value(QStringLiteral("Absolute upper-left Y")), 770);
    QCOMPARE(bar.value(QStringLiteral("Width")), 50);
    QCOMPARE(bar.value(QStringLiteral("Height")), 254);

    // A second copy ends at once, silently, and the first keeps running.
    QElapsedTimer clock;
    clock.start();
    // Same environment and sandbox as the first instance, so the two meet each other.
    std::unique_ptr<QProcess> second = start();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(m_program->state(), QProcess::Running);
    // The start-up line appears once, so the second copy wrote nothing to the log.
    QCOMPARE(readAll(m_log).count("程序初始化"), qsizetype(1));

    // The hot key shows the ownership notice; an exit request still ends the
    // program in order while the notice is open.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("key"), QStringLiteral("ctrl+shift+q")});
    QTRY_VERIFY_WITH_TIMEOUT(!windowInfo(QStringLiteral("提示")).isEmpty(), 5000);

    exitInOrder(*m_program);
    const QByteArray log = readAll(m_log);
    // Each search starts one past the previous hit, so the lines must appear in this order, and
    // the exit line must occur once before and once after the destructor line.
    qsizetype at = 0;
    for (const char* line : {"程序初始化", "resizeEvent", "初始化设置完成", "OnExit 程序退出",
                             "~DivazuDarozuizer()", "OnExit 程序退出"}) {
        const qsizetype found = log.indexOf(line, at);
        QVERIFY2(found >= at, line);
        at = found + 1;
    }
    // The log ends with this entry and a CRLF line end, so nothing was written after it.
    QVERIFY(log.endsWith("  quelvovisual\r\n"));
    // The orderly exit let the presenter save its background colour, in the
    // user's own configuration: the program's folder may be read-only.
    const QString conf = m_dir.filePath(QStringLiteral("home/.config/DivazuDarozuizer/conf.ini"));
    QVERIFY2(readAll(conf).contains("bkclr="), readAll(conf).constData());
    // The copied program's own folder holds no conf.ini.
    QVERIFY(!QFileInfo::exists(QFileInfo(m_binary).absolutePath() + QStringLiteral("/conf.ini")));
}

// QtTest runs this after startPlaceAndExit() in the same sandbox, so a fresh start after an
// orderly exit must again reach the bar and exit, with the first run's conf.ini already present.
void TestWholeProgram::startsAgainAfterExit()
{
    QFile::remove(m_log);
    m_program = start();
    QVERIFY(m_program->waitForStarted(10000));
    waitForBar();
    exitInOrder(*m_program);
}

QTEST_GUILESS_MAIN(TestWholeProgram)
#include "tst_wholeprogram.moc"

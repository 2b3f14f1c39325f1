/*
 * Checks how recognized text is read back, where the recognition engine is looked up, and how
 * recognizeText runs an engine and waits for it. Each engine is a small shell script written by
 * writeEngine. The script receives the engine's arguments and writes its output to "$4.txt", the
 * result base plus ".txt". Test functions share one temporary directory and one result base, so
 * initTestCase must run first. Together they cover argument passing, removal of an old result,
 * quick return on an empty page or on a start failure, stopping an engine that hangs, and key
 * events during the wait.
 */
#include "capture/textrecognition.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// A stand-in for the engine: a shell script that gets the engine's arguments.
QString writeEngine(const QString& path, const QByteArray& body)
{
    // Creates any missing parent directories, so engines can sit in new nested folders such as
    // "engine dir".
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The shebang line lets the process start the file directly through /bin/sh.
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    // Without the added owner execute bits the file could not be started as a program.
    file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    return path;
}

// Counts the keys it is given.
class KeyCounter : public QObject
{
public:
    // Counts KeyPress events delivered to this object; eventsRunWhileWaiting expects 0 during the
    // wait and 1 after it.
    int keys = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++keys;
        // Counting does not consume the event; every event still reaches the base handler.
        return QObject::event(e);
    }
};

// Returns an empty array when the file cannot be opened, so a missing marker fails the check on an
// empty pid.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestTextRecognition : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this once before any test function, so m_base is set before the tests that use
    // it.
    void initTestCase();
    void resultText_data();
    void resultText();
    void engineLookup_data();
    void engineLookup();
    void argumentsKeepBlanks();
    void staleResultIsDeletedFirst();
    void emptyPageEndsWithTheEngine();
    void engineThatCannotStart_data();
    void engineThatCannotStart();
    void hungEngineIsStopped();
    void eventsRunWhileWaiting();

private:
    // One directory shared by all tests; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Result path without extension; engines append ".txt" to it.
    QString m_base;
};

void TestTextRecognition::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The blanks in the folder name check that paths with spaces reach the engine as single
    // arguments.
    m_base = m_dir.filePath("tmp with blanks/result");
    QVERIFY(QDir().mkpath(QFileInfo(m_base).path()));
}

void TestTextRecognition::resultText_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("utf-8") << QByteArray("课堂笔记\nLesson\n") << QString("课堂笔记\nLesson\n");
    // Eleven bytes: six bytes of text, a zero, then four more; only the six bytes before the zero
    // become text.
    QTest::newRow("cut at zero") << QByteArray("作业\0garbage", 11) << QString("作业");
    // A zero at byte 0 gives empty text even though bytes follow it.
    QTest::newRow("zero first") << QByteArray("\0text", 5) << QString();
}

void TestTextRecognition::resultText()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QCOMPARE(recognitionText(file), text);
}

void TestTextRecognition::engineLookup_data()
{
    QTest::addColumn<bool>("bundled");
    QTest::addColumn<bool>("bundledExecutable");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<QString>("expected"); // "bundled", "path" or ""
    // A bundled engine with execute permission wins over PATH, one without it falls through to
    // PATH, and when neither exists the result is an empty string.
    QTest::newRow("bundled first") << true << true << true << "bundled";
    QTest::newRow("bundled only") << true << true << false << "bundled";
    QTest::newRow("bundled not executable") << true << false << true << "path";
    QTest::newRow("path only") << false << false << true << "path";
    QTest::newRow("none") << false << false << false << "";
}

void TestTextRecognition::engineLookup()
{
    QFETCH(bool, bundled);
    QFETCH(bool, bundledExecutable);
    QFETCH(bool, onPath);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    // The program folder is passed with a trailing slash because the bundled path below is built
    // by plain concatenation.
    const QString program = dir.filePath("program") + "/";
    const QString bin = dir.filePath("bin");
    QDir().mkpath(program);
    QDir().mkpath(bin);
    const QString bundledPath = program + "ocrbin/tesseract";
    if (bundled) {
        QVERIFY(!writeEngine(bundledPath, "exit 0").isEmpty());
        // Leaves only owner read and write, removing the execute bits writeEngine set.
        if (!bundledExecutable)
            QFile::setPermissions(bundledPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString pathEngine = bin + "/tesseract";
    if (onPath)
        QVERIFY(!writeEngine(pathEngine, "exit 0").isEmpty());

    // PATH is reduced to the test's bin folder so no engine installed on the machine can be found;
    // it is restored before the comparison can fail.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toLocal8Bit());
    const QString found = findRecognitionEngine(program);
    qputenv("PATH", oldPath);

    // A bundled hit is expected as an absolute path; a PATH hit is expected exactly as written.
    const QString want = expected == "bundled" ? QFileInfo(bundledPath).absoluteFilePath()
                         : expected == "path"  ? pathEngine
                                               : QString();
    QCOMPARE(found, want);
}

void TestTextRecognition::argumentsKeepBlanks()
{
    // The script writes each argument followed by "|" into "$4.txt", so the result text spells out
    // the argument list, for example "-l|chi_sim|<picture>|<base>|".
    const QString engine =
        writeEngine(m_dir.filePath("engine dir/echo args"), "printf '%s|' \"$@\" > \"$4.txt\"");
    RecognitionRequest request;
    request.engine = engine;
    request.picture = m_dir.filePath("tmp with blanks/20240101120000.jpg");
    request.resultBase = m_base;
    // The timeout is 20000 ms but the test requires under 10000, so recognizeText must return when
    // the engine ends, not when the time runs out.
    request.timeoutMs = 20000;
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    QCOMPARE(result.text, "-l|chi_sim|" + request.picture + "|" + m_base + "|");
    QVERIFY2(clock.elapsed() < 10000, "a finished engine with text must end the wait");
}

void TestTextRecognition::staleResultIsDeletedFirst()
{
    // An old result is written first; the script answers "seen" if that file still exists when it
    // starts, so "fresh" shows it was deleted before launch.
    QFile stale(m_base + ".txt");
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.write("stale text of an earlier run");
    stale.close();
    const QString engine = writeEngine(
        m_dir.filePath("stale/tesseract"),
        "if [ -e \"$4.txt\" ]; then echo seen > \"$4.txt\"; else echo fresh > \"$4.txt\"; fi");
    RecognitionRequest request{engine, m_dir.filePath("p.jpg"), m_base, 20000};
    const RecognitionResult result = recognizeText(request);
    QCOMPARE(result.text, QString("fresh\n"));
}

void TestTextRecognition::emptyPageEndsWithTheEngine()
{
    // ": >" leaves an empty result file, which must give empty text and no error.
    const QString engine = writeEngine(m_dir.filePath("empty/tesseract"), ": > \"$4.txt\"");
    // A page without text: the dialog opens empty as soon as the engine is done.
    RecognitionRequest request{engine, m_dir.filePath("p.jpg"), m_base, 10000};
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    const qint64 elapsed = clock.elapsed();
    QVERIFY(result.error.isEmpty());
    QVERIFY(result.text.isEmpty());
    // With a 10000 ms timeout, finishing under 3000 shows an empty file is not taken for an engine
    // still running.
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    QVERIFY(QFile::exists(m_base + ".txt"));
}

void TestTextRecognition::engineThatCannotStart_data()
{
    QTest::addColumn<QString>("engine");
    // Rows cover an empty engine path, a path that does not exist, and a file without execute
    // permission.
    QTest::newRow("none found") << QString();
    QTest::newRow("missing file") << m_dir.filePath("nowhere/tesseract");
    QTest::newRow("not executable") << m_dir.filePath("plain");
}

void TestTextRecognition::engineThatCannotStart()
{
    QFETCH(QString, engine);
    // The plain file is created with default permissions, which carry no execute bit.
    if (engine.endsWith("plain")) {
        QFile file(engine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a program");
    }
    RecognitionRequest request{engine, m_dir.filePath("p.jpg"), m_base, 30000};
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(result.text.isEmpty());
    // With a 30000 ms timeout, failing under 6000 shows a start failure is reported without
    // waiting for the timeout.
    QVERIFY2(clock.elapsed() < 6000, "the user must be told at once");
}

void TestTextRecognition::hungEngineIsStopped()
{
    const QString marker = m_dir.filePath("hung.pid");
    // The shell records its pid and exec turns it into sleep under the same pid, so the marker
    // names the process that must be stopped.
    const QString engine = writeEngine(m_dir.filePath("hung/tesseract"),
                                       "echo $$ > '" + marker.toLocal8Bit() + "'\nexec sleep 60");
    RecognitionRequest request{engine, m_dir.filePath("p.jpg"), m_base, 400};
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    QVERIFY(result.text.isEmpty());
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    const QByteArray pid = readAll(marker).trimmed();
    QVERIFY(!pid.isEmpty());
    // On Linux a killed process keeps its /proc entry until it is reaped, so this also needs
    // recognizeText to wait for the stopped engine.
    QVERIFY2(!QFile::exists("/proc/" + pid), "the engine is still running");
}

void TestTextRecognition::eventsRunWhileWaiting()
{
    const QString engine =
        writeEngine(m_dir.filePath("slow/tesseract"), "sleep 1; echo done > \"$4.txt\"");
    bool fired = false;
    KeyCounter receiver;
    // The timer fires after 100 ms while the script sleeps for 1 s, so it only runs if
    // recognizeText keeps the event loop going.
    QTimer::singleShot(100, this, [&] {
        fired = true;
        // A key pressed while the engine runs must neither act now nor
        // arrive later in whatever window opens next.
        QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    });
    RecognitionRequest request{engine, m_dir.filePath("p.jpg"), m_base, 20000};
    const RecognitionResult result = recognizeText(request);
    QCOMPARE(result.text, QString("done\n"));
    QVERIFY2(fired, "the event loop did not run during the wait");
    // Delivers anything still queued; a count of 0 shows the key posted during the wait was
    // dropped, not deferred.
    QCoreApplication::processEvents();
    QCOMPARE(receiver.keys, 0);

    // Once the wait is over keys go through again.
    QCoreApplication::postEvent(&receiver, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
    QCoreApplication::processEvents();
    QCOMPARE(receiver.keys, 1);
}

// Creates a QCoreApplication without GUI, enough for timers, posted events and child processes.
QTEST_GUILESS_MAIN(TestTextRecognition)
#include "tst_textrecognition.moc"

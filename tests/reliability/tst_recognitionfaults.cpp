#include "capture/textrecognition.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// The process's peak resident size so far, in bytes.
qint64 peakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) * 1024;
}

} // namespace

// Engines that misbehave: the program must come back with what there is to
// show or a reason fit for the user, never crash on the bytes, never load
// whatever an engine pours out, and stop waiting as soon as the engine has
// ended.
class TestRecognitionFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void brokenEngine_data();
    void brokenEngine();

private:
    QTemporaryDir m_dir;
};

void TestRecognitionFaults::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("DIVAZU_LOG_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("ocr.log"))));
}

void TestRecognitionFaults::brokenEngine_data()
{
    QTest::addColumn<QByteArray>("body"); // the engine's shell script; $4 is the result base
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("error"); // what the notice must say; empty: no notice

    const QChar bad(QChar::ReplacementCharacter);
    const QByteArray limit = QByteArray::number(kMaxRecognitionResultBytes);
    const QByteArray pastLimit = QByteArray::number(kMaxRecognitionResultBytes + 1);
    const QByteArray fiftyMegabytes = QByteArray::number(50 * 1024 * 1024);

    QTest::newRow("invalid UTF-8")
        << QByteArray(R"(printf 'ok \377 \300\257 end' > "$4.txt")")
        << QStringLiteral("ok ") + bad + QLatin1Char(' ') + bad + bad + QStringLiteral(" end")
        << QStringList();
    QTest::newRow("cut inside a character") << QByteArray(R"(printf '\344\275\240\345' > "$4.txt")")
                                            << QStringLiteral("你") + bad << QStringList();
    // Before the rows that load large results: the peak size only rises, so
    // this row sees a flood held in memory only while the peak is still low.
    QTest::newRow("floods its output")
        << QByteArray("yes 'engine chatter' | head -c " + fiftyMegabytes +
                      "\nyes 'more chatter' | head -c " + fiftyMegabytes +
                      R"( >&2; printf 'text' > "$4.txt")")
        << QStringLiteral("text") << QStringList();
    QTest::newRow("crashes after writing")
        << QByteArray(R"(printf 'partial' > "$4.txt"; kill -SEGV $$)") << QStringLiteral("partial")
        << QStringList();
    QTest::newRow("crashes before writing")
        << QByteArray("kill -SEGV $$") << QString()
        << QStringList{QStringLiteral("文字识别失败"), QStringLiteral("意外终止")};
    QTest::newRow("crashes after an empty file")
        << QByteArray(R"(: > "$4.txt"; kill -SEGV $$)") << QString()
        << QStringList{QStringLiteral("意外终止")};
    QTest::newRow("aborts with output on stderr")
        << QByteArray("echo 'Error opening data file' >&2; exit 1") << QString()
        << QStringList{QStringLiteral("退出码 1"), QStringLiteral("Error opening data file")};
    QTest::newRow("ends without a result file")
        << QByteArray("exit 0") << QString() << QStringList{QStringLiteral("没有写出识别结果")};
    QTest::newRow("result at the limit")
        << QByteArray("head -c " + limit + R"( /dev/zero | tr '\0' a > "$4.txt")")
        << QString(kMaxRecognitionResultBytes, QLatin1Char('a')) << QStringList();
    QTest::newRow("result one byte past the limit")
        << QByteArray("head -c " + pastLimit + R"( /dev/zero | tr '\0' a > "$4.txt")") << QString()
        << QStringList{QStringLiteral("文字识别失败"), QStringLiteral("超过 4 MB")};
    QTest::newRow("writes 50 MB") << QByteArray("head -c " + fiftyMegabytes +
                                                R"( /dev/zero | tr '\0' a > "$4.txt")")
                                  << QString() << QStringList{QStringLiteral("超过 4 MB")};
}

void TestRecognitionFaults::brokenEngine()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QStringList, error);

    const QString engine =
        m_dir.filePath(QStringLiteral("%1/tesseract").arg(QTest::currentDataTag()));
    QDir().mkpath(QFileInfo(engine).path());
    QFile script(engine);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    // Far past what any of these engines needs: the wait must end because the
    // engine did, not because the time ran out.
    constexpr int kBoundMs = 10000;
    const RecognitionRequest request{engine, m_dir.filePath(QStringLiteral("page.jpg")),
                                     m_dir.filePath(QStringLiteral("result")), kBoundMs};
    const qint64 peakBefore = peakMemory();
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    const qint64 elapsed = clock.elapsed();
    const qint64 grown = peakMemory() - peakBefore;

    QVERIFY2(result.text == text, qPrintable(result.text.left(200)));
    if (error.isEmpty()) {
        QVERIFY2(result.error.isEmpty(), qPrintable(result.error));
    } else {
        for (const QString& words : error)
            QVERIFY2(result.error.contains(words), qPrintable(result.error));
    }
    QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    // The limit's own text, kept twice over here and in the result, is the
    // most any of these may cost.
    QVERIFY2(grown < 40 * 1024 * 1024, qPrintable(QString::number(grown)));
}

QTEST_MAIN(TestRecognitionFaults)
#include "tst_recognitionfaults.moc"

#include "capture/textrecognition.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Engines that misbehave: the program must come back with what there is to
// show, never crash on the bytes, and never wait past its bound.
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
    QTest::addColumn<bool>("endsBeforeBound");

    const QChar bad(QChar::ReplacementCharacter);
    QTest::newRow("invalid UTF-8")
        << QByteArray(R"(printf 'ok \377 \300\257 end' > "$4.txt")")
        << QStringLiteral("ok ") + bad + QLatin1Char(' ') + bad + bad + QStringLiteral(" end")
        << true;
    QTest::newRow("cut inside a character") << QByteArray(R"(printf '\344\275\240\345' > "$4.txt")")
                                            << QStringLiteral("你") + bad << true;
    QTest::newRow("crashes after writing")
        << QByteArray(R"(printf 'partial' > "$4.txt"; kill -SEGV $$)") << QStringLiteral("partial")
        << true;
    QTest::newRow("crashes before writing") << QByteArray("kill -SEGV $$") << QString() << false;
    QTest::newRow("aborts with output on stderr")
        << QByteArray("echo 'Error opening data file' >&2; exit 1") << QString() << false;
}

void TestRecognitionFaults::brokenEngine()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(bool, endsBeforeBound);

    const QString engine =
        m_dir.filePath(QStringLiteral("%1/tesseract").arg(QTest::currentDataTag()));
    QDir().mkpath(QFileInfo(engine).path());
    QFile script(engine);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);

    constexpr int kBoundMs = 1500;
    const RecognitionRequest request{engine, m_dir.filePath(QStringLiteral("page.jpg")),
                                     m_dir.filePath(QStringLiteral("result")), kBoundMs};
    QElapsedTimer clock;
    clock.start();
    const RecognitionResult result = recognizeText(request);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result.text, text);
    QVERIFY(result.error.isEmpty());
    QVERIFY2(elapsed < kBoundMs + 3000, qPrintable(QString::number(elapsed)));
    if (endsBeforeBound)
        QVERIFY2(elapsed < kBoundMs, qPrintable(QString::number(elapsed)));
}

QTEST_MAIN(TestRecognitionFaults)
#include "tst_recognitionfaults.moc"

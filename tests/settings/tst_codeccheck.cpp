// "重装解码器": which of the program's codec and recognition parts are
// missing, and the package that brings each.
#include "settings/codeccheck.h"

#include <QTest>

class TestCodecCheck : public QObject
{
    Q_OBJECT

private slots:
    void problems_data();
    void problems();
    void report();
};

void TestCodecCheck::problems_data()
{
    // Loader message from the media probe; empty means the libraries loaded.
    QTest::addColumn<QString>("mediaError");
    // Path of the recognition engine; empty means none was found.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("languages");
    // Parts each problem line must hold, one list per line.
    QTest::addColumn<QList<QStringList>>("expected");

    const QString engine = "/usr/bin/tesseract";
    const QStringList withChinese{"chi_sim", "eng", "osd"};
    QTest::newRow("all there") << QString() << engine << withChinese << QList<QStringList>();
    // The library named in the loader message appears in the line, along with its package:
    // libavcodec.so.59 maps to libavcodec59.
    QTest::newRow("FFmpeg library missing")
        << "libavcodec.so.59: cannot open shared object file: No such file or directory" << engine
        << withChinese
        << QList<QStringList>{
               {"媒体库无法载入", "libavcodec.so.59", "sudo apt install libavcodec59"}};
    QTest::newRow("ImageMagick library missing")
        << "libMagick++-6.Q16.so.8: cannot open shared object file" << engine << withChinese
        << QList<QStringList>{{"媒体库无法载入", "sudo apt install libmagick++-6.q16-8"}};
    QTest::newRow("own media library missing")
        << "libdivazu_media.so: cannot open shared object file" << engine << withChinese
        << QList<QStringList>{{"媒体库无法载入", "sudo apt install divazudarozuizer"}};
    // With no engine, no separate language line is produced: a single line asks for the engine and
    // the Chinese data together.
    QTest::newRow("no engine") << QString() << QString() << QStringList()
                               << QList<QStringList>{
                                      {"tesseract",
                                       "sudo apt install tesseract-ocr tesseract-ocr-chi-sim"}};
    QTest::newRow("no Chinese data")
        << QString() << engine << QStringList{"eng", "osd"}
        << QList<QStringList>{{"chi_sim", "sudo apt install tesseract-ocr-chi-sim"}};
    // Two problems give two lines in order, first the media line and then the engine line.
    QTest::newRow("everything missing")
        << "libavformat.so.59: cannot open shared object file" << QString() << QStringList()
        << QList<QStringList>{{"libavformat59"}, {"tesseract-ocr tesseract-ocr-chi-sim"}};
}

void TestCodecCheck::problems()
{
    QFETCH(QString, mediaError);
    QFETCH(QString, engine);
    QFETCH(QStringList, languages);
    QFETCH(QList<QStringList>, expected);

    CodecProbes probes;
    // Each probe is a lambda over the row's values, so codecProblems runs without looking at the
    // system.
    probes.mediaLoadError = [&] { return mediaError; };
    probes.recognitionEngine = [&] { return engine; };
    QString askedEngine;
    // Records which engine path the language probe was asked about, so it can be checked at the
    // end.
    probes.recognitionLanguages = [&](const QString& e) {
        askedEngine = e;
        return languages;
    };
    const QStringList found = codecProblems(probes);
    QCOMPARE(found.size(), expected.size());
    // Each expected part only has to be contained in its line, and the whole line is printed on
    // failure.
    for (int i = 0; i < found.size(); ++i)
        for (const QString& part : expected.at(i))
            QVERIFY2(found.at(i).contains(part), qPrintable(found.at(i)));
    // In the rows with no engine, askedEngine stays empty whether or not the probe ran, so this
    // check only shows that a found engine is the one passed on.
    QCOMPARE(askedEngine, engine);
}

void TestCodecCheck::report()
{
    QVERIFY(codecCheckReport({}).contains("无需重装"));
    const QString two = codecCheckReport({"A", "B"});
    // A heading line comes first, then each problem on its own line in the order given.
    QCOMPARE(two.split('\n'), QStringList({"解码器检查发现以下问题：", "A", "B"}));
}

QTEST_GUILESS_MAIN(TestCodecCheck)
#include "tst_codeccheck.moc"

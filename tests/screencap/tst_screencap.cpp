// Drives the real screen recorder under an X server with a sound server of
// its own: what a recording holds, pause, the faults and a crash.

#include "screencapharness.h"

#include "../common/filesizelimit.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QWidget>
#include <QtTest>

#include <csignal>

namespace {

// A window over the whole screen in one colour, or in noise that no encoder
// can make small.
class Backdrop : public QWidget
{
public:
    // The frameless window is kept below all others so the recorder's own windows, such as its
    // timer, stay on top of it; it covers a 1920 × 1080 screen, the size the recording is later
    // expected to have.
    Backdrop() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
    {
        setGeometry(0, 0, 1920, 1080);
        // Nothing is filled before paintEvent runs: paintEvent itself covers the whole window,
        // with one colour or with scaled noise.
        setAutoFillBackground(false);
    }
    void setColour(const QColor& colour)
    {
        m_noise = false;
        m_colour = colour;
        repaint();
    }
    // Each call starts another 30 ms timer that runs for the window's life, giving about 33
    // repaints a second; a later setColour quiets them only because timerEvent repaints while
    // m_noise is set.
    void setNoise()
    {
        m_noise = true;
        startTimer(30);
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        if (m_noise)
            repaint();
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_noise) {
            painter.fillRect(rect(), m_colour);
            return;
        }
        // The noise is made at a quarter of the screen's width and height and stretched by
        // drawImage, so each random pixel becomes a 4 × 4 block: 129,600 random numbers a frame
        // instead of over two million, still too random to compress.
        QImage noise(480, 270, QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = QRandomGenerator::global()->generate();
        }
        painter.drawImage(rect(), noise);
    }

private:
    QColor m_colour = Qt::black;
    bool m_noise = false;
};

// The mean colour of picture number index (pictures of 16 × 9).
QColor meanColour(const QByteArray& pictures, int index)
{
    // Each picture is 16 × 9 pixels of three bytes, 432 bytes, so picture 30 starts at byte
    // 12,960; the bytes are summed per channel and divided by the 144 pixels.
    const int size = 16 * 9 * 3;
    long sum[3] = {0, 0, 0};
    for (int i = 0; i < 16 * 9; ++i)
        for (int c = 0; c < 3; ++c)
            sum[c] += uchar(pictures[index * size + i * 3 + c]);
    return QColor(int(sum[0] / 144), int(sum[1] / 144), int(sum[2] / 144));
}

} // namespace

// init gives each test a fresh harness, sound server and red backdrop, and cleanup drops them, so
// no recording or folder carries over from one test to the next.
class TestScreenCap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void recordsScreenAndTone();
    void recordsTheChosenArea();
    void neverOverwrites();
    void pauseCutsThePausedSpan();
    void refusesAFolderItCannotUse_data();
    void refusesAFolderItCannotUse();
    void fullDiskKeepsWhatWasRecorded();
    void killedRecordingPlaysAndIsFinishedLater();
    void secondStartLeavesTheFirst();

private:
    std::unique_ptr<ScreenCapHarness> m_harness;
    std::unique_ptr<Backdrop> m_backdrop;
};

void TestScreenCap::initTestCase()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
    QVERIFY2(QFileInfo(ScreenCapHarness::program()).isExecutable(), "ScreenCap is not built");
}

void TestScreenCap::init()
{
    m_harness = std::make_unique<ScreenCapHarness>();
    QVERIFY(m_harness->setUp());
    // The sound server is started before the recorder so the recorder can find it when it starts.
    QVERIFY2(m_harness->startSoundServer(true), "pulseaudio did not start");
    m_backdrop = std::make_unique<Backdrop>();
    m_backdrop->setColour(Qt::red);
    m_backdrop->show();
    // The backdrop must be on the screen before recording starts, or the first pictures would not
    // yet be red.
    QVERIFY(QTest::qWaitForWindowExposed(m_backdrop.get()));
}

void TestScreenCap::cleanup()
{
    m_harness.reset();
    m_backdrop.reset();
}

void TestScreenCap::recordsScreenAndTone()
{
    // About five seconds are recorded: 2.5 s of red, then 2.5 s of blue.
    QVERIFY(m_harness->start());
    QCOMPARE(m_harness->send("Start"), SendResult::Handled);
    QTest::qWait(2500);
    m_backdrop->setColour(Qt::blue);
    QTest::qWait(2500);
    QCOMPARE(m_harness->send("Stop"), SendResult::Handled);
    QVERIFY(m_harness->waitForLog("ScreenCap: idle", 10000));
    const QString file = m_harness->newestRecording();
    QVERIFY(!file.isEmpty());
    QVERIFY2(
        QFileInfo(file).fileName().contains(QRegularExpression(QStringLiteral("^\\d{14}\\.mp4$"))),
        qPrintable(file));

    const auto video = ScreenCapHarness::probe(file, QStringLiteral("v"));
    QCOMPARE(video.value(QStringLiteral("codec_name")), QStringLiteral("h264"));
    QCOMPARE(video.value(QStringLiteral("width")), QStringLiteral("1920"));
    QCOMPARE(video.value(QStringLiteral("height")), QStringLiteral("1080"));
    QCOMPARE(video.value(QStringLiteral("r_frame_rate")), QStringLiteral("30/1"));
    const double seconds = video.value(QStringLiteral("duration")).toDouble();
    // The bounds allow for the time Start and Stop take to act around the five seconds waited.
    QVERIFY2(seconds > 4.7 && seconds < 5.6, qPrintable(QString::number(seconds)));
    const int frames = video.value(QStringLiteral("nb_read_packets")).toInt();
    // At 30 frames a second, five seconds should hold about 150 frames; two more or fewer are
    // allowed.
    QVERIFY2(qAbs(frames - seconds * 30) <= 2, qPrintable(QString::number(frames)));

    // An ordinary MP4 with its index first, no fragments left.
    const QByteArray head = ScreenCapHarness::fileHead(file, 1 << 20);
    // With moov found in the first MiB and before mdat, a player can read the index without
    // reading the pictures first.
    QVERIFY(head.indexOf("moov") >= 0);
    QVERIFY(head.indexOf("moov") < head.indexOf("mdat"));
    // No moof in the first GiB means no fragment of the file is left unfinished.
    QCOMPARE(ScreenCapHarness::fileHead(file, 1 << 30).indexOf("moof"), -1);

    // Only what changed was read from the screen: the first picture, the
    // change of colour, the timer's corner and the pointer, not 150 screens.
    const QRegularExpressionMatch read = QRegularExpression(QStringLiteral("(\\d+) pixels read"))
                                             .match(QString::fromUtf8(m_harness->log()));
    QVERIFY(read.hasMatch());
    // The bound is four whole screens, 8,294,400 pixels, against about 311 million had all 150
    // frames been read in full.
    QVERIFY2(read.captured(1).toLongLong() < 4LL * 1920 * 1080, qPrintable(read.captured(1)));

    // The picture changes as the screen did; the timer is not in it.
    const QByteArray pictures = ScreenCapHarness::pictures(file, 16, 9);
    const int count = int(pictures.size() / (16 * 9 * 3));
    QVERIFY(count >= 140);
    // Picture 30 is one second into the red span; picture count − 15 is half a second before the
    // end, well inside the blue span.
    const QColor early = meanColour(pictures, 30), late = meanColour(pictures, count - 15);
    QVERIFY2(early.red() > 200 && early.blue() < 60, qPrintable(early.name()));
    QVERIFY2(late.blue() > 200 && late.red() < 60, qPrintable(late.name()));
    // Beneath the timer (in the top right corner) the screen turned blue too.
    const QByteArray corner =
        ScreenCapHarness::pictures(file, 40, 8, QRect(1920 - 400, 0, 400, 80));
    // The 400 × 80 corner is scaled to 40 × 8, so each sample stands for a 10 × 10 block; a
    // failing sample is reported by its place on the screen, from x = 1520 and y = 0.
    const int cornerSize = 40 * 8 * 3;
    // Cutting out the corner must give as many pictures as the whole screen did.
    QCOMPARE(int(corner.size() / cornerSize), count);
    for (int i = 0; i < 40 * 8; ++i) {
        const auto* rgb =
            reinterpret_cast<const uchar*>(corner.constData()) + (count - 15) * cornerSize + i * 3;
        QVERIFY2(rgb[2] > 200 && rgb[0] < 60, qPrintable(QStringLiteral("at %1,%2: %3 %4 %5")
                                                             .arg(1520 + i % 40 * 10)
                                                             .arg(i / 40 * 10)
                                                             .arg(rgb[0])
                                                             .arg(rgb[1])
                                                             .arg(rgb[2])));
    }

    const auto audio = ScreenCapHarness::probe(file, QStringLiteral("a"));
    QCOMPARE(audio.value(QStringLiteral("codec_name")), QStringLiteral("aac"));
    const std::vector<float> sound = ScreenCapHarness::sound(file);
    // Samples are counted at 48,000 a second, so the sound must last within 0.2 s of the video's
    // duration.
    QVERIFY2(qAbs(double(sound.size()) / 48000 - seconds) < 0.2,
             qPrintable(QString::number(sound.size())));
    // The tone, throughout (after the sound encoder's first frame).
    const double pitch = ScreenCapHarness::pitch(sound, 4800, sound.size());
    QVERIFY2(qAbs(pitch - 440) < 10, qPrintable(QStringLiteral("%1 Hz").arg(pitch)));
    int quiet = 0;
    // The sound is cut into tenths of a second of 4800 samples each; a tenth whose loudest sample
    // stays under 0.1 counts as quiet.
    for (size_t at = 4800; at + 4800 <= sound.size(); at += 4800) {
        float peak = 0;
        for (size_t i = at; i < at + 4800; ++i)
            peak = std::max(peak, std::fabs(sound[i]));
        if (peak < 0.1f)
            ++quiet;
    }
    QVERIFY2(quiet <= 2,
             qPrintable(QStringLiteral("%1 tenths of a second without the tone").arg(quiet)));
}

void TestScreenCap::recordsTheChosenArea()
{
    // Odd sides lose a pixel: the video's must be even.
    QVERIFY(m_harness->start({QStringLiteral("--area=100,50,641,481")}));
    const QString file = m_harness->record(1000);
    const auto video = ScreenCapHarness::probe(file, QStringLiteral("v"));
    QCOMPARE(video.value(QStringLiteral("width")), QStringLiteral("640"));
    QCOMPARE(video.value(QStringLiteral("height")), QStringLiteral("480"));
    // Picture 10 is a third of a second in, while the backdrop is still red.
    const QColor colour = meanColour(ScreenCapHarness::pictures(file, 16, 9), 10);
    QVERIFY2(colour.red() > 200 && colour.green() < 60, qPrintable(colour.name()));
}

void TestScreenCap::neverOverwrites()
{
    QVERIFY(m_harness->start());
    // Two recordings within one second would have the same name by the clock.
    const QString first = m_harness->record(200);
    // Both recordings are made within well under a second; two separate playable files must
    // result, not one written over the other.
    const QString second = m_harness->record(200);
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    const QStringList files = QDir(m_harness->captureFolder()).entryList({QStringLiteral("*.mp4")});
    QCOMPARE(files.size(), 2);
    for (const QString& name : files)
        QVERIFY2(ScreenCapHarness::probe(m_harness->captureFolder() + QLatin1Char('/') + name,
                                         QStringLiteral("v"))
                         .value(QStringLiteral("codec_name")) == QLatin1String("h264"),
                 qPrintable(name));
}

void TestScreenCap::pauseCutsThePausedSpan()
{
    QVERIFY(m_harness->start());
    QCOMPARE(m_harness->send("Start"), SendResult::Handled);
    QTest::qWait(2000);
    QCOMPARE(m_harness->send("Pause"), SendResult::Handled);
    // What happens on the screen during the pause is not recorded.
    m_backdrop->setColour(Qt::green);
    // The three seconds of green are what the pause must leave out; the blue 200 ms before Resume
    // makes the screen blue already when recording goes on.
    QTest::qWait(3000);
    m_backdrop->setColour(Qt::blue);
    QTest::qWait(200);
    QCOMPARE(m_harness->send("Resume"), SendResult::Handled);
    QTest::qWait(2000);
    QCOMPARE(m_harness->send("Stop"), SendResult::Handled);
    QVERIFY(m_harness->waitForLog("ScreenCap: idle", 10000));
    const QString file = m_harness->newestRecording();

    const auto video = ScreenCapHarness::probe(file, QStringLiteral("v"));
    const double seconds = video.value(QStringLiteral("duration")).toDouble();
    // Two seconds before the pause and two after give about four seconds; the 3.7 to 4.6 bounds
    // allow for Start, Pause, Resume and Stop taking time to act.
    QVERIFY2(seconds > 3.7 && seconds < 4.6, qPrintable(QString::number(seconds)));
    const std::vector<float> sound = ScreenCapHarness::sound(file);
    QVERIFY2(qAbs(double(sound.size()) / 48000 - seconds) < 0.2,
             qPrintable(QString::number(sound.size())));
    const QByteArray pictures = ScreenCapHarness::pictures(file, 16, 9);
    const int count = int(pictures.size() / (16 * 9 * 3));
    for (int i = 0; i < count; ++i)
        QVERIFY2(meanColour(pictures, i).green() < 100, qPrintable(QString::number(i)));
    // Picture 20, two thirds of a second in, is from the red span before the pause; picture count
    // − 10 is from the blue span after it.
    QVERIFY(meanColour(pictures, 20).red() > 200);
    QVERIFY(meanColour(pictures, count - 10).blue() > 200);
}

void TestScreenCap::refusesAFolderItCannotUse_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("notice");
    // One row names a folder that does not exist, the other an existing file, log.txt, given as
    // the folder; each row's notice is the text logged after "ScreenCap: cannot start: ".
    QTest::newRow("missing") << QStringLiteral("cap/gone") << QByteArray("录像文件夹不存在");
    QTest::newRow("a file") << QStringLiteral("log.txt") << QByteArray("录像文件夹不能写入");
}

void TestScreenCap::refusesAFolderItCannotUse()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, notice);
    m_harness->setCaptureFolder(m_harness->path(folder));
    QVERIFY(m_harness->start());
    // Only log text written after this point is searched, so no earlier line can match.
    const qsizetype before = m_harness->log().size();
    QCOMPARE(m_harness->send("Start"), SendResult::Handled);
    QVERIFY(m_harness->waitForLog("ScreenCap: cannot start: " + notice, 5000, before));
    QVERIFY(m_harness->log().indexOf("ScreenCap: recording", before) < 0);
    // A refused start leaves the recorder running, recording nothing.
    QCOMPARE(m_harness->process()->state(), QProcess::Running);
    QVERIFY(QDir(m_harness->captureFolder()).entryList({QStringLiteral("*.mp4")}).isEmpty());
}

void TestScreenCap::fullDiskKeepsWhatWasRecorded()
{
    m_backdrop->setNoise();
    // ScreenCap inherits the limit: its writes fail as on a full disk.
    constexpr rlim_t limit = 3 * 1024 * 1024;
    // The limit is lowered in this process before the recorder starts, so the recorder is started
    // with it.
    FileSizeLimit full(limit);
    if (!full.ok())
        QSKIP("cannot lower the file size limit here");
    QVERIFY(m_harness->start());
    const qsizetype before = m_harness->log().size();
    QCOMPARE(m_harness->send("Start"), SendResult::Handled);
    QVERIFY2(m_harness->waitForLog("ScreenCap: recording stopped", 30000, before),
             m_harness->log().constData());
    QVERIFY(m_harness->waitForLog("ScreenCap: idle", 10000, before));
    // The limit is raised again before the file is checked and before the next recording, which
    // must have room.
    full.restore();
    QCOMPARE(m_harness->process()->state(), QProcess::Running);
    const QString file = m_harness->newestRecording();
    // The file keeps what was written up to the limit and is no larger than it.
    QVERIFY(QFileInfo(file).size() <= qint64(limit));
    const auto video = ScreenCapHarness::probe(file, QStringLiteral("v"));
    QCOMPARE(video.value(QStringLiteral("codec_name")), QStringLiteral("h264"));
    QVERIFY2(video.value(QStringLiteral("nb_read_packets")).toInt() > 0, qPrintable(file));
    // It can record again once there is room.
    m_backdrop->setColour(Qt::red);
    QVERIFY(!m_harness->record(500).isEmpty());
}

void TestScreenCap::killedRecordingPlaysAndIsFinishedLater()
{
    QVERIFY(m_harness->start());
    QCOMPARE(m_harness->send("Start"), SendResult::Handled);
    QTest::qWait(5000);
    ::kill(pid_t(m_harness->process()->processId()), SIGKILL);
    QVERIFY(m_harness->process()->waitForFinished(5000));
    const QString file = m_harness->newestRecording();

    // What reached the file plays: all but the fragment being made.
    const double seconds = ScreenCapHarness::probe(file, QStringLiteral("v"))
                               .value(QStringLiteral("duration"))
                               .toDouble();
    // Of about five seconds recorded, at least three must already be playable.
    QVERIFY2(seconds >= 3.0, qPrintable(QString::number(seconds)));
    // A moof in the file shows it was written in fragments while recording.
    QVERIFY(ScreenCapHarness::fileHead(file, 1 << 30).indexOf("moof") >= 0);

    // The next start finishes it as an ordinary MP4 and keeps it.
    QVERIFY(m_harness->start());
    const QByteArray finished = ScreenCapHarness::fileHead(file, 1 << 30);
    QCOMPARE(finished.indexOf("moof"), -1);
    QVERIFY(finished.indexOf("moov") < finished.indexOf("mdat"));
    const double after = ScreenCapHarness::probe(file, QStringLiteral("v"))
                             .value(QStringLiteral("duration"))
                             .toDouble();
    // Finishing the file may not lose or add more than 0.1 s of what could already be played.
    QVERIFY2(qAbs(after - seconds) < 0.1,
             qPrintable(QStringLiteral("%1 then %2").arg(seconds).arg(after)));
    // The finished file takes the place of the killed one: still exactly one MP4.
    QCOMPARE(QDir(m_harness->captureFolder()).entryList({QStringLiteral("*.mp4")}).size(), 1);
}

void TestScreenCap::secondStartLeavesTheFirst()
{
    QVERIFY(m_harness->start());
    QProcess second;
    second.setProcessEnvironment(m_harness->environment());
    // The second instance is given the first one's environment so it finds the running recorder.
    second.start(ScreenCapHarness::program());
    QVERIFY(second.waitForFinished(10000));
    // The second instance ends at once with code 0, while the first keeps running and still
    // answers Show.
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(m_harness->process()->state(), QProcess::Running);
    QCOMPARE(m_harness->send("Show"), SendResult::Handled);
}

QTEST_MAIN(TestScreenCap)
#include "tst_screencap.moc"

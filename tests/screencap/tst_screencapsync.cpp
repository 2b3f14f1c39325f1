// The picture and the sound of a recording stay together: a beep played
// into the sound server every second and a half flashes the screen the
// moment it is heard, and flash and beep are found in the file within 40 ms
// of each other (plus the one frame the picture needs to show a flash).
//
// DIVAZU_SYNC_SECONDS sets how long it records (11 s unless set; a lesson
// is 2700): bench/soak-screencap runs it for a whole lesson and reads the
// "sync:" line, the mean offset over the first and the last minute.

#include "screencapharness.h"

#include <QMetaObject>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <cmath>

namespace {

constexpr int kRate = 48000;
constexpr int kPeriodSamples = kRate * 3 / 2;
constexpr int kBeepSamples = kRate * 15 / 100;
constexpr int kFrameRate = 30;

class Flash : public QWidget
{
public:
    Flash() : QWidget(nullptr, Qt::FramelessWindowHint) { setGeometry(0, 0, 1920, 1080); }
    void set(bool white)
    {
        m_white = white;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), m_white ? Qt::white : Qt::black);
    }

private:
    bool m_white = false;
};

// Plays silence with a 1 kHz beep every period into the null sink.
class Beeper : public QThread
{
public:
    std::atomic<bool> stop{false};
    QString error;

protected:
    void run() override
    {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
        int rc = 0;
        pa_simple* out = pa_simple_new(nullptr, "sync test", PA_STREAM_PLAYBACK, "lesson", "beeps",
                                       &spec, nullptr, nullptr, &rc);
        if (!out) {
            error = QString::fromUtf8(pa_strerror(rc));
            return;
        }
        constexpr int chunk = kRate / 100;
        std::vector<int16_t> samples(chunk);
        long long position = 0;
        while (!stop) {
            for (int i = 0; i < chunk; ++i) {
                const long long n = position + i;
                const long long inPeriod = n % kPeriodSamples;
                const bool beep = n >= kPeriodSamples && inPeriod < kBeepSamples;
                samples[size_t(i)] =
                    beep ? int16_t(12000 * std::sin(2 * M_PI * 1000 * double(inPeriod) / kRate))
                         : 0;
            }
            if (pa_simple_write(out, samples.data(), samples.size() * 2, &rc) < 0)
                break;
            position += chunk;
        }
        pa_simple_free(out);
    }
};

// Listens to the null sink's monitor, as the recorder does, and flashes the
// screen the moment a beep is heard there.
class Listener : public QThread
{
public:
    explicit Listener(Flash* flash) : m_flash(flash) {}
    std::atomic<bool> stop{false};
    QString error;

protected:
    void run() override
    {
        pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(5000, &spec));
        int rc = 0;
        pa_simple* in = pa_simple_new(nullptr, "sync test", PA_STREAM_RECORD, "lesson.monitor",
                                      "listener", &spec, nullptr, &attr, &rc);
        if (!in) {
            error = QString::fromUtf8(pa_strerror(rc));
            return;
        }
        std::vector<int16_t> samples(kRate / 1000);
        bool loud = false;
        while (!stop) {
            if (pa_simple_read(in, samples.data(), samples.size() * 2, &rc) < 0)
                break;
            int peak = 0;
            for (int16_t s : samples)
                peak = std::max(peak, std::abs(int(s)));
            if (!loud && peak > 3000) {
                QMetaObject::invokeMethod(m_flash, [flash = m_flash] {
                    flash->set(true);
                    QTimer::singleShot(150, flash, [flash] { flash->set(false); });
                });
            }
            loud = peak > 3000;
        }
        pa_simple_free(in);
    }

private:
    Flash* m_flash;
};

} // namespace

class TestScreenCapSync : public QObject
{
    Q_OBJECT

private slots:
    void flashAndBeepStayTogether();
};

void TestScreenCapSync::flashAndBeepStayTogether()
{
    QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (xvfb-run)");
    ScreenCapHarness harness;
    QVERIFY(harness.setUp());
    // No microphone: the system sound (the null sink's monitor) alone.
    QVERIFY(harness.startSoundServer(false));
    Flash flash;
    flash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&flash));
    QVERIFY(harness.start());

    Listener listener(&flash);
    listener.start();
    Beeper beeper;
    bool durationSet = false;
    const int seconds = qEnvironmentVariableIntValue("DIVAZU_SYNC_SECONDS", &durationSet);
    const int recordMs = durationSet && seconds > 0 ? seconds * 1000 : 11000;
    QCOMPARE(harness.send("Start"), SendResult::Handled);
    beeper.start();
    QTest::qWait(recordMs);
    beeper.stop = true;
    beeper.wait();
    QTest::qWait(300);
    QCOMPARE(harness.send("Stop"), SendResult::Handled);
    listener.stop = true;
    listener.wait();
    QVERIFY2(beeper.error.isEmpty(), qPrintable(beeper.error));
    QVERIFY2(listener.error.isEmpty(), qPrintable(listener.error));
    QVERIFY(harness.waitForLog("ScreenCap: idle", 10000 + recordMs / 100));
    const QString file = harness.newestRecording();

    // Flashes: pictures turning bright.
    const QByteArray pictures = ScreenCapHarness::pictures(file, 16, 9);
    QList<double> flashes;
    bool bright = false;
    for (int i = 0; i < int(pictures.size() / (16 * 9 * 3)); ++i) {
        const uchar centre = uchar(pictures[i * 16 * 9 * 3 + (4 * 16 + 8) * 3]);
        if (!bright && centre > 200)
            flashes << double(i) / kFrameRate;
        bright = centre > 200;
    }
    // Beeps: sound turning loud, in steps of 1 ms.
    QList<double> beeps;
    bool loud = false;
    qint64 heard = 0; // samples looked at
    float peak = 0;
    QVERIFY(ScreenCapHarness::eachSoundPiece(file, [&](const float* samples, size_t count) {
        for (size_t i = 0; i < count; ++i, ++heard) {
            peak = std::max(peak, std::fabs(samples[i]));
            if (heard % 48 != 47)
                continue;
            if (!loud && peak > 0.1f)
                beeps << double(heard - 47) / kRate;
            loud = peak > 0.1f;
            peak = 0;
        }
    }));
    // Each beep with the flash it set off: the first one from a little
    // before it to well before the next beep.
    QList<QPair<double, double>> pairs; // beep, flash
    for (int i = 0, f = 0; i < beeps.size(); ++i) {
        while (f < flashes.size() && flashes[f] < beeps[i] - 0.3)
            ++f;
        if (f < flashes.size() && flashes[f] < beeps[i] + 0.75)
            pairs.append({beeps[i], flashes[f++]});
    }
    QStringList offsets;
    int outside = 0; // pairs beyond the bounds checked below
    double worst = pairs.isEmpty() ? 0 : (pairs.first().second - pairs.first().first) * 1000;
    for (const auto& [beep, flash] : pairs) {
        const double offsetMs = (flash - beep) * 1000;
        offsets << QString::number(offsetMs, 'f', 0);
        if (offsetMs < -40 || offsetMs > 40 + 1000.0 / kFrameRate)
            ++outside;
        if (qAbs(offsetMs - 500.0 / kFrameRate) > qAbs(worst - 500.0 / kFrameRate))
            worst = offsetMs;
    }
    // The drift over the recording: the mean offset over its first and its
    // last minute (the same, when it is shorter).
    const auto meanOffsetMs = [&](double from, double to) {
        double sum = 0;
        int count = 0;
        for (const auto& [beep, flash] : pairs) {
            if (beep >= from && beep < to) {
                sum += (flash - beep) * 1000;
                ++count;
            }
        }
        return count ? sum / count : 0.0;
    };
    const double length = beeps.isEmpty() ? 0 : beeps.last() + 1;
    const double startMs = meanOffsetMs(0, 60);
    const double endMs = meanOffsetMs(std::max(0.0, length - 60), length);
    qInfo("sync: %lld flashes, %lld beeps, %lld paired over %.0f s; picture minus sound at the "
          "start %.1f ms, at the end %.1f ms, drift %.1f ms; worst %.0f ms, %d beyond the bounds",
          static_cast<long long>(flashes.size()), static_cast<long long>(beeps.size()),
          static_cast<long long>(pairs.size()), length, startMs, endMs, endMs - startMs, worst,
          outside);
    const QString report =
        QStringLiteral("picture minus sound, ms: ") +
        (offsets.size() <= 40 ? offsets
                              : offsets.mid(0, 20) + QStringList{QStringLiteral("...")} +
                                    offsets.mid(offsets.size() - 20))
            .join(QLatin1Char(' '));
    qInfo("%s", qPrintable(report));
    QVERIFY2(flashes.size() >= 5, qPrintable(QString::number(flashes.size())));
    QVERIFY2(
        beeps.size() == flashes.size() && pairs.size() == flashes.size(),
        qPrintable(QStringLiteral("%1 flashes, %2 beeps").arg(flashes.size()).arg(beeps.size())));
    // A flash shows from the first picture taken after it: up to one frame
    // later than it happened.
    QVERIFY2(worst >= -40 && worst <= 40 + 1000.0 / kFrameRate, qPrintable(report));
}

QTEST_MAIN(TestScreenCapSync)
#include "tst_screencapsync.moc"

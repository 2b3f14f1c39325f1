#include "screencap/audiocapture.h"
#include "screencap/soundclock.h"

#include <QtTest>

#include <cmath>
#include <random>

namespace {

constexpr size_t kPiece = 960; // 20 ms at 48 kHz

struct Run
{
    double worstAfterUs = 0; // the largest error once settled
    double finalUs = 0;      // the error at the end
    double largestStepUs = 0; // the largest move after the first placing
};

// A source whose card runs fast by ppm parts in a million sends pieces of
// 20 ms for minutes; the server's figure for each is off by up to 2 ms, and
// one in a hundred by 25 ms. At lostAtS a span of lostMs never arrives; at
// silentAtS the source sends nothing for silentMs. The error is where a
// piece is placed less when it was heard, from settleS on.
Run simulate(double ppm, int minutes, double settleS, double lostAtS = -1, double lostMs = 0,
             double silentAtS = -1, double silentMs = 0)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-2000, 2000);
    std::uniform_int_distribution<int> percent(0, 99);
    SoundClock clock;
    Run run;
    const double trueUs = kPiece * 1e6 / (AudioCapture::kSampleRate * (1 + ppm * 1e-6));
    const double countedUs = kPiece * 1e6 / AudioCapture::kSampleRate;
    double heard = 1e9; // when the piece was heard
    double placed = 0;  // where it is put
    bool lost = false, silent = false;
    while (heard < 1e9 + minutes * 60e6) {
        const double at = (heard - 1e9) / 1e6;
        if (!lost && lostAtS >= 0 && at >= lostAtS) {
            heard += lostMs * 1000;
            lost = true;
        }
        const bool pause = !silent && silentAtS >= 0 && at >= silentAtS;
        if (pause) {
            heard += silentMs * 1000;
            silent = true;
        }
        const double noise = percent(random) == 0 ? 25000 : jitter(random);
        const qint64 now = qint64(heard + trueUs + std::fabs(noise));
        const double move = clock.follow(placed, qint64(heard + noise), now, kPiece);
        if (placed != 0 && !pause)
            run.largestStepUs = std::max(run.largestStepUs, std::fabs(move));
        placed += move;
        const double error = placed - heard;
        if (at >= settleS)
            run.worstAfterUs = std::max(run.worstAfterUs, std::fabs(error));
        run.finalUs = error;
        placed += countedUs;
        heard += trueUs;
    }
    return run;
}

} // namespace

class TestSoundClock : public QObject
{
    Q_OBJECT

private slots:
    void followsTheCardsClock_data();
    void followsTheCardsClock();
    void lostSoundIsSkippedOnce();
    void soundAfterSilenceIsPlacedAtOnce();
};

void TestSoundClock::followsTheCardsClock_data()
{
    QTest::addColumn<double>("ppm");
    QTest::newRow("exact") << 0.0;
    QTest::newRow("fast") << 100.0;
    QTest::newRow("slow") << -100.0;
    QTest::newRow("cheap microphone") << 500.0;
}

// Over a 45-minute lesson the sound stays within a few milliseconds of when
// it was heard, moved by steps no one hears (a sample or two), where counting
// samples alone would drift by 270 ms at 100 parts in a million.
void TestSoundClock::followsTheCardsClock()
{
    QFETCH(double, ppm);
    const Run run = simulate(ppm, 45, 30);
    QVERIFY2(run.worstAfterUs < 5000, qPrintable(QString::number(run.worstAfterUs)));
    QVERIFY2(run.largestStepUs <= 41, qPrintable(QString::number(run.largestStepUs)));
}

// 200 ms that never arrived: the sound after it is moved there once, within
// little more than a second, not steered there over minutes.
void TestSoundClock::lostSoundIsSkippedOnce()
{
    const Run run = simulate(0, 3, 0, 60, 200);
    QVERIFY2(run.largestStepUs > 150000, qPrintable(QString::number(run.largestStepUs)));
    const Run after = simulate(0, 3, 62, 60, 200);
    QVERIFY2(after.worstAfterUs < 5000, qPrintable(QString::number(after.worstAfterUs)));
}

// A source silent for two seconds (suspended) is placed by when its sound
// was heard as soon as it comes back.
void TestSoundClock::soundAfterSilenceIsPlacedAtOnce()
{
    const Run run = simulate(0, 3, 0, -1, 0, 60, 2000);
    QVERIFY2(run.worstAfterUs < 30000, qPrintable(QString::number(run.worstAfterUs)));
    QVERIFY2(std::fabs(run.finalUs) < 3000, qPrintable(QString::number(run.finalUs)));
}

QTEST_APPLESS_MAIN(TestSoundClock)
#include "tst_soundclock.moc"

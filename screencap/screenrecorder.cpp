/*
 * Records the screen and its sound into a new file. start opens the capture source and the file,
 * then runs a thread that grabs pictures on the frame clock and writes sound alongside them.
 * pause, resume and stop change the shared timing fields under m_lock and wake that thread through
 * m_wake. Recorded time is m_accumulatedUs plus the span now running, so a pause drops out of both
 * pictures and sound. stop joins the thread before finishFile closes the file, rewrites it for
 * fast start when nothing failed, and emits failed and then finished.
 */
#include "screencap/screenrecorder.h"

#include "platform/diagnosticlog.h"
#include "screencap/audiocapture.h"
#include "screencap/faststart.h"
#include "screencap/frameclock.h"
#include "screencap/recordingfile.h"
#include "screencap/recordingpath.h"
#include "screencap/unfinishedrecordings.h"
#include "screencap/x11capturesource.h"

#include <QFile>
#include <QMetaObject>

#include <time.h>
#include <vector>

namespace {

// Microseconds on a clock that wall-clock changes do not move: tv_sec 2 and tv_nsec 500000000 give
// 2500000.
qint64 monotonicUs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Sound is taken this long after it was heard, so that a piece still on its
// way from the sound server is not filled with silence.
constexpr qint64 kSoundSlackUs = 100000;
// A source later than this is taken as silent for the moments it missed.
constexpr qint64 kMaxSoundDelayUs = 3000000;
// At a pause or the stop, sound on its way is awaited as long as the sources
// take to deliver it, and this much longer, up to kMaxSoundDelayUs.
constexpr qint64 kFinalSoundWaitUs = 200000;

} // namespace

ScreenRecorder::ScreenRecorder(AudioCapture* audio, QObject* parent)
    : QObject(parent), m_audio(audio)
{}

ScreenRecorder::~ScreenRecorder()
{
    stop();
}

QString ScreenRecorder::start(const Settings& settings)
{
    // A second start leaves the running recording untouched and only returns the reason.
    if (m_state != State::Idle)
        return tr("正在录像");
    // Taken before the screen is opened, so firstFrameMs includes the time spent opening it.
    m_startUs = monotonicUs();
    m_settings = settings;
    m_source = std::make_unique<X11CaptureSource>();
    QString error = m_source->open(settings.region);
    if (!error.isEmpty()) {
        m_source.reset();
        return tr("不能读取屏幕：%1").arg(error);
    }
    const RecordingPath path = createRecordingPath(settings.folder);
    if (!path) {
        m_source.reset();
        return path.error;
    }
    m_path = path.path;
    // The path stays listed as unfinished until finishFile removes it.
    UnfinishedRecordings().add(m_path);
    // Sound needs the setting, an audio capture and at least one enabled source; the file's format
    // follows this.
    m_hasSound = settings.sound && m_audio && m_audio->anyEnabled();
    m_file = std::make_unique<RecordingFile>();
    RecordingFile::Format format;
    format.source = m_source->region().size();
    format.frameRate = settings.frameRate;
    format.audio = m_hasSound;
    error = m_file->open(m_path, format);
    if (!error.isEmpty()) {
        m_file.reset();
        m_source.reset();
        // Only a file still empty is deleted and unlisted; one with bytes in it stays listed as
        // unfinished.
        if (QFile(m_path).size() == 0) {
            QFile::remove(m_path);
            UnfinishedRecordings().remove(m_path);
        }
        return tr("不能录像：%1").arg(error);
    }
    WriteLog("ScreenCap: recording %s, %dx%d at %d/s%s", QFile::encodeName(m_path).constData(),
             format.source.width(), format.source.height(), format.frameRate,
             m_hasSound ? ", with sound" : "");
    // Clears the counters left over from the previous recording before the thread can read them.
    m_frames = 0;
    m_repeated = 0;
    m_firstFrameMs = -1;
    m_audioFrames = 0;
    m_audioWritten = 0;
    m_failed = false;
    m_error.clear();
    m_fileSize = m_file->size();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = false;
        m_running = true;
        m_accumulatedUs = 0;
        m_runningSinceUs = monotonicUs();
    }
    // The thread starts only after every field it reads has been set.
    m_thread = std::thread(&ScreenRecorder::run, this);
    setState(State::Recording);
    return {};
}

void ScreenRecorder::pause()
{
    if (m_state != State::Recording)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Folds the running span into the total so recordedUs stops growing: running since
        // 10000000, paused at 14000000, with 3000000 before, gives 7000000.
        m_accumulatedUs += monotonicUs() - m_runningSinceUs;
        m_running = false;
    }
    // Wakes the thread from its frame wait so it writes the sound up to the pause.
    m_wake.notify_all();
    setState(State::Paused);
}

void ScreenRecorder::resume()
{
    if (m_state != State::Paused)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A new running span; the thread takes its start as m_spanMonoUs the next time it runs.
        m_runningSinceUs = monotonicUs();
        m_running = true;
    }
    m_wake.notify_all();
    setState(State::Recording);
}

void ScreenRecorder::stop()
{
    // Does nothing when idle, so the destructor's call is harmless without a recording.
    if (m_state == State::Idle)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A paused recorder already added its last span in pause.
        if (m_running)
            m_accumulatedUs += monotonicUs() - m_runningSinceUs;
        m_running = false;
        m_stopping = true;
    }
    m_wake.notify_all();
    // After the join the thread no longer touches m_file, m_source or m_error.
    if (m_thread.joinable())
        m_thread.join();
    finishFile(m_error);
}

void ScreenRecorder::finishFile(const QString& threadError)
{
    QString error = m_file->finish();
    m_fileSize = QFile(m_path).size();
    m_file.reset();
    // Read before the source is released.
    const quint64 pixels = m_source->pixelsRead();
    m_source.reset();
    // The thread's error replaces any error from finish.
    if (!threadError.isEmpty())
        error = threadError;
    // A file cut short by a write error keeps its fragments as they are: the
    // rewrite would need the room that is missing.
    if (error.isEmpty()) {
        const QString rewrite = rewriteAsFastStart(m_path);
        if (!rewrite.isEmpty())
            WriteLog("ScreenCap: %s", rewrite.toLocal8Bit().constData());
        m_fileSize = QFile(m_path).size();
    }
    UnfinishedRecordings().remove(m_path);
    WriteLog("ScreenCap: recorded %s: %lld frames (%lld repeated), %lld ms, %lld bytes, "
             "%llu pixels read",
             QFile::encodeName(m_path).constData(), qint64(m_frames), qint64(m_repeated),
             elapsedMs(), qint64(m_fileSize), static_cast<unsigned long long>(pixels));
    // Idle before the signals, so their slots see a recorder that can start again.
    setState(State::Idle);
    if (!error.isEmpty()) {
        WriteLog("ScreenCap: recording stopped: %s", error.toLocal8Bit().constData());
        emit failed(error);
    }
    emit finished(m_path);
}

void ScreenRecorder::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

qint64 ScreenRecorder::recordedUs() const
{
    // Callers hold m_lock; each part is read consistently with the others.
    return m_accumulatedUs + (m_running ? monotonicUs() - m_runningSinceUs : 0);
}

qint64 ScreenRecorder::elapsedMs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return recordedUs() / 1000;
}

// The atomics are read one by one without the lock, so the figures may come from slightly
// different moments.
ScreenRecorder::Figures ScreenRecorder::figures() const
{
    Figures figures;
    figures.frames = m_frames;
    figures.repeated = m_repeated;
    figures.firstFrameMs = m_firstFrameMs;
    figures.audioFrames = m_audioFrames;
    return figures;
}

QRect ScreenRecorder::region() const
{
    return m_source ? m_source->region() : QRect();
}

void ScreenRecorder::setExcludedWindow(const QRect& rect, quint64 window)
{
    if (m_source)
        m_source->setExcludedWindow(rect, window);
}

// Recorded time maps to the monotonic clock through the current span: a span begun at monotonic 50
// s with 12 s recorded maps recorded 13 s to 51 s.
void ScreenRecorder::writeAudio(qint64 endUs, bool final)
{
    if (!m_hasSound || !m_error.isEmpty())
        return;
    const auto toMono = [this](qint64 recordedUs) {
        return m_spanMonoUs + recordedUs - m_spanRecordedUs;
    };
    qint64 untilMono = toMono(endUs);
    // Waits in 10 ms steps until the sources have delivered up to the end or the deadline passes.
    if (final) {
        const qint64 deadline =
            monotonicUs() + std::min(kMaxSoundDelayUs, m_audio->latencyUs() + kFinalSoundWaitUs);
        while (m_audio->readyUntilUs() < untilMono && monotonicUs() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else {
        // Stops short of now minus the slack and of what the sources have delivered, but never
        // lags more than kMaxSoundDelayUs behind now; a late source is read as silence for what it
        // missed.
        const qint64 now = monotonicUs();
        untilMono = std::min(untilMono,
                             std::min(now - kSoundSlackUs,
                                      std::max(m_audio->readyUntilUs(), now - kMaxSoundDelayUs)));
    }
    const qint64 untilRecorded = untilMono - m_spanMonoUs + m_spanRecordedUs;
    const qint64 due = untilRecorded * AudioCapture::kSampleRate / 1000000;
    // Samples due minus samples written; an end before the sound already written yields none.
    const int frames = int(std::max<qint64>(0, due - m_audioWritten));
    if (frames == 0)
        return;
    // Starts where the last piece ended, so pieces join without gap or overlap.
    const qint64 fromRecorded = m_audioWritten * 1000000 / AudioCapture::kSampleRate;
    std::vector<float> mix(size_t(frames) * AudioCapture::kChannels);
    m_audio->read(mix.data(), frames, toMono(fromRecorded));
    const QString error = m_file->writeAudio(mix.data(), frames);
    // Advances even when the write failed; fail then blocks any further sound.
    m_audioWritten += frames;
    m_audioFrames = m_audioWritten;
    if (!error.isEmpty())
        fail(error);
}

// Only the first reason is kept. stop is queued back to the recorder's thread, because it joins
// this thread and cannot run on it.
void ScreenRecorder::fail(const QString& reason)
{
    if (!m_error.isEmpty())
        return;
    m_error = reason;
    m_failed = true;
    // The window stops the recording, which keeps what was written.
    QMetaObject::invokeMethod(
        this, [this] { stop(); }, Qt::QueuedConnection);
}

void ScreenRecorder::run()
{
    const FrameClock clock(m_settings.frameRate);
    qint64 next = 0; // the next frame's number
    // Whether this span's start has been noted in m_spanMonoUs and m_spanRecordedUs.
    bool inSpan = false;
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stopping && m_error.isEmpty()) {
        if (!m_running) {
            if (inSpan) {
                // The sound up to the pause, then nothing until the resume.
                const qint64 until = m_accumulatedUs;
                // The lock is released while sound is awaited, so pause and stop are not held up.
                lock.unlock();
                writeAudio(until, true);
                lock.lock();
                inSpan = false;
            }
            // Sleeps until a resume or the stop.
            m_wake.wait(lock, [this] { return m_running || m_stopping; });
            continue;
        }
        if (!inSpan) {
            m_spanMonoUs = m_runningSinceUs;
            m_spanRecordedUs = m_accumulatedUs;
            inSpan = true;
        }
        const qint64 now = recordedUs();
        const qint64 dueUs = clock.dueUs(next);
        // The wait ends early on a notify; the loop then checks again.
        if (now < dueUs) {
            m_wake.wait_for(lock, std::chrono::microseconds(dueUs - now));
            continue;
        }
        lock.unlock();
        // Every moment since the last picture gets one: the ones missed are
        // filled with the picture before, the latest gets the screen now.
        const qint64 latest = clock.frameAt(now);
        ScreenPicture picture;
        QString error = m_source->grab(&picture);
        if (error.isEmpty() && m_frames > 0) {
            ScreenPicture previous = picture;
            previous.changed = false;
            for (qint64 i = next; i < latest && error.isEmpty(); ++i) {
                error = m_file->writeVideo(previous, i);
                ++m_frames;
                ++m_repeated;
            }
        }
        if (error.isEmpty()) {
            error = m_file->writeVideo(picture, latest);
            ++m_frames;
        }
        // Set once, by the first picture written; the signal reaches the recorder's own thread.
        if (m_firstFrameMs < 0 && error.isEmpty()) {
            m_firstFrameMs = (monotonicUs() - m_startUs) / 1000;
            QMetaObject::invokeMethod(this, &ScreenRecorder::firstFrameWritten,
                                      Qt::QueuedConnection);
        }
        next = latest + 1;
        if (error.isEmpty())
            writeAudio(now, false);
        else
            fail(error);
        // Kept current after each frame so the file size can be read while recording.
        m_fileSize = m_file->size();
        lock.lock();
    }
    // After the stop, the sound up to the stop time is written, unless an error ended the loop.
    if (m_error.isEmpty() && inSpan) {
        const qint64 until = m_accumulatedUs;
        lock.unlock();
        writeAudio(until, true);
        lock.lock();
    }
}

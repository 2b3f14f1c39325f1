#pragma once

#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class AudioCapture;
class CaptureSource;
class RecordingFile;

// Records the screen and the sound into a new file in the capture folder.
// The pictures are taken on a thread of its own at the frame rate, timed by
// the monotonic clock; a moment the machine could not take in time is filled
// with the picture before it, so the video never runs fast. A pause cuts its
// span out of both the pictures' and the sound's time.
//
// Signals come on the thread the recorder lives in.
class ScreenRecorder : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString folder;
        QRect region; // screen pixels; empty for the whole screen
        int frameRate = 30;
        bool sound = true; // the audio capture's enabled sources
    };

    enum class State
    {
        Idle,
        Recording,
        Paused,
    };

    struct Figures
    {
        qint64 frames = 0;        // pictures in the file
        qint64 repeated = 0;      // of those, moments filled with the picture before
        qint64 firstFrameMs = -1; // from start() to the first picture in the file
        qint64 audioFrames = 0;
    };

    // audio may be null (no sound server).
    explicit ScreenRecorder(AudioCapture* audio, QObject* parent = nullptr);
    ~ScreenRecorder() override;

    // Opens the screen and a new file and starts. Empty on success, else the
    // reason, fit to show to the user.
    QString start(const Settings& settings);
    void pause();
    void resume();
    // Ends the recording; the file is made an ordinary MP4 before this
    // returns. Emits finished.
    void stop();

    State state() const { return m_state; }
    QString path() const { return m_path; }
    // Time in the file so far, pauses left out.
    qint64 elapsedMs() const;
    qint64 fileSize() const { return m_fileSize; }
    Figures figures() const;
    QRect region() const;
    // A window of ours inside the recorded area keeps out of the picture.
    void setExcludedWindow(const QRect& rect, quint64 window);

signals:
    void stateChanged(ScreenRecorder::State state);
    void firstFrameWritten();
    // The recording stopped on its own (the disk full, the display gone);
    // what was recorded is kept. finished follows.
    void failed(const QString& reason);
    // path is complete and playable.
    void finished(const QString& path);

private:
    void run();
    qint64 recordedUs() const; // under m_lock
    // Sound of the running span up to the recorded time endUs, as far as it
    // has arrived; final: all of it, waiting a little for what is on its way.
    void writeAudio(qint64 endUs, bool final);
    void fail(const QString& reason);
    void setState(State state);
    void finishFile(const QString& error);

    AudioCapture* m_audio;
    std::unique_ptr<CaptureSource> m_source;
    std::unique_ptr<RecordingFile> m_file;
    Settings m_settings;
    QString m_path;
    State m_state = State::Idle;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_running = false;      // not paused
    qint64 m_runningSinceUs = 0; // monotonic clock
    qint64 m_accumulatedUs = 0;  // recorded before the last pause
    qint64 m_startUs = 0;

    std::thread m_thread;
    std::atomic<qint64> m_fileSize{0};
    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_repeated{0};
    std::atomic<qint64> m_firstFrameMs{-1};
    std::atomic<qint64> m_audioFrames{0};
    std::atomic<bool> m_failed{false};
    QString m_error; // set by the thread before it ends
    qint64 m_audioWritten = 0;
    bool m_hasSound = false;
    // The running span the thread records: it began at m_spanMonoUs on the
    // monotonic clock, at m_spanRecordedUs of the recording.
    qint64 m_spanMonoUs = 0;
    qint64 m_spanRecordedUs = 0;
};

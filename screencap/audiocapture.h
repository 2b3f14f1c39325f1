#pragma once

#include "screencap/soundclock.h"

#include <QString>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// The sound to record, through the PulseAudio API (PipeWire desktops answer
// it too): the default microphone and the default output's monitor (what the
// computer plays). Both are read from the moment the sound server is found,
// so their level meters move before a recording starts; a recording clears
// what was buffered and then reads the mix.
//
// The sound server's thread fills the buffers; every public function may be
// called from any thread.
class AudioCapture
{
public:
    enum Source
    {
        Microphone = 0,
        SystemSound = 1,
    };
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Connects to the sound server (never starts one) and opens the sources
    // that exist. Empty on success, else why there is no sound.
    QString open();
    bool isOpen() const { return m_mainloop != nullptr && m_ready; }
    bool has(Source source) const
    {
        return m_sources[source].stream != nullptr && !m_sources[source].failed;
    }
    QString sourceName(Source source) const;

    void setEnabled(Source source, bool on) { m_sources[source].enabled = on; }
    bool isEnabled(Source source) const { return m_sources[source].enabled; }
    bool anyEnabled() const
    {
        return (has(Microphone) && isEnabled(Microphone)) ||
               (has(SystemSound) && isEnabled(SystemSound));
    }

    // The loudest sample (0 to 1) since the previous call, for a meter.
    float takeLevel(Source source);
    // The loudest sample since clear(), for the check that a source is not silent.
    float peakSinceClear(Source source) const { return m_sources[source].peakSinceClear.load(); }

    // Forgets the loudest sample so far: a check of the sources starts now.
    void clear();
    // Sound is buffered for the sources that deliver it up to this moment of
    // the monotonic clock (microseconds); 0 when none has any.
    qint64 readyUntilUs() const;
    // Mixes frames of interleaved stereo from the enabled sources into out,
    // the first one heard at fromUs on the monotonic clock. Sound heard
    // before that is dropped; a source without sound for a moment adds
    // silence there.
    void read(float* out, int frames, qint64 fromUs);
    // How long after it is heard sound has reached us of late, at most,
    // in microseconds.
    qint64 latencyUs() const;

private:
    struct Input
    {
        pa_stream* stream = nullptr;
        QString name;
        std::atomic<bool> enabled{true};
        std::atomic<bool> failed{false};
        std::atomic<float> level{0};
        std::atomic<float> peakSinceClear{0};
        std::atomic<qint64> latencyUs{0};
        // Under m_lock: interleaved samples, the first heard at frontUs.
        std::deque<float> samples;
        double frontUs = 0;
        SoundClock clock;
    };

    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* input);
    static void onRead(pa_stream* stream, size_t bytes, void* self);
    void append(Input& input, const float* data, size_t count, qint64 heardUs);
    pa_stream* openStream(Input& input, const char* device, const char* title);

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
    std::array<Input, 2> m_sources;
    mutable std::mutex m_lock;
};

/*
 * Records the default microphone and the default output's monitor from a PulseAudio server through
 * a threaded main loop. Each source's float samples are buffered with the monotonic time their
 * first sample was heard. open() connects and opens the streams while holding the loop lock.
 * onRead runs on the loop thread and hands pieces to append, which follows each source's clock and
 * trims its buffer to four seconds. read() mixes both sources for a span of time, and readyUntilUs
 * and latencyUs tell the caller how far sound has arrived. m_lock guards the buffers across
 * threads.
 */
#include "screencap/audiocapture.h"

#include "platform/diagnosticlog.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <time.h>
#include <vector>

namespace {

// Sound is kept this long for a recording to take; some sources (a test
// tone generator, network sources) deliver it seconds late in large pieces.
constexpr size_t kMaxBufferedFrames = AudioCapture::kSampleRate * 4;
// Sound that starts no more than this many frames into a piece being read
// was moved a step to follow its card's clock: the frames before it repeat
// its first rather than fall silent for a click.
constexpr size_t kRepeatFrames = 4;
// Sound reaches us in pieces of about this length.
constexpr pa_usec_t kFragmentUs = 20000;

// Filled on the loop thread by the server-info callback; the names stay empty if the server sends
// no info.
struct ServerInfo
{
    pa_threaded_mainloop* mainloop = nullptr;
    QByteArray defaultSource;
    QByteArray defaultSink;
    bool done = false;
};

// found stays false for an empty name or an unknown source; isMonitor is true when the source
// carries a sink's output.
struct SourceInfo
{
    pa_threaded_mainloop* mainloop = nullptr;
    bool found = false;
    bool isMonitor = false;
    bool done = false;
};

// The time base of every heardUs and frontUs here, so changes of the wall clock do not move sound.
qint64 monotonicUs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// kSampleRate frames give exactly 1e6 µs, and half as many give 500000.
double framesToUs(size_t frames)
{
    return double(frames) * 1e6 / AudioCapture::kSampleRate;
}

// Must run with the loop locked: the wait releases the lock while asleep, and the operation's
// callback must signal the loop or this never returns. A null operation, meaning a failed request,
// returns at once.
void waitFor(pa_threaded_mainloop* mainloop, pa_operation* operation)
{
    if (!operation)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(mainloop);
    pa_operation_unref(operation);
}

} // namespace

// Callbacks are detached under the lock before the streams and context go, so no callback reaches
// this object mid-teardown; the loop is stopped only after unlocking, since stopping joins the
// loop thread.
AudioCapture::~AudioCapture()
{
    if (!m_mainloop)
        return;
    pa_threaded_mainloop_lock(m_mainloop);
    for (Input& input : m_sources) {
        if (input.stream) {
            pa_stream_set_read_callback(input.stream, nullptr, nullptr);
            pa_stream_set_state_callback(input.stream, nullptr, nullptr);
            pa_stream_disconnect(input.stream);
            pa_stream_unref(input.stream);
            input.stream = nullptr;
        }
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_unlock(m_mainloop);
    pa_threaded_mainloop_stop(m_mainloop);
    pa_threaded_mainloop_free(m_mainloop);
}

void AudioCapture::onContextState(pa_context*, void* self)
{
    pa_threaded_mainloop_signal(static_cast<AudioCapture*>(self)->m_mainloop, 0);
}

void AudioCapture::onStreamState(pa_stream* stream, void* data)
{
    auto* input = static_cast<Input*>(data);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED)
        input->failed = true;
}

// Returns an empty text on success, otherwise a short reason; a source that is absent or fails to
// open is only left without a stream, not an error.
QString AudioCapture::open()
{
    m_mainloop = pa_threaded_mainloop_new();
    if (!m_mainloop)
        return QStringLiteral("no sound server");
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "ScreenCap");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "divazudarozuizer.screencap");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_mainloop), "ScreenCap",
                                             properties);
    pa_proplist_free(properties);
    if (!m_context)
        return QStringLiteral("no sound server");
    pa_context_set_state_callback(m_context, &AudioCapture::onContextState, this);
    // With NOAUTOSPAWN no server is started when none runs, and the connection then fails.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return QStringLiteral("no sound server");
    pa_threaded_mainloop_lock(m_mainloop);
    if (pa_threaded_mainloop_start(m_mainloop) < 0) {
        pa_threaded_mainloop_unlock(m_mainloop);
        return QStringLiteral("no sound server");
    }
    // The state check and the wait both happen under the lock, so a state change between them
    // cannot be missed. The loop waits through the connecting states; any failed or terminated
    // state ends open() with an error.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state)) {
            pa_threaded_mainloop_unlock(m_mainloop);
            return QStringLiteral("no sound server");
        }
        pa_threaded_mainloop_wait(m_mainloop);
    }
    m_ready = true;

    ServerInfo server;
    server.mainloop = m_mainloop;
    waitFor(m_mainloop, pa_context_get_server_info(
                            m_context,
                            [](pa_context*, const pa_server_info* info, void* data) {
                                auto* server = static_cast<ServerInfo*>(data);
                                if (info) {
                                    server->defaultSource = info->default_source_name;
                                    server->defaultSink = info->default_sink_name;
                                }
                                pa_threaded_mainloop_signal(server->mainloop, 0);
                            },
                            &server));

    // Called with the loop locked, like every wait here.
    auto lookUp = [this](const QByteArray& name) {
        SourceInfo source;
        source.mainloop = m_mainloop;
        if (name.isEmpty())
            return source;
        waitFor(m_mainloop, pa_context_get_source_info_by_name(
                                m_context, name.constData(),
                                [](pa_context*, const pa_source_info* info, int eol, void* data) {
                                    auto* source = static_cast<SourceInfo*>(data);
                                    // The callback also runs once more with eol set to end the
                                    // list; only a real entry counts.
                                    if (info && !eol) {
                                        source->found = true;
                                        source->isMonitor =
                                            info->monitor_of_sink != PA_INVALID_INDEX;
                                    }
                                    pa_threaded_mainloop_signal(source->mainloop, 0);
                                },
                                &source));
        return source;
    };
    // A default source that is only a monitor is no microphone.
    const SourceInfo microphone = lookUp(server.defaultSource);
    if (microphone.found && !microphone.isMonitor)
        m_sources[Microphone].stream =
            openStream(m_sources[Microphone], server.defaultSource.constData(), "microphone");
    // The default sink's monitor, named with PulseAudio's ".monitor" suffix; empty when there is
    // no default sink, which lookUp reports as not found.
    const QByteArray monitor =
        server.defaultSink.isEmpty() ? QByteArray() : server.defaultSink + ".monitor";
    if (lookUp(monitor).found)
        m_sources[SystemSound].stream =
            openStream(m_sources[SystemSound], monitor.constData(), "system sound");
    // Set while the loop is still locked, so onRead, which logs the name, cannot run before it is
    // there.
    m_sources[Microphone].name = QString::fromUtf8(server.defaultSource);
    m_sources[SystemSound].name = QString::fromUtf8(monitor);
    pa_threaded_mainloop_unlock(m_mainloop);
    return {};
}

// A null return leaves the input without a stream, and read, readyUntilUs and latencyUs then skip
// it.
pa_stream* AudioCapture::openStream(Input& input, const char* device, const char* title)
{
    pa_sample_spec spec;
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = kSampleRate;
    spec.channels = kChannels;
    pa_stream* stream = pa_stream_new(m_context, title, &spec, nullptr);
    if (!stream)
        return nullptr;
    pa_stream_set_state_callback(stream, &AudioCapture::onStreamState, &input);
    pa_stream_set_read_callback(stream, &AudioCapture::onRead, this);
    // -1 leaves those lengths to the server; fragsize asks for pieces of kFragmentUs, which
    // ADJUST_LATENCY lets the server match.
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = uint32_t(-1);
    attributes.prebuf = uint32_t(-1);
    attributes.minreq = uint32_t(-1);
    attributes.fragsize = uint32_t(pa_usec_to_bytes(kFragmentUs, &spec));
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                         PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(stream, device, &attributes, flags) < 0) {
        pa_stream_unref(stream);
        return nullptr;
    }
    return stream;
}

// Runs on the loop thread with its lock held, and reads every piece waiting until none is left.
void AudioCapture::onRead(pa_stream* stream, size_t, void* data)
{
    auto* self = static_cast<AudioCapture*>(data);
    // Any stream that is not the microphone's is taken as the system sound's.
    Input& input = self->m_sources[Microphone].stream == stream ? self->m_sources[Microphone]
                                                                : self->m_sources[SystemSound];
    // The first sample waiting to be read was heard this long ago (what the
    // source holds plus what waits in the stream).
    // How late sound reaches us, for how long a recording's end waits for
    // it; the largest of late. A monitor's figure is negative (the output's
    // sound reaches it before the speakers play it) and counts as none.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative)
        latency = 0;
    // Rises at once but decays by 2% per read, so one late burst fades: 100000 held and 20000 new
    // give max(20000, 98000) = 98000.
    input.latencyUs = std::max<qint64>(qint64(latency), input.latencyUs.load() * 49 / 50);
    // The sound waiting here arrived up to now: its first sample was heard
    // that long ago. (The server's latency figures would say more exactly,
    // but they wander by hundreds of milliseconds while a stream settles.)
    const size_t waiting = pa_stream_readable_size(stream) / (sizeof(float) * kChannels);
    qint64 heardUs = monotonicUs() - qint64(framesToUs(waiting));
    for (;;) {
        const void* bytes = nullptr;
        size_t length = 0;
        if (pa_stream_peek(stream, &bytes, &length) < 0 || length == 0)
            return;
        // count is in samples of all channels together; a frame is kChannels samples.
        const size_t count = length / sizeof(float);
        if (bytes) {
            self->append(input, static_cast<const float*>(bytes), count, heardUs);
        } else {
            // A hole in the stream: that long was silent.
            std::vector<float> silence(count, 0.0f);
            self->append(input, silence.data(), count, heardUs);
        }
        // The next piece was heard right after this one, so its stamp moves on by this piece's
        // length in frames.
        heardUs += qint64(framesToUs(count / kChannels));
        pa_stream_drop(stream);
    }
}

// Peaks are kept as atomics without the lock; the buffer and its front time change only under
// m_lock.
void AudioCapture::append(Input& input, const float* data, size_t count, qint64 heardUs)
{
    float peak = 0;
    for (size_t i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(data[i]));
    if (peak > input.level.load())
        input.level = peak;
    if (peak > input.peakSinceClear.load())
        input.peakSinceClear = peak;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!input.clock.placed())
        WriteLog("ScreenCap: sound from %s", input.name.toUtf8().constData());
    // Where the new piece would start on the buffer's own timeline; whatever follow returns for it
    // against heardUs moves the whole buffer's front time.
    const double expected = input.frontUs + framesToUs(input.samples.size() / kChannels);
    input.frontUs += input.clock.follow(expected, heardUs, monotonicUs(), count / kChannels);
    input.samples.insert(input.samples.end(), data, data + count);
    const size_t limit = kMaxBufferedFrames * kChannels;
    // The oldest samples beyond four seconds go, and frontUs moves on by their length so the
    // remaining samples keep their times.
    if (input.samples.size() > limit) {
        const size_t excess = input.samples.size() - limit;
        input.samples.erase(input.samples.begin(), input.samples.begin() + ptrdiff_t(excess));
        input.frontUs += framesToUs(excess / kChannels);
    }
}

QString AudioCapture::sourceName(Source source) const
{
    return m_sources[source].name;
}

// The peak since the last call, zeroed in the same atomic step, so each peak is reported once.
float AudioCapture::takeLevel(Source source)
{
    return m_sources[source].level.exchange(0);
}

void AudioCapture::clear()
{
    // Only peakSinceClear is reset; buffered sound and level stay.
    for (Input& input : m_sources)
        input.peakSinceClear = 0;
}

// The earliest end among enabled sources holding sound, so a mix up to it has every source's
// sound; 0 when none holds any.
qint64 AudioCapture::readyUntilUs() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    qint64 until = 0;
    for (const Input& input : m_sources) {
        if (!input.enabled || !input.stream || input.samples.empty())
            continue;
        const qint64 end = qint64(input.frontUs + framesToUs(input.samples.size() / kChannels));
        until = until == 0 ? end : std::min(until, end);
    }
    return until;
}

qint64 AudioCapture::latencyUs() const
{
    qint64 most = 0;
    for (const Input& input : m_sources)
        if (input.enabled && input.stream)
            most = std::max(most, input.latencyUs.load());
    return most;
}

// Mixes the interleaved span of frames starting at fromUs into out. Sound used, or older than
// fromUs, leaves the buffers, and a source that has no sound for part of the span leaves silence
// there.
void AudioCapture::read(float* out, int frames, qint64 fromUs)
{
    const size_t count = size_t(frames) * kChannels;
    std::fill(out, out + count, 0.0f);
    const double untilUs = double(fromUs) + framesToUs(size_t(frames));
    std::lock_guard<std::mutex> guard(m_lock);
    for (Input& input : m_sources) {
        if (!input.enabled || !input.stream)
            continue;
        // What was heard before fromUs is not wanted any more.
        const double late = double(fromUs) - input.frontUs;
        // Rounded to frames and capped at the buffer's size.
        if (late > 0) {
            const size_t drop = std::min(
                input.samples.size(), size_t(std::llround(late * kSampleRate / 1e6)) * kChannels);
            input.samples.erase(input.samples.begin(), input.samples.begin() + ptrdiff_t(drop));
            input.frontUs += framesToUs(drop / kChannels);
        }
        // No sound yet, or it all starts after the span ends and is kept for a later read.
        if (input.samples.empty() || input.frontUs >= untilUs)
            continue;
        // Silence before the first sound of this source in the span.
        const size_t offset = std::min(
            count, size_t(std::max<long long>(
                       0, std::llround((input.frontUs - double(fromUs)) * kSampleRate / 1e6))) *
                       kChannels);
        // A gap of 1 to kRepeatFrames frames repeats the buffer's first frame channel by channel;
        // a longer gap stays silent.
        if (offset > 0 && offset <= kRepeatFrames * kChannels)
            for (size_t i = 0; i < offset; ++i)
                out[i] += input.samples[i % kChannels];
        // Capped at what the span has left after the offset; the rest stays buffered, and frontUs
        // moves past what was used.
        const size_t taken = std::min(count - offset, input.samples.size());
        for (size_t i = 0; i < taken; ++i)
            out[offset + i] += input.samples[i];
        input.samples.erase(input.samples.begin(), input.samples.begin() + ptrdiff_t(taken));
        input.frontUs += framesToUs(taken / kChannels);
    }
    // Two sources added can pass full scale; clamping keeps the mix in [-1, 1].
    for (size_t i = 0; i < count; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

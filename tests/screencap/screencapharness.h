/*
 * Runs the program under test as a child process inside a private temporary tree, optionally
 * alongside a private PulseAudio server listening on a socket in that tree. setUp must come first:
 * it builds the folders, writes the config that names the capture folder and fills the environment
 * that pulseaudio, pactl and the program all inherit. A test then goes through startSoundServer,
 * start, send or record, and stop; each step waits for its own line to appear in the program's log
 * after the offset read just before it. The static helpers run ffprobe and ffmpeg on finished
 * recordings and turn their output into stream facts, samples, pictures or a pitch.
 */
#pragma once

// Runs the real ScreenCap under the test's X server with a sound server of
// its own: an isolated home, runtime and state folder, a capture folder, and
// PulseAudio with a null sink ("lesson") and, when asked, a 440 Hz tone in
// the default source (the microphone).

#include "platform/windowmessageclient.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

class ScreenCapHarness
{
public:
    static QString program() { return QStringLiteral(DIVAZU_BUILD_DIR "/ScreenCap"); }

    bool setUp()
    {
        // When the temporary folder could not be created, none of the paths below exist, so the
        // harness cannot be used.
        if (!m_dir.isValid())
            return false;
        QDir root(m_dir.path());
        // mkpath creates parents, so the last entry also creates home/Documents; home/.config is
        // only named in XDG_CONFIG_HOME, not created here.
        for (const char* sub : {"home", "run", "state", "cap", "home/Documents/DivazuDarozuizer"})
            root.mkpath(QLatin1String(sub));
        // Owner-only access on the runtime folder, as XDG_RUNTIME_DIR expects; the PulseAudio
        // socket and the program's runtime folder both live in it.
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Needs only m_dir, so it can run before the environment is filled.
        setCaptureFolder(captureFolder());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                     root.filePath(QStringLiteral("home/.config")));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        m_env.insert(QStringLiteral("DIVAZU_LOG_FILE"), logPath());
        m_env.insert(QStringLiteral("PULSE_SERVER"), pulseServer());
        // Keeps the test's own session from steering the child away from the test's X server.
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The test plays its own sounds into the same server.
        qputenv("PULSE_SERVER", pulseServer().toLocal8Bit());
        return true;
    }

    // The program is stopped before the sound server, so it can finish a recording while its
    // sources still exist.
    ~ScreenCapHarness()
    {
        stop();
        stopSoundServer();
    }

    QString path(const QString& relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString captureFolder() const { return path(QStringLiteral("cap")); }
    QString logPath() const { return path(QStringLiteral("log.txt")); }
    QString runtimeFolder() const { return path(QStringLiteral("run/divazudarozuizer")); }
    QString pulseServer() const
    {
        // The socket path matches the socket= argument given to the native protocol module in
        // startSoundServer.
        return QStringLiteral("unix:") + path(QStringLiteral("run/pulse-native"));
    }
    QProcessEnvironment environment() const { return m_env; }

    void setCaptureFolder(const QString& folder)
    {
        // Truncate replaces any earlier setting, so a later call points the next run at the new
        // folder.
        QFile conf(path(QStringLiteral("home/Documents/DivazuDarozuizer/conf.ini")));
        conf.open(QIODevice::WriteOnly | QIODevice::Truncate);
        conf.write("[quelvo]\r\ncappath=" + folder.toLocal8Bit() + "\r\n");
    }

    // PulseAudio with a null sink; the tone as default source when microphone.
    bool startSoundServer(bool microphone)
    {
        // Replaces any earlier server, so a test can switch between the plain setup and the
        // microphone setup.
        stopSoundServer();
        m_pulse = std::make_unique<QProcess>();
        m_pulse->setProcessEnvironment(m_env);
        m_pulse->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // -n skips the default script so only the listed modules load; anonymous auth lets pactl
        // and the program connect without a cookie; exit-idle-time=-1 and disallow-exit keep the
        // server alive for the whole test.
        QStringList args{QStringLiteral("-n"),
                         QStringLiteral("--daemonize=no"),
                         QStringLiteral("--exit-idle-time=-1"),
                         QStringLiteral("--use-pid-file=no"),
                         QStringLiteral("--disallow-exit"),
                         QStringLiteral("--log-level=0"),
                         QStringLiteral("-L"),
                         QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                             path(QStringLiteral("run/pulse-native")),
                         QStringLiteral("-L"),
                         QStringLiteral("module-null-sink sink_name=lesson")};
        // The microphone: a source (not a monitor) that hears a sink with a
        // tone playing into it.
        if (microphone)
            args << QStringLiteral("-L") << QStringLiteral("module-null-sink sink_name=room")
                 << QStringLiteral("-L") << QStringLiteral("module-sine sink=room frequency=440")
                 << QStringLiteral("-L")
                 << QStringLiteral("module-remap-source source_name=tone master=room.monitor");
        // With daemonize=no, this QProcess is the server itself, so terminate in stopSoundServer
        // reaches it.
        m_pulse->start(QStringLiteral("pulseaudio"), args);
        if (!m_pulse->waitForStarted(5000))
            return false;
        QElapsedTimer clock;
        clock.start();
        // The socket appears some time after the process starts, so pactl info is retried every
        // 100 ms for up to 10 s.
        while (clock.elapsed() < 10000) {
            // Defaults are set only once the server answers: the tone for the microphone,
            // otherwise the monitor of the lesson sink.
            if (pactl({QStringLiteral("info")}))
                return pactl({QStringLiteral("set-default-sink"), QStringLiteral("lesson")}) &&
                       pactl({QStringLiteral("set-default-source"),
                              microphone ? QStringLiteral("tone")
                                         : QStringLiteral("lesson.monitor")});
            QTest::qWait(100);
        }
        return false;
    }

    void stopSoundServer()
    {
        if (!m_pulse)
            return;
        // terminate sends SIGTERM; kill follows after 3 s, and the last wait lets the process end
        // before the QProcess is destroyed.
        m_pulse->terminate();
        if (!m_pulse->waitForFinished(3000))
            m_pulse->kill();
        m_pulse->waitForFinished(1000);
        m_pulse.reset();
    }

    bool pactl(const QStringList& args) const
    {
        QProcess process;
        process.setProcessEnvironment(m_env);
        process.start(QStringLiteral("pactl"), args);
        // A timeout, a crash or any non-zero exit code all count as failure.
        return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // Starts ScreenCap and waits until it listens for messages and, with a
    // sound server running, hears its sources (as a user sees the meters
    // move before starting; a new stream takes a moment to deliver).
    bool start(const QStringList& args = {})
    {
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(m_env);
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        // Waits below only look past this offset, so lines left in the log by an earlier run
        // cannot satisfy them.
        const qsizetype before = log().size();
        m_program->start(program(), args);
        if (!m_program->waitForStarted(5000))
            return false;
        if (!waitForLog("ScreenCap: ready", 15000, before))
            return false;
        // Without a sound server, readiness alone is enough; with one, the 'sound from' line must
        // also appear.
        return !m_pulse || waitForLog("ScreenCap: sound from", 10000, before);
    }

    QProcess* process() { return m_program.get(); }

    // Exits in order (a recording is finished first).
    bool stop()
    {
        // Returns early when the program was never started or has already exited, so the
        // destructor can call this after an explicit stop.
        if (!m_program || m_program->state() == QProcess::NotRunning)
            return true;
        // Asks through the message channel instead of a signal, so the program ends a running
        // recording itself; the send result is ignored and the 15 s wait decides.
        send("Exit");
        const bool ended = m_program->waitForFinished(15000);
        if (!ended)
            m_program->kill();
        m_program->waitForFinished(2000);
        // A program that had to be killed still reports false.
        return ended;
    }

    SendResult send(const QByteArray& text)
    {
        // The runtime folder passed is the one inside the private XDG_RUNTIME_DIR that the
        // program's environment names.
        return sendWindowMessage(QStringLiteral("ScreenCap"), text, 15000, 0, runtimeFolder());
    }

    QByteArray log() const
    {
        QFile file(logPath());
        // A missing or unreadable log reads as empty, so waits simply keep polling.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Waits for text in the log after its first from bytes.
    bool waitForLog(const QByteArray& text, int timeoutMs, qsizetype from = 0) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            // Re-reads the whole file every 50 ms; qWait keeps the event loop running in between.
            if (log().indexOf(text, from) >= 0)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // Records for the given time through the messages; the new file's path.
    QString record(int milliseconds)
    {
        // One offset serves both waits, so the 'recording' and 'idle' lines must both be new; any
        // failed step returns an empty string.
        const qsizetype before = log().size();
        if (send("Start") != SendResult::Handled ||
            !waitForLog("ScreenCap: recording", 5000, before))
            return {};
        // The length is wall time between the two messages, so the file is only roughly this long.
        QTest::qWait(milliseconds);
        if (send("Stop") != SendResult::Handled || !waitForLog("ScreenCap: idle", 10000, before))
            return {};
        // Takes the most recently modified .mp4 in the capture folder to be the one just made.
        return newestRecording();
    }

    QString newestRecording() const
    {
        const QFileInfoList files =
            QDir(captureFolder()).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
        return files.isEmpty() ? QString() : files.first().absoluteFilePath();
    }

    // ffprobe's "key=value" lines for the streams and the container.
    static QMap<QString, QString> probe(const QString& file, const QString& stream)
    {
        QProcess ffprobe;
        // -count_packets fills nb_read_packets by reading the whole stream; stream picks one
        // stream, such as v:0 or a:0.
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-select_streams"), stream, QStringLiteral("-count_packets"),
                       QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,width,height,r_frame_rate,nb_read_packets,"
                                      "duration:format=duration"),
                       QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), file});
        QMap<QString, QString> values;
        // A failed or timed-out run gives an empty map.
        if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
            return values;
        for (const QByteArray& line : ffprobe.readAllStandardOutput().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            // Keeps only the first value of a key. Stream lines are printed before the format
            // line, so 'duration' holds the stream's duration, not the container's.
            if (eq > 0 && !values.contains(QString::fromLatin1(line.left(eq))))
                values.insert(QString::fromLatin1(line.left(eq)),
                              QString::fromLatin1(line.mid(eq + 1)));
        }
        return values;
    }

    // The decoded sound, mono at 48 kHz.
    static std::vector<float> sound(const QString& file)
    {
        // f32le mono: every 4 bytes are one little-endian float sample, 48000 per second.
        const QByteArray raw =
            decode(file, {QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
                          QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"),
                          QStringLiteral("f32le")});
        // Integer division drops a trailing partial sample.
        std::vector<float> samples(size_t(raw.size()) / sizeof(float));
        memcpy(samples.data(), raw.constData(), samples.size() * sizeof(float));
        return samples;
    }

    // The decoded sound, mono at 48 kHz, handed over in pieces as it comes
    // (an hour of it would not fit in memory at once).
    static bool eachSoundPiece(const QString& file,
                               const std::function<void(const float*, size_t)>& piece)
    {
        // Holds the bytes of a sample that was split across two reads until the rest arrives.
        QByteArray pending;
        return decodeEach(file,
                          {QStringLiteral("-vn"), QStringLiteral("-ac"), QStringLiteral("1"),
                           QStringLiteral("-ar"), QStringLiteral("48000"), QStringLiteral("-f"),
                           QStringLiteral("f32le")},
                          [&](const QByteArray& bytes) {
                              pending += bytes;
                              // Example: 10 pending bytes give 2 samples, and 2 bytes stay for the
                              // next read; piece can be called with a count of 0.
                              const size_t count = size_t(pending.size()) / sizeof(float);
                              std::vector<float> samples(count);
                              memcpy(samples.data(), pending.constData(), count * sizeof(float));
                              pending.remove(0, qsizetype(count * sizeof(float)));
                              piece(samples.data(), count);
                          });
    }

    // The pictures, each scaled to width × height RGB; only the part crop of
    // each when it is given.
    static QByteArray pictures(const QString& file, int width, int height, const QRect& crop = {})
    {
        // An empty crop adds no filter. Otherwise crop runs before scale, so the area is cut at
        // full size and then scaled; QRect(10,20,100,50) gives crop=100:50:10:20.
        const QString cropped = crop.isEmpty() ? QString()
                                               : QStringLiteral("crop=%1:%2:%3:%4,")
                                                     .arg(crop.width())
                                                     .arg(crop.height())
                                                     .arg(crop.x())
                                                     .arg(crop.y());
        // The result is width × height × 3 bytes per picture, with the pictures back to back.
        return decode(file,
                      {QStringLiteral("-an"), QStringLiteral("-vf"),
                       cropped + QStringLiteral("scale=%1:%2:flags=area").arg(width).arg(height),
                       QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"),
                       QStringLiteral("rawvideo")});
    }

    // The pitch of a tone: 48000 over the middle length of its periods, each
    // from one rising pass through the tone's middle to the next. A pass
    // counts only once the sound has been well below, so the coder's noise
    // near zero and a short gap in the sound do not count as periods.
    static double pitch(const std::vector<float>& samples, size_t from, size_t to)
    {
        // A sample must fall below −0.05 before a rise counts; this hysteresis keeps small noise
        // around zero from counting.
        constexpr float level = 0.05f;
        std::vector<double> periods;
        bool below = false;
        double lastRise = -1;
        for (size_t i = from + 1; i < to && i < samples.size(); ++i) {
            if (samples[i] < -level) {
                below = true;
            } else if (below && samples[i - 1] < 0 && samples[i] >= 0) {
                below = false;
                const double rise =
                    double(i - 1) + samples[i - 1] / double(samples[i - 1] - samples[i]);
                if (lastRise >= 0)
                    periods.push_back(rise - lastRise);
                lastRise = rise;
            }
        }
        // Fewer than two counted rises give no period, so the pitch is 0.
        if (periods.empty())
            return 0;
        // The median is found without a full sort; with an even count it is the upper middle.
        // Periods of 109.09 samples give 48000/109.09 ≈ 440 Hz.
        std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
        return 48000 / periods[periods.size() / 2];
    }

    static QByteArray fileHead(const QString& file, qint64 bytes)
    {
        QFile f(file);
        // Reads at most the given number of bytes; a file that cannot be opened gives empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
    }

private:
    // Runs the same ffmpeg command as decode ('-' sends output to standard output), but hands each
    // read to piece instead of keeping it.
    static bool decodeEach(const QString& file, const QStringList& output,
                           const std::function<void(const QByteArray&)>& piece)
    {
        QProcess ffmpeg;
        ffmpeg.start(
            QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file} +
                output + QStringList{QStringLiteral("-")});
        // The loop ends once the output closes or after 30 s without data; the read after
        // waitForFinished collects anything left over.
        while (ffmpeg.waitForReadyRead(30000))
            piece(ffmpeg.readAllStandardOutput());
        ffmpeg.waitForFinished(30000);
        piece(ffmpeg.readAllStandardOutput());
        // Reports success, unlike decode, which returns whatever bytes came, possibly none.
        return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    }

    static QByteArray decode(const QString& file, const QStringList& output)
    {
        QProcess ffmpeg;
        ffmpeg.start(
            QStringLiteral("ffmpeg"),
            QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file} +
                output + QStringList{QStringLiteral("-")});
        QByteArray out;
        while (ffmpeg.waitForReadyRead(30000))
            out += ffmpeg.readAllStandardOutput();
        ffmpeg.waitForFinished(30000);
        out += ffmpeg.readAllStandardOutput();
        return out;
    }

    // Removed with its contents by QTemporaryDir's destructor, which runs after the destructor
    // body has stopped both processes.
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    // Null unless a sound server was started; start uses this to decide whether to wait for sound.
    std::unique_ptr<QProcess> m_pulse;
    std::unique_ptr<QProcess> m_program;
};

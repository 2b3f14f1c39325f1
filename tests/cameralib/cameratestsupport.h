#pragma once

// Shared by the camera library's device tests: a frame callback that keeps
// what it was given, bottom-up BGR pixel lookup, marker pictures and the
// virtual camera variable.

#include "cameralib/cameralib.h"

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

// A frame callback is a plain function: one global sink.
class FrameSink
{
public:
    static FrameSink& instance()
    {
        static FrameSink sink;
        return sink;
    }
    static void callback(unsigned char* data, int width, int height, void*)
    {
        FrameSink& s = instance();
        std::lock_guard<std::mutex> lock(s.m_mutex);
        s.m_width = width;
        s.m_height = height;
        s.m_sentSize = callbackFrameSize();
        s.m_data.assign(data, data + std::size_t(width) * height * 3);
        ++s.m_count;
    }
    void reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_count = 0;
        m_width = m_height = 0;
        m_sentSize = QSize();
        m_data.clear();
    }
    int count() const { return m_count; }
    // Waits (running events) until `more` further frames came; false on timeout.
    bool waitForMore(int more, int timeoutMs = 3000)
    {
        const int target = m_count + more;
        QElapsedTimer t;
        t.start();
        while (m_count < target && t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return m_count >= target;
    }
    QSize size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return QSize(m_width, m_height);
    }
    // The last frame's size as the camera sent it.
    QSize sentSize() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sentSize;
    }
    // The pixel at (x, y) counted from the top of the picture.
    QColor pixel(int x, int y) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return QColor();
        const std::size_t at = (std::size_t(m_height - 1 - y) * m_width + x) * 3;
        return QColor(m_data[at + 2], m_data[at + 1], m_data[at]);
    }
    // The whole frame as a top-down picture.
    QImage image() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        QImage out(m_width, m_height, QImage::Format_BGR888);
        for (int y = 0; y < m_height; ++y)
            memcpy(out.scanLine(y), m_data.data() + std::size_t(m_height - 1 - y) * m_width * 3,
                   std::size_t(m_width) * 3);
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::atomic<int> m_count{0};
    int m_width = 0;
    int m_height = 0;
    QSize m_sentSize;
    std::vector<unsigned char> m_data;
};

inline bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
inline bool isGrey(const QColor& c, int tolerance = 6)
{
    return qAbs(c.red() - c.green()) <= tolerance && qAbs(c.green() - c.blue()) <= tolerance;
}

// White picture with a red square (the marker) centred at `centre` and a
// blue square in the bottom-right corner: which way up and which side is
// left shows in any copy of it.
inline QImage markerPicture(const QSize& size, const QRect& marker)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(marker, QColor(255, 0, 0));
    p.fillRect(
        QRect(size.width() * 7 / 8, size.height() * 7 / 8, size.width() / 10, size.height() / 10),
        QColor(0, 0, 255));
    return image;
}

// The standard output of a program run to its end; its standard error goes
// to errors, or is dropped. Not QProcess: Qt starts children with a clone() that shares the
// parent's memory, and ThreadSanitizer's handling of that marks the parent
// itself as forked; it then dies at the next thread start. posix_spawn
// clones inside glibc, out of the sanitizer's sight.
inline QByteArray toolOutput(const QString& program, const QStringList& arguments,
                             QByteArray* errors = nullptr)
{
    QTemporaryFile errorFile;
    if (errors && !errorFile.open())
        return {};
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString& a : arguments)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const QByteArray errorPath = errors ? errorFile.fileName().toLocal8Bit() : "/dev/null";
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(), O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; started == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            text.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    if (started == 0)
        waitpid(pid, nullptr, 0);
    if (errors)
        *errors = errorFile.readAll();
    return text;
}

// Sets DIVAZU_VIRTUAL_CAMERAS for a scope and puts the old value back.
class VirtualCamerasEnv
{
public:
    explicit VirtualCamerasEnv(const QByteArray& value)
        : m_had(qEnvironmentVariableIsSet("DIVAZU_VIRTUAL_CAMERAS")),
          m_old(qgetenv("DIVAZU_VIRTUAL_CAMERAS"))
    {
        qputenv("DIVAZU_VIRTUAL_CAMERAS", value);
    }
    ~VirtualCamerasEnv()
    {
        if (m_had)
            qputenv("DIVAZU_VIRTUAL_CAMERAS", m_old);
        else
            qunsetenv("DIVAZU_VIRTUAL_CAMERAS");
    }

private:
    bool m_had;
    QByteArray m_old;
};

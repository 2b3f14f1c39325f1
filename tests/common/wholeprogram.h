#pragma once

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The program itself, started in a home of its own under a scratch folder:
// bin/ holds a copy of the executable (its conf.ini lands there), home/ is
// HOME (with its XDG folders), state/ XDG_STATE_HOME and run/ the runtime
// folder. Tests drive it with window messages (send), the mouse (xdotool) and
// screenshots (grabScreen), all on the X server of xvfb-run.
class WholeProgram
{
public:
    explicit WholeProgram(const QString& cameras = QStringLiteral("main,sub"))
    {
        QDir root(m_dir.path());
        m_valid = m_dir.isValid();
        for (const char* sub : {"bin", "home", "run", "state"})
            m_valid = m_valid && root.mkpath(QLatin1String(sub));
        m_valid = m_valid &&
                  QFile::setPermissions(root.filePath("run"),
                                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_valid = m_valid && QFile::copy(builtProgram(), root.filePath("bin/divazudarozuizer"));
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("HOME", root.filePath("home"));
        m_env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        m_env.insert("XDG_DATA_HOME", root.filePath("home/.local"));
        m_env.insert("XDG_STATE_HOME", root.filePath("state"));
        m_env.insert("XDG_RUNTIME_DIR", root.filePath("run"));
        m_env.insert("DIVAZU_VIRTUAL_CAMERAS", cameras);
        m_env.insert("DIVAZU_LOG_FILE", logPath());
        m_env.remove("QT_QPA_PLATFORM");
        m_env.remove("WAYLAND_DISPLAY");
    }
    ~WholeProgram()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    static QString builtProgram() { return QStringLiteral(DIVAZU_BUILD_DIR "/divazudarozuizer"); }

    // The scratch folder was made and the program copied into it.
    bool isValid() const { return m_valid; }
    // A path under the scratch folder, e.g. "home/Documents/DivazuDarozuizer".
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // The program's environment; change it before start().
    QProcessEnvironment& environment() { return m_env; }
    QProcess& process() { return m_program; }

    // Starts the copy; its output goes to the test's.
    bool start(const QStringList& arguments = {})
    {
        m_program.setProcessEnvironment(m_env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        m_program.start(path("bin/divazudarozuizer"), arguments);
        return m_program.waitForStarted(10000);
    }
    QString logPath() const { return path(QStringLiteral("divazudarozu.log")); }
    QByteArray log() const { return readAll(logPath()); }
    // The per-user data folder, which holds the user's conf.ini.
    QString dataFolder() const { return path(QStringLiteral("home/Documents/DivazuDarozuizer")); }

    static QByteArray readAll(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Writes the user's conf.ini before the start.
    bool writeUserConf(const QByteArray& content) const
    {
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + QStringLiteral("/conf.ini"));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    }

    // Waits until the program has set itself up and its bar answers window
    // messages; false after 40 seconds.
    bool waitUntilReady() const
    {
        QDeadlineTimer deadline(40000);
        while (!deadline.hasExpired()) {
            if (log().contains("初始化设置完成") &&
                send(QStringLiteral("RuvadaRuvuv"), QStringLiteral("Hello")) == 0)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    // One window message through divazu-send: its exit code, -1 without an
    // answer within ten seconds.
    int send(const QString& title, const QString& text) const
    {
        QProcess sender;
        sender.setProcessEnvironment(m_env);
        sender.start(QStringLiteral(DIVAZU_BUILD_DIR "/divazu-send"), {title, text});
        return sender.waitForFinished(10000) ? sender.exitCode() : -1;
    }
    // Sends without waiting for the answer; the caller reads the exit code.
    std::unique_ptr<QProcess> sendLater(const QString& title, const QString& text) const
    {
        auto sender = std::make_unique<QProcess>();
        sender->setProcessEnvironment(m_env);
        sender->start(QStringLiteral(DIVAZU_BUILD_DIR "/divazu-send"), {title, text});
        return sender;
    }
    void kill()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }
    // Ends the program with "Exit" to the launcher; true when it ended.
    bool stop()
    {
        if (m_program.state() == QProcess::NotRunning)
            return true;
        send(QStringLiteral("RuvadaRuvuv"), QStringLiteral("Exit"));
        return m_program.waitForFinished(10000);
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QProcessEnvironment m_env;
    QProcess m_program;
};

// The screen, or a part of it, as RGB32.
inline QImage grabScreen(const QRect& rect = QRect(0, 0, -1, -1))
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// xdotool with these arguments: its exit code.
inline int xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments);
}

// Whether a window with exactly this title exists.
inline bool windowExists(const QString& title)
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"),
                                             QLatin1Char('^') + title + QLatin1Char('$')});
    return search.waitForFinished(5000) && search.exitCode() == 0 &&
           !search.readAllStandardOutput().trimmed().isEmpty();
}

// Where xwininfo finds the window with that name; empty when there is none
// or it is not mapped.
inline QRect windowRect(const QString& name)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), name});
    if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
        return {};
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    if (!text.contains(QStringLiteral("IsViewable")))
        return {};
    auto value = [&text](const char* key) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(key)));
        return line.match(text).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

// A left click at a point of the screen.
inline bool click(const QPoint& at)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

// The centre of the launcher bar's button at index (0 top, 7 bottom).
inline QPoint barButton(int index)
{
    const QRect bar = windowRect(QStringLiteral("RuvadaRuvuv"));
    const int buttonHeight = (bar.height() - 7 * 2) / 8;
    return bar.topLeft() + QPoint(bar.width() / 2, index * (buttonHeight + 2) + buttonHeight / 2);
}

// How many colours a picture shows, looking at every step-th pixel of every
// step-th row: a few for an empty or grey area, many for a camera's picture.
inline int distinctColours(const QImage& image, int step = 4)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += step)
        for (int x = 0; x < image.width(); x += step)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return int(colours.size());
}

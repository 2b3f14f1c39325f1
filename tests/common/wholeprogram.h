#pragma once

// The real program under the X server of xvfb-run: a copy of it in a private
// home with its own runtime folder, log and virtual cameras, started and
// driven from outside with divazu-send and xdotool.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class WholeProgram
{
public:
    static QString buildDir() { return QStringLiteral(DIVAZU_BUILD_DIR); }

    // cameras: the DIVAZU_VIRTUAL_CAMERAS value. False when the copy or the
    // folders cannot be made.
    bool prepare(const QString& cameras = QStringLiteral("main,sub"))
    {
        if (!m_dir.isValid())
            return false;
        QDir root(m_dir.path());
        for (const char* sub : {"bin", "home", "run", "state"})
            if (!root.mkpath(QLatin1String(sub)))
                return false;
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A copy, so that the program's own conf.ini lands here.
        if (!QFile::copy(buildDir() + QStringLiteral("/divazudarozuizer"), binary()))
            return false;
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"),
                     root.filePath(QStringLiteral("home/.config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local")));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        m_env.insert(QStringLiteral("DIVAZU_LOG_FILE"), logPath());
        m_env.insert(QStringLiteral("DIVAZU_VIRTUAL_CAMERAS"), cameras);
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return true;
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString binary() const { return path(QStringLiteral("bin/divazudarozuizer")); }
    QString logPath() const { return path(QStringLiteral("divazudarozu.log")); }
    // The per-user data folder, which holds the user's conf.ini.
    QString dataFolder() const { return path(QStringLiteral("home/Documents/DivazuDarozuizer")); }
    QByteArray log() const { return readAll(logPath()); }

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

    // Starts the program and waits until its bar answers window messages.
    bool start()
    {
        QFile::remove(logPath());
        m_program = std::make_unique<QProcess>();
        m_program->setProcessEnvironment(m_env);
        m_program->setWorkingDirectory(m_dir.path());
        m_program->setProcessChannelMode(QProcess::ForwardedChannels);
        m_program->start(binary(), {});
        if (!m_program->waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(40000);
        while (!deadline.hasExpired()) {
            if (log().contains("初始化设置完成") &&
                send(QStringLiteral("RuvadaRuvuv"), "Hello") == 0)
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    QProcess& program() { return *m_program; }

    void kill()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished(5000);
        }
    }

    // divazu-send's exit code: 0 handled, 1 nobody listens, 2 timeout; -1
    // when divazu-send itself did not end within 10 seconds.
    int send(const QString& title, const QString& text) const
    {
        QProcess sender;
        sender.setProcessEnvironment(m_env);
        sender.start(buildDir() + QStringLiteral("/divazu-send"), {title, text});
        return sender.waitForFinished(10000) ? sender.exitCode() : -1;
    }

    // Sends without waiting for the answer; the caller reads the exit code.
    std::unique_ptr<QProcess> sendLater(const QString& title, const QString& text) const
    {
        auto sender = std::make_unique<QProcess>();
        sender->setProcessEnvironment(m_env);
        sender->start(buildDir() + QStringLiteral("/divazu-send"), {title, text});
        return sender;
    }

    // Where xwininfo finds the mapped window with that name; empty when there
    // is none or it is not mapped.
    static QRect windowRect(const QString& name)
    {
        QProcess xwininfo;
        xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), name});
        if (!xwininfo.waitForFinished(5000) || xwininfo.exitCode() != 0)
            return {};
        const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
        if (!text.contains(QStringLiteral("IsViewable")))
            return {};
        auto value = [&text](const char* key) {
            const QRegularExpression line(
                QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(key)));
            return line.match(text).captured(1).toInt();
        };
        return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                     value("Height"));
    }

    static bool click(const QPoint& at)
    {
        return QProcess::execute(QStringLiteral("xdotool"),
                                 {QStringLiteral("mousemove"), QString::number(at.x()),
                                  QString::number(at.y()), QStringLiteral("click"),
                                  QStringLiteral("1")}) == 0;
    }

    // The centre of the launcher bar's button at index (0 top, 7 bottom).
    static QPoint barButton(int index)
    {
        const QRect bar = windowRect(QStringLiteral("RuvadaRuvuv"));
        const int buttonHeight = (bar.height() - 7 * 2) / 8;
        return bar.topLeft() +
               QPoint(bar.width() / 2, index * (buttonHeight + 2) + buttonHeight / 2);
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    std::unique_ptr<QProcess> m_program;
};

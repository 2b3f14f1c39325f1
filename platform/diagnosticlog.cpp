/*
 * Builds each log line in memory (a timestamp, the formatted message with its line breaks turned
 * to spaces, and a fixed tail), then appends it to the file with one write under a process-wide
 * mutex. WriteLog and writeLogTo both end in vwriteLogTo; WriteLog takes its path from
 * diagnosticLogPath and the current local time.
 */
#include "platform/diagnosticlog.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// Lines from different threads must not interleave inside one line.
std::mutex& logMutex()
{
    // Built on its first call; C++ makes that first construction thread-safe.
    static std::mutex mutex;
    return mutex;
}

} // namespace

QString diagnosticLogPath()
{
    const QString overridden = qEnvironmentVariable("DIVAZU_LOG_FILE");
    if (!overridden.isEmpty())
        return overridden;
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules require, and
    // ~/.local/state is used instead.
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome))
        stateHome = QDir::homePath() + QStringLiteral("/.local/state");
    return stateHome + QStringLiteral("/DivazuDarozuizer/divazudarozu.log");
}

void vwriteLogTo(const QString& path, const QDateTime& localTime, const char* format, va_list args)
{
    if (path.isEmpty() || !format)
        return;

    const QDate date = localTime.date();
    const QTime time = localTime.time();
    char stamp[64];
    const int stampLength =
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d   ", date.year(),
                      date.month(), date.day(), time.hour(), time.minute(), time.second());
    // A failed or empty stamp drops the whole line.
    if (stampLength <= 0)
        return;

    va_list sizing;
    va_copy(sizing, args);
    // With a null buffer of size zero, vsnprintf only returns the length the message needs. args
    // is copied because one va_list can be walked only once, and it is walked again below.
    const int messageLength = std::vsnprintf(nullptr, 0, format, sizing);
    va_end(sizing);
    if (messageLength < 0)
        return;

    static const char tail[] = "  quelvovisual\r\n";
    QByteArray line;
    line.reserve(stampLength + messageLength + int(sizeof tail));
    line.append(stamp, stampLength);
    // One more byte for the NUL that vsnprintf writes; messages under 512 bytes stay on the stack.
    QVarLengthArray<char, 512> message(messageLength + 1);
    std::vsnprintf(message.data(), message.size(), format, args);
    // One entry, one line: a message of several lines (a notice's text) is
    // written on one.
    std::replace_if(
        message.begin(), message.begin() + messageLength,
        [](char c) { return c == '\n' || c == '\r'; }, ' ');
    line.append(message.constData(), messageLength);
    line.append(tail, int(sizeof tail) - 1);

    const QByteArray nativePath = QFile::encodeName(path);
    std::lock_guard<std::mutex> lock(logMutex());
    // Append mode puts every write at the file's end, even when another process wrote in the
    // meantime.
    std::FILE* file = std::fopen(nativePath.constData(), "ab");
    if (!file) {
        // A fresh home has no state folder yet; one attempt to make it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        file = std::fopen(nativePath.constData(), "ab");
        if (!file)
            return;
    }
    // One write per line keeps lines whole when two processes share the file.
    std::fwrite(line.constData(), 1, size_t(line.size()), file);
    std::fclose(file);
}

void writeLogTo(const QString& path, const QDateTime& localTime, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwriteLogTo(path, localTime, format, args);
    va_end(args);
}

void WriteLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vwriteLogTo(diagnosticLogPath(), QDateTime::currentDateTime(), format, args);
    va_end(args);
}

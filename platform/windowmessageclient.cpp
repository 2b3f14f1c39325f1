/*
 * Reaches another window through a local socket named after its title in the runtime folder:
 * windowExists only connects and disconnects, while sendWindowMessage connects, writes the encoded
 * message and waits for an answer, all within one deadline.
 */
#include "platform/windowmessageclient.h"

#include "platform/runtimedirectory.h"
#include "platform/windowmessagedecoder.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <optional>

namespace {

std::optional<QString> socketPath(const QString& title, const QString& folder)
{
    if (!isValidWindowTitle(title))
        return std::nullopt;
    QString dir = folder;
    if (dir.isEmpty()) {
        const std::optional<QString> runtime = runtimeDirectory();
        if (!runtime)
            return std::nullopt;
        dir = *runtime;
    }
    return dir + QLatin1Char('/') + title;
}

bool connectTo(QLocalSocket& socket, const QString& path, int timeoutMs)
{
    socket.connectToServer(path);
    return socket.waitForConnected(timeoutMs);
}

} // namespace

bool isValidWindowTitle(const QString& title)
{
    // The title becomes a file name in the folder, so it may not be empty, "." or "..", or hold a
    // slash or NUL, and is capped at 200 local bytes.
    return !title.isEmpty() && title != QLatin1String(".") && title != QLatin1String("..") &&
           !title.contains(QLatin1Char('/')) && !title.contains(QChar(0)) &&
           title.toLocal8Bit().size() <= 200;
}

bool windowExists(const QString& title, int timeoutMs, const QString& folder)
{
    const std::optional<QString> path = socketPath(title, folder);
    if (!path)
        return false;
    QLocalSocket socket;
    if (!connectTo(socket, *path, timeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

SendResult sendWindowMessage(const QString& title, const QByteArray& data, int timeoutMs,
                             quint32 dwData, const QString& folder)
{
    const std::optional<QString> path = socketPath(title, folder);
    if (!path)
        return SendResult::NotFound;
    // An oversized payload is refused before any connection is tried.
    if (data.size() > qsizetype(WindowMessageDecoder::kMaxPayload))
        return SendResult::Failed;

    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(*path);
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        const auto error = socket.error();
        // No socket file, or one with nobody listening, means no such window; a timeout or other
        // error is a failure.
        if (error == QLocalSocket::ServerNotFoundError ||
            error == QLocalSocket::ConnectionRefusedError)
            return SendResult::NotFound;
        return SendResult::Failed;
    }
    socket.write(WindowMessageDecoder::encode(dwData, data));
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return SendResult::Failed;
    }
    // Handled needs at least four bytes of answer before the deadline; with timeoutMs 1000 and a
    // 300 ms connect, writing and this wait share the remaining 700 ms.
    while (socket.bytesAvailable() < 4) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return SendResult::Failed;
    }
    socket.disconnectFromServer();
    return SendResult::Handled;
}

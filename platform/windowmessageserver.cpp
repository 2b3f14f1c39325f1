#include "platform/windowmessageserver.h"

#include "platform/diagnosticlog.h"
#include "platform/runtimedirectory.h"
#include "platform/windowmessageclient.h"
#include "platform/windowmessagedecoder.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kMaxConnections = 32;

bool peerIsSameUser(qintptr descriptor)
{
    struct ucred credentials;
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

} // namespace

// Per-connection state, owned by the socket.
class WindowMessageConnection : public QObject
{
public:
    explicit WindowMessageConnection(QLocalSocket* socket) : QObject(socket), timer(this)
    {
        timer.setSingleShot(true);
    }
    WindowMessageDecoder decoder;
    QTimer timer;
    // Set while a message is being handled: a handler that runs a nested event
    // loop (a message box) must not see the next message before this one is
    // answered.
    bool busy = false;
};

WindowMessageServer::WindowMessageServer(QObject* parent) : QObject(parent) {}

WindowMessageServer::~WindowMessageServer()
{
    close();
}

bool WindowMessageServer::listen(const QString& title, const QString& folder)
{
    close();
    m_error.clear();
    if (!isValidWindowTitle(title)) {
        m_error = QStringLiteral("invalid window title \"%1\"").arg(title);
        return false;
    }
    QString dir = folder;
    if (dir.isEmpty()) {
        const std::optional<QString> runtime = runtimeDirectory(&m_error);
        if (!runtime)
            return false;
        dir = *runtime;
    }
    const QString path = dir + QLatin1Char('/') + title;

    // No socket options: with them QLocalServer binds elsewhere and renames
    // over the path, silently taking a title from a live process. The runtime
    // folder is private, so the socket needs no mode of its own.
    auto* server = new QLocalServer(this);
    if (!server->listen(path)) {
        // A socket file left by a process that died is removed; one that a
        // live process still answers on is not taken over.
        if (server->serverError() == QAbstractSocket::AddressInUseError &&
            !windowExists(title, 1000, dir)) {
            QLocalServer::removeServer(path);
            server->listen(path);
        }
        if (!server->isListening()) {
            m_error = server->errorString();
            delete server;
            return false;
        }
    }
    m_server = server;
    m_title = title;
    connect(m_server, &QLocalServer::newConnection, this, &WindowMessageServer::acceptConnections);
    return true;
}

void WindowMessageServer::close()
{
    if (!m_server)
        return;
    m_server->close();
    delete m_server;
    m_server = nullptr;
}

bool WindowMessageServer::isListening() const
{
    return m_server && m_server->isListening();
}

void WindowMessageServer::acceptConnections()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        // The socket must not die with the server while a message is in delivery.
        socket->setParent(this);
        if (!peerIsSameUser(socket->socketDescriptor())) {
            drop(socket, nullptr, QStringLiteral("sender is another user"));
            continue;
        }
        if (m_connections >= kMaxConnections) {
            drop(socket, nullptr, QStringLiteral("too many connections"));
            continue;
        }
        ++m_connections;
        auto* connection = new WindowMessageConnection(socket);
        connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
        connect(&connection->timer, &QTimer::timeout, socket, [this, socket, connection] {
            if (connection->decoder.pendingBytes() > 0)
                drop(socket, connection,
                     QStringLiteral("message incomplete after %1 ms").arg(m_readTimeoutMs));
            else
                socket->disconnectFromServer();
        });
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, connection] { serve(socket, connection); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, connection] {
            if (connection->decoder.pendingBytes() > 0 && !connection->decoder.hasError())
                WriteLog("window message to %s dropped: connection closed mid-message",
                         qPrintable(m_title));
            socket->deleteLater();
        });
        connection->timer.start(m_readTimeoutMs);
        if (socket->bytesAvailable() > 0)
            serve(socket, connection);
    }
}

void WindowMessageServer::serve(QLocalSocket* socket, WindowMessageConnection* connection)
{
    if (connection->busy)
        return;
    connection->timer.stop();
    QPointer<QLocalSocket> alive(socket);
    QPointer<WindowMessageServer> self(this);
    while (alive && alive->bytesAvailable() > 0) {
        // Bounded reads: a flood cannot make one buffer grow without limit.
        connection->decoder.feed(
            alive->read(WindowMessageDecoder::kHeaderSize + WindowMessageDecoder::kMaxPayload));
        while (std::optional<WindowMessage> message = connection->decoder.next()) {
            connection->busy = true;
            emit messageReceived(message->data, message->dwData);
            if (!self || !alive)
                return;
            connection->busy = false;
            char answer[4];
            qToLittleEndian<quint32>(0, answer);
            alive->write(answer, sizeof answer);
            alive->flush();
        }
        if (connection->decoder.hasError()) {
            drop(alive, connection, connection->decoder.errorString());
            return;
        }
    }
    if (alive)
        connection->timer.start(m_readTimeoutMs);
}

void WindowMessageServer::drop(QLocalSocket* socket, WindowMessageConnection* connection,
                               const QString& why)
{
    WriteLog("window message to %s dropped: %s", qPrintable(m_title), qPrintable(why));
    if (connection) {
        connection->timer.stop();
        // Nothing more is read from this peer, and the close is not a second drop.
        connection->decoder = WindowMessageDecoder();
    }
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class WindowMessageConnection;

// Receives window messages sent to a title: listens on the local socket of
// that name in the runtime folder and emits messageReceived on the thread it
// lives in, one message at a time. The sender is answered (u32 0) only after
// every slot has returned, so a synchronous sender knows its message was
// handled. Badly framed, oversized or truncated messages are dropped with a
// log line and their connection is closed; connections from other users are
// refused.
class WindowMessageServer : public QObject
{
    Q_OBJECT

public:
    explicit WindowMessageServer(QObject* parent = nullptr);
    ~WindowMessageServer() override;

    // Listens under title in folder (the runtime folder when empty). Fails
    // when another live process already listens under that title.
    bool listen(const QString& title, const QString& folder = QString());
    void close();
    bool isListening() const;
    QString title() const { return m_title; }
    QString errorString() const { return m_error; }

    // A connection that stays silent in the middle of a message this long is
    // dropped; an idle one is closed.
    void setReadTimeout(int milliseconds) { m_readTimeoutMs = milliseconds; }

signals:
    void messageReceived(const QByteArray& data, quint32 dwData);

private:
    void acceptConnections();
    void serve(QLocalSocket* socket, WindowMessageConnection* connection);
    void drop(QLocalSocket* socket, WindowMessageConnection* connection, const QString& why);

    QLocalServer* m_server = nullptr;
    QString m_title;
    QString m_error;
    int m_readTimeoutMs = 5000;
    int m_connections = 0;
};

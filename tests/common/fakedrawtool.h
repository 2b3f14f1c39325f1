#pragma once

#include "platform/windowmessageserver.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <utility>

// The drawing program as seen from here: a window titled "DrawTool" that
// records what it is sent. It serves on a thread of its own because the
// launcher sends synchronously from this one.
class FakeDrawTool
{
public:
    FakeDrawTool()
    {
        m_thread.start();
        m_server = new WindowMessageServer;
        m_server->moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            m_server,
            [this] {
                m_listening = m_server->listen(QStringLiteral("DrawTool"));
                QObject::connect(
                    m_server, &WindowMessageServer::messageReceived, m_server,
                    [this](const QByteArray& data) {
                        QMutexLocker lock(&m_mutex);
                        m_messages << data;
                    },
                    Qt::DirectConnection);
            },
            Qt::BlockingQueuedConnection);
    }
    ~FakeDrawTool()
    {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    bool listening() const { return m_listening; }
    QList<QByteArray> takeMessages()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_messages, {});
    }

private:
    QThread m_thread;
    WindowMessageServer* m_server = nullptr;
    bool m_listening = false;
    QMutex m_mutex;
    QList<QByteArray> m_messages;
};

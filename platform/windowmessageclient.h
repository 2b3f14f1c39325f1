#pragma once

#include <QByteArray>
#include <QString>

enum class SendResult
{
    Handled,  // the receiver handled the message and answered
    NotFound, // no window listens under that title
    Failed,   // no answer in time, broken connection, or a message too large to send
};

// Sends one window message to the window with that title and waits for it to
// be handled, at most timeoutMs, so a hung receiver never freezes the sender.
// folder is the runtime folder when empty. Blocks the calling thread: a thread
// must not send to a server that lives on itself.
SendResult sendWindowMessage(const QString& title, const QByteArray& data, int timeoutMs = 5000,
                             quint32 dwData = 0, const QString& folder = QString());

// Whether a window listens under that title (a connection succeeds).
bool windowExists(const QString& title, int timeoutMs = 1000, const QString& folder = QString());

// A title names a socket in the runtime folder, so it must be a plain name.
bool isValidWindowTitle(const QString& title);

#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QUrl;

// The shell's "open": an executable file is started with arguments (as
// separate list entries, never through a shell); a web address goes to the
// default browser; a folder or other file to its default application.
// Returns false when nothing could be started; callers mostly ignore it.
bool shellOpen(const QString& target, const QStringList& arguments = {});

// Opens a web address in the desktop's browser without waiting for it.
// `failed` runs on the calling thread, while `context` exists, when nothing
// could open the address: no browser, or the desktop's opener gave up (which
// it may report some seconds later).
void openWebAddress(const QUrl& url, QObject* context, std::function<void()> failed);

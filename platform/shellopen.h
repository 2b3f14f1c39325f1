#pragma once

#include <QString>
#include <QStringList>

// The shell's "open": an executable file is started with arguments (as
// separate list entries, never through a shell); a web address goes to the
// default browser; a folder or other file to its default application.
// Returns false when nothing could be started; callers mostly ignore it.
bool shellOpen(const QString& target, const QStringList& arguments = {});

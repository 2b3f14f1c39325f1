/*
 * Keeps a plain-text list of recording paths, one encoded file name per line, in a file under the
 * XDG state folder. add and remove each read the whole list through list, change it and hand it to
 * write, which replaces the file in one step through QSaveFile. finishAll is for the next start:
 * it walks the list, deletes recordings left empty, rewrites the rest with rewriteAsFastStart,
 * logs each outcome and then empties the list.
 */
#include "screencap/unfinishedrecordings.h"

#include "platform/diagnosticlog.h"
#include "screencap/faststart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// An unset or empty XDG_STATE_HOME falls back to ~/.local/state.
QString defaultFile()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/DivazuDarozuizer/screencap-unfinished");
}

} // namespace

UnfinishedRecordings::UnfinishedRecordings(const QString& file)
    : m_file(file.isEmpty() ? defaultFile() : file)
{}

QStringList UnfinishedRecordings::list() const
{
    QFile file(m_file);
    // A missing or unreadable file counts as an empty list, so the first add starts from nothing.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    // The newline that write puts after every path leaves an empty last piece after the split,
    // which the isEmpty test drops.
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            paths << QFile::decodeName(line);
    return paths;
}

bool UnfinishedRecordings::write(const QStringList& paths) const
{
    // The folder may not exist on first use, and QSaveFile writes a temporary file beside the
    // target, so it needs the folder too.
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString& path : paths)
        file.write(QFile::encodeName(path) + '\n');
    // Until commit renames the temporary file over the old one, the previous list stays as it was;
    // a failed commit returns false.
    return file.commit();
}

bool UnfinishedRecordings::add(const QString& path)
{
    QStringList paths = list();
    // Keeps one entry per path even when add is called twice for it.
    if (!paths.contains(path))
        paths << path;
    return write(paths);
}

bool UnfinishedRecordings::remove(const QString& path)
{
    QStringList paths = list();
    // Drops every copy; a path that is not listed leaves the same list to be written again.
    paths.removeAll(path);
    return write(paths);
}

QStringList UnfinishedRecordings::finishAll()
{
    const QStringList paths = list();
    QStringList found;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        // Ended before its first byte: nothing to keep.
        if (info.size() == 0) {
            QFile::remove(path);
            continue;
        }
        // found holds every recording with content, whether its rewrite below succeeds or not.
        found << path;
        const QString error = rewriteAsFastStart(path);
        if (error.isEmpty())
            WriteLog("ScreenCap: unfinished recording %s finished",
                     QFile::encodeName(path).constData());
        else
            WriteLog("ScreenCap: unfinished recording kept as it was: %s",
                     error.toLocal8Bit().constData());
    }
    // The list is cleared even for recordings whose rewrite failed, so each is tried at one start
    // only; with nothing listed the file is left untouched.
    if (!paths.isEmpty())
        write({});
    return found;
}

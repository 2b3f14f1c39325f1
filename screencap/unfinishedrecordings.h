#pragma once

#include <QString>
#include <QStringList>

// The recordings that were started and not yet finished, kept in a small
// file in the program's state folder so that one cut short by a crash or a
// power cut is found and finished at the next start. Every call reads or
// rewrites the file; a new list replaces the old in one step.
class UnfinishedRecordings
{
public:
    // The list in the state folder ($XDG_STATE_HOME/DivazuDarozuizer), or in
    // file when given.
    explicit UnfinishedRecordings(const QString& file = QString());

    QStringList list() const;
    bool add(const QString& path);
    bool remove(const QString& path);

    // Rewrites each listed recording that still exists as an ordinary MP4
    // (what a crash left of it is kept either way) and empties the list.
    // Returns the recordings found.
    QStringList finishAll();

private:
    bool write(const QStringList& paths) const;

    QString m_file;
};

#pragma once

#include <QDateTime>
#include <QString>

// A file name made of the local time: folder + "/" + YYYYMMDDhhmmss + "." +
// extension; without separator the "/" is left out, for folders that already
// end in one (the temporary folder). Two names made in the same second are
// equal: a file is written under claimFreeName()'s answer, never under this
// name directly.
struct TimestampedName
{
    QString path;  // empty when refused
    QString error; // why it was refused, fit to show to the user
    explicit operator bool() const { return !path.isEmpty(); }
};

// Refuses (never cuts) a name longer than the system allows.
TimestampedName timestampedFileName(const QString& folder, const QString& extension,
                                    const QDateTime& localTime = QDateTime::currentDateTime(),
                                    bool separator = true);

// Takes a name for a new file: path itself when no file holds it, else the
// first free one of path with "_2", "_3", ... before the extension
// (20190305080706_2.jpg), so a second picture of the same second never
// replaces the first. The name is taken by creating its file, empty, in one
// exclusive step: two writers, in this process or another, never get the
// same one. The writer then replaces the empty file with the whole one in one
// step; one that gives up calls releaseClaimedName().
TimestampedName claimFreeName(const QString& path);

// Removes the file of a claimed name while it is still empty.
void releaseClaimedName(const QString& path);

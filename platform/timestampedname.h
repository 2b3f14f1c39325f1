#pragma once

#include <QDateTime>
#include <QString>

// A file name made of the local time: folder + "/" + YYYYMMDDhhmmss + "." +
// extension; without separator the "/" is left out, for folders that already
// end in one (the temporary folder). Two names made in the same second are
// equal.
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

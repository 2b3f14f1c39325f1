#pragma once

#include <QDateTime>
#include <QString>

// A new, empty file for a recording in folder, named by the local time like
// the other recordings (20261213102530.mp4); when that name is taken, the
// next free one of 20261213102530-2.mp4, -3 … An existing file is never
// opened. error says, fit to show to the user, why no file could be made
// (folder missing, not writable, name too long).
struct RecordingPath
{
    QString path;
    QString error;
    explicit operator bool() const { return !path.isEmpty(); }
};

RecordingPath createRecordingPath(const QString& folder,
                                  const QDateTime& localTime = QDateTime::currentDateTime());

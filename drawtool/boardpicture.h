#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// Where the board's pictures go: the picture folder ("imagepath" of the data
// folder's conf.ini), else the data folder itself.
QString boardPictureFolder();

struct SavedPicture
{
    QString path;  // empty on failure
    QString error; // why, fit to show to the user
    explicit operator bool() const { return !path.isEmpty(); }
};

// Writes image as a PNG named by the time, like the photos. A picture of the
// same second is never overwritten: the name gets "-1", "-2"… instead. The
// file appears complete or not at all.
SavedPicture saveBoardPicture(const QImage& image, const QString& folder,
                              const QDateTime& when = QDateTime::currentDateTime());

#pragma once

#include <QDateTime>
#include <QSize>
#include <QString>

// The steps of one presenter photo: where the file goes, whether it is then
// enlarged, and by how much it is then turned.
struct PhotoPlan
{
    QString path;
    // Why no name could be made (too long for the system); path is empty then.
    QString error;
    // Empty: keep the captured size.
    QSize resampleTo;
    // Degrees, 0 when the picture is not turned.
    int rotateBy = 0;
};

// enlargedChosen: the enlarged entry of the resolution list is the current
// one; enlargedSize: the main head model's enlarged size (empty: none).
PhotoPlan planPresenterPhoto(const QString& folder, const QString& extension,
                             const QDateTime& localTime, bool enlargedChosen, QSize enlargedSize,
                             int rotation);

// Checks, before the camera is asked, that the folder can take the photo.
// Returns the text for the user, or an empty text when the folder is fine.
QString photoFolderProblem(const QString& folder);

// Takes the photo of the plan with the camera library: capture, then enlarge,
// then turn. Returns the text for the user when a step failed, else empty.
QString executePhotoPlan(int cameraIndex, const PhotoPlan& plan);

// The text that tells the user that a photo failed: what failed, the file, and why.
QString photoFailureText(const QString& what, const QString& path, const QString& reason);

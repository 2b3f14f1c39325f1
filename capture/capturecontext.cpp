/*
 * Default CaptureContext for a program without presenter or launcher. It has no main camera, every
 * folder it gives is the data directory, and pictures are jpg.
 */
#include "capture/capturecontext.h"

#include "platform/folders.h"

CaptureContext::~CaptureContext() = default;

int CaptureContext::mainCameraIndex() const
{
    return -1;
}

QString CaptureContext::captureFolder() const
{
    return dataFolder();
}

// Ignores the folder, so captureFolder() keeps returning the data folder.
void CaptureContext::setCaptureFolder(const QString&) {}

QString CaptureContext::pictureFolder() const
{
    return dataFolder();
}

QString CaptureContext::pictureFormat() const
{
    return QStringLiteral("jpg");
}

QString CaptureContext::dataFolder() const
{
    return dataDirectory();
}

QString CaptureContext::temporaryFolder() const
{
    return temporaryDirectory();
}

QString CaptureContext::programFolder() const
{
    return programDirectory();
}

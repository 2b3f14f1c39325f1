#pragma once

#include <QString>

// What the capture windows borrow from the rest of the program: the
// presenter's main camera and the launcher's folders and picture format.
// The program gives its own (app/); this one stands for a program without
// presenter or launcher: no camera, everything in the data folder.
class CaptureContext
{
public:
    virtual ~CaptureContext();

    // -1 while there is no presenter or no main head.
    virtual int mainCameraIndex() const;
    // Where the capture window's pictures, PDFs and videos go; the data
    // folder when none is set.
    virtual QString captureFolder() const;
    // Makes folder the launcher's capture folder for this run.
    virtual void setCaptureFolder(const QString& folder);
    // Where the sub-camera window's photos go; the data folder when none is set.
    virtual QString pictureFolder() const;
    // Extension of the pictures, "jpg" unless chosen otherwise.
    virtual QString pictureFormat() const;
    // The per-user data folder that holds conf.ini.
    virtual QString dataFolder() const;
    // Ends in "/".
    virtual QString temporaryFolder() const;
    // Folder of the running program, ending in "/".
    virtual QString programFolder() const;
};

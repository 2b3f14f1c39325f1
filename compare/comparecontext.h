#pragma once

#include <QPixmap>
#include <QString>

class QImageViewWidget;

// How the comparison window and its cells reach the presenter and the
// launcher. The comparison library sits below both, so the program gives its
// own (app/) when it builds its windows; tests give theirs. This one stands
// for a program without presenter or launcher.
class CompareContext
{
public:
    virtual ~CompareContext();

    // True while there is a presenter; without one the camera buttons do nothing.
    virtual bool presenterExists() const;
    // A fresh photo from the presenter into the image folder: its path, or an
    // empty text when it failed (the presenter has told the user why).
    virtual QString takePhoto();
    // The presenter's current rotation in degrees (0, 90, 180 or 270).
    virtual int presenterRotation() const;
    // The camera the presenter shows (its live frames), -1 without one.
    virtual int presenterCamera() const;
    // The launcher's image folder, where the open dialog starts.
    virtual QString imageFolder() const;
    // The launcher's full-screen image viewer; null without a launcher.
    virtual QImageViewWidget* imageView() const;
    // The newest camera frame the window was given, while it is still the
    // presenter's picture, else null. A cell zooming while no frame comes
    // scales it anew from this rather than keep a frame of its own: a whole
    // 4K frame held by the cells kept one more of the presenter's picture
    // buffers (33 MB) in use.
    virtual QPixmap liveFrame() const;
};

// The one context shared by every comparison window and cell.
CompareContext& compareContext();
// Makes context the one; null gives back the one without presenter or launcher.
void setCompareContext(CompareContext* context);

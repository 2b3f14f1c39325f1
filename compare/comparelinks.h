#pragma once

#include <QPixmap>
#include <QString>
#include <functional>

class QImageViewWidget;

// How the comparison window and its cells reach the presenter and the
// launcher. The comparison library sits below both, so the launcher fills
// these in when it builds its windows (programCompareLinks); tests put their
// own in place. A hook left empty means that window does not exist.
struct CompareLinks
{
    // True while there is a presenter; without one the camera buttons do nothing.
    std::function<bool()> presenterExists;
    // A fresh photo from the presenter into the image folder: its path, or an
    // empty text when it failed (the presenter has told the user why).
    std::function<QString()> takePhoto;
    // The presenter's current rotation in degrees (0, 90, 180 or 270).
    std::function<int()> presenterRotation;
    // The launcher's image folder, where the open dialog starts.
    std::function<QString()> imageFolder;
    // The launcher's full-screen image viewer; null without a launcher.
    std::function<QImageViewWidget*()> imageView;
    // The presenter's newest camera frame while it is a whole frame (the one
    // the cells got last), else null. A cell zooming while no frame comes
    // scales it anew from this rather than keep a frame of its own: a whole
    // 4K frame held by the cells kept one more of the presenter's picture
    // buffers (33 MB) in use.
    std::function<QPixmap()> liveFrame;
};

// The links over the program's presenter and launcher, g_pMainWidget and
// g_pVisualizer, each checked for null on every call.
CompareLinks programCompareLinks();

// The one set of links shared by every comparison window and cell.
CompareLinks& compareLinks();

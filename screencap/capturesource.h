#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>

// One picture of the screen as the source delivers it: 32-bit pixels in
// memory order B, G, R, X, owned by the source and valid until its next grab.
struct ScreenPicture
{
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    // False when nothing on the screen (pointer included) changed since the
    // previous grab: the last encoded picture may be sent again.
    bool changed = true;
    // Where it changed, in the picture's pixels: everything outside kept what
    // it showed in the previous grab. Null means the whole picture.
    QRect dirty;
};

// Where screen pictures come from. The X11 source reads the X server through
// shared memory; a desktop portal's screen cast would sit beside it. A source
// is opened, grabbed from and closed by one thread.
class CaptureSource
{
public:
    virtual ~CaptureSource() = default;

    // Starts reading the rectangle of the screen (in screen pixels); an empty
    // rectangle means the whole screen. Empty on success, else the reason.
    virtual QString open(const QRect& region) = 0;
    // The rectangle actually read: region cut to the screen, even-sized.
    virtual QRect region() const = 0;
    // A window of our own at this screen rectangle stays out of the picture:
    // what lies beneath it is shown where the source can read it, else what
    // was there before it came. window is its native id (0: none known).
    virtual void setExcludedWindow(const QRect& rect, quint64 window) = 0;
    // Reads the screen as it is now, the mouse pointer drawn in. Empty on
    // success, else the reason (the display went away).
    virtual QString grab(ScreenPicture* picture) = 0;
    // Pixels read from the screen so far: a still screen adds none.
    virtual quint64 pixelsRead() const = 0;
};

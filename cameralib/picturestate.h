#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QTransform>

// How the library presents a camera picture: the preview shows
// applyPictureState(latestFrame, state), and captures write the same picture.
struct PictureState
{
    // Clockwise quarter turns, 0..3.
    int quarterTurns = 0;
    // Digital zoom, 1 = the whole frame; the visible part is 1/zoom of the
    // frame's width and height around zoomCentre.
    double zoom = 1.0;
    // Centre of the visible part as fractions (0..1) of the mirrored frame.
    QPointF zoomCentre{0.5, 0.5};
    bool negative = false;
    bool mirror = false;
    bool blackWhite = false;

    bool operator==(const PictureState& o) const;
    bool operator!=(const PictureState& o) const { return !(*this == o); }
};

// The presented picture: mirror, black-and-white, zoom crop (at the frame's own
// pixel density, not enlarged), turn, negative. Works on any frame format; the
// result is Format_BGR888 (Format_Grayscale8 never: black-and-white stays 24-bit).
QImage applyPictureState(const QImage& frame, const PictureState& state);
// Maps pixel coordinates of a frame of frameSize to pixel coordinates of
// applyPictureState's result for that frame.
QTransform pictureStateTransform(const QSize& frameSize, const PictureState& state);
// Size of applyPictureState's result for a frame of frameSize.
QSize presentedSize(const QSize& frameSize, const PictureState& state);

// The visible part of a frame of frameSize under state's zoom, in the
// coordinates of the mirrored frame.
QRect zoomRect(const QSize& frameSize, const PictureState& state);
// applyPictureState(frame, state) scaled to fit inside bounds (aspect kept),
// computed at the small size: the preview's per-frame work.
QImage renderPictureToFit(const QImage& frame, const PictureState& state, const QSize& bounds);
// The largest rectangle of picture's aspect ratio centred in bounds.
QRectF fitRect(const QSizeF& picture, const QSizeF& bounds);
// Writes frame (top-down, Format_BGR888) as the frame callback's buffer:
// width*height*3 bytes, rows bottom-up, mirrored and black-and-white when
// asked. dst must hold width*height*3 bytes.
void writeCallbackFrame(const QImage& frame, bool mirror, bool blackWhite, unsigned char* dst);
// frame (top-down, any format) as the picture callback gets it: frame itself
// when nothing is asked, else a top-down Format_BGR888 picture, mirrored and
// black-and-white as asked.
QImage callbackPicture(const QImage& frame, bool mirror, bool blackWhite);

// Digital zoom bounds and step of fnZoomIn / fnZoomOut.
inline constexpr double PictureZoomMin = 1.0;
inline constexpr double PictureZoomMax = 8.0;
inline constexpr double PictureZoomStep = 1.2;

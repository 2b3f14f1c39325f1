/*
 * Turns a camera frame and a PictureState into the picture that is shown or captured. zoomRect()
 * picks the visible part, sourceRect() moves it into the unmirrored frame, and finish() mirrors,
 * thresholds, turns and inverts it. applyPictureState() works at full size, while
 * renderPictureToFit() first scales the cut-out to fit. pictureStateTransform() maps frame points
 * with the same geometry. The callback functions only mirror and threshold.
 */
#include "cameralib/picturestate.h"
#include "cameralib/image/bgrimage.h"

#include <QSysInfo>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

int normalisedTurns(int quarterTurns)
{
    // C++ % keeps the dividend's sign, hence the + 4: -1 gives 3 and 5 gives 1.
    return ((quarterTurns % 4) + 4) % 4;
}

// Shares image's pixels without copying; bytesPerLine as row step handles padded rows. The image
// must be 24-bit and outlive the matrix.
cv::Mat wrap(const QImage& image)
{
    // Only read through this header; cv::Mat has no const view type.
    return cv::Mat(image.height(), image.width(), CV_8UC3, const_cast<uchar*>(image.constBits()),
                   static_cast<size_t>(image.bytesPerLine()));
}

QImage asBgr(const QImage& image)
{
    return BgrImage::fromImage(image);
}

// The visible part in the unmirrored frame's coordinates.
cv::Rect sourceRect(const QSize& frameSize, const PictureState& state)
{
    const QRect r = zoomRect(frameSize, state);
    // Example: frame width 1000, visible x 100 and width 300 take columns 600 to 899, which
    // finish() then flips into place.
    const int x = state.mirror ? frameSize.width() - r.x() - r.width() : r.x();
    return cv::Rect(x, r.y(), r.width(), r.height());
}

// Adaptive threshold: text stays crisp under uneven light. The neighbourhood
// follows the picture size so that the preview (small) and a capture (full
// size) look alike.
void toBlackWhite(cv::Mat& bgr)
{
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    // adaptiveThreshold needs an odd block of at least 3: a 1080-row picture gives 45, a 480-row
    // one 21, a 60-row one 3.
    const int block = std::max(3, (std::min(grey.cols, grey.rows) / 24) | 1);
    cv::adaptiveThreshold(grey, grey, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, block,
                          12);
    cv::cvtColor(grey, bgr, cv::COLOR_GRAY2BGR);
}

void turn(cv::Mat& m, int quarterTurns)
{
    switch (normalisedTurns(quarterTurns)) {
    case 1:
        cv::rotate(m, m, cv::ROTATE_90_CLOCKWISE);
        break;
    case 2:
        cv::rotate(m, m, cv::ROTATE_180);
        break;
    case 3:
        cv::rotate(m, m, cv::ROTATE_90_COUNTERCLOCKWISE);
        break;
    default:
        break;
    }
}

QImage toImage(const cv::Mat& m)
{
    QImage out(m.cols, m.rows, QImage::Format_BGR888);
    if (out.isNull())
        return out;
    // m must be 8-bit three-channel and of out's size, so copyTo writes into out's buffer instead
    // of allocating its own.
    cv::Mat dst = wrap(out);
    m.copyTo(dst);
    return out;
}

// roi is already cut (and possibly scaled) from the frame; finishes the
// presentation in the order of applyPictureState.
QImage finish(cv::Mat work, const PictureState& state)
{
    // Order matters: mirroring before turning differs from the reverse, and inverting last makes a
    // thresholded page white on black.
    if (state.mirror)
        cv::flip(work, work, 1);
    if (state.blackWhite)
        toBlackWhite(work);
    turn(work, state.quarterTurns);
    if (state.negative)
        cv::bitwise_not(work, work);
    return toImage(work);
}

} // namespace

bool PictureState::operator==(const PictureState& o) const
{
    // Turns compare normalised, so 5 equals 1; zoom compares as exact doubles.
    return normalisedTurns(quarterTurns) == normalisedTurns(o.quarterTurns) && zoom == o.zoom &&
           zoomCentre == o.zoomCentre && negative == o.negative && mirror == o.mirror &&
           blackWhite == o.blackWhite;
}

QRect zoomRect(const QSize& frameSize, const PictureState& state)
{
    const int fw = frameSize.width();
    const int fh = frameSize.height();
    if (fw <= 0 || fh <= 0)
        return QRect();
    const double z = std::clamp(state.zoom, PictureZoomMin, PictureZoomMax);
    const int w = std::clamp(int(std::lround(fw / z)), 1, fw);
    const int h = std::clamp(int(std::lround(fh / z)), 1, fh);
    const double cx = std::clamp(state.zoomCentre.x(), 0.0, 1.0) * fw;
    const double cy = std::clamp(state.zoomCentre.y(), 0.0, 1.0) * fh;
    // Example: 1920x1080 at zoom 2, centre (0.9, 0.5) gives 960x540; x = 1728 - 480 = 1248 is
    // clamped to 960, y is 270, so the rectangle stays inside the frame.
    const int x = std::clamp(int(std::lround(cx - w / 2.0)), 0, fw - w);
    const int y = std::clamp(int(std::lround(cy - h / 2.0)), 0, fh - h);
    return QRect(x, y, w, h);
}

QSize presentedSize(const QSize& frameSize, const PictureState& state)
{
    const QSize s = zoomRect(frameSize, state).size();
    return normalisedTurns(state.quarterTurns) % 2 ? s.transposed() : s;
}

QTransform pictureStateTransform(const QSize& frameSize, const PictureState& state)
{
    QTransform t;
    if (state.mirror)
        t = QTransform(-1, 0, 0, 1, frameSize.width(), 0);
    const QRect r = zoomRect(frameSize, state);
    // Each *= applies after what t already holds: mirror x to width - x, move the visible corner
    // to the origin, then turn.
    t *= QTransform::fromTranslate(-r.x(), -r.y());
    const qreal w = r.width();
    const qreal h = r.height();
    // QTransform maps x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
    switch (normalisedTurns(state.quarterTurns)) {
    case 1:
        // Clockwise quarter turn: x' = h - y, y' = x, so the part's top-left corner lands at (h,
        // 0).
        t *= QTransform(0, 1, -1, 0, h, 0);
        break;
    case 2:
        t *= QTransform(-1, 0, 0, -1, w, h);
        break;
    case 3:
        t *= QTransform(0, -1, 1, 0, 0, w);
        break;
    default:
        break;
    }
    return t;
}

QImage applyPictureState(const QImage& frame, const PictureState& state)
{
    if (frame.isNull())
        return QImage();
    const QImage src = asBgr(frame);
    // The clone gives finish() pixels of its own to change, leaving src untouched.
    const cv::Mat roi = wrap(src)(sourceRect(src.size(), state));
    return finish(roi.clone(), state);
}

QImage renderPictureToFit(const QImage& frame, const PictureState& state, const QSize& bounds)
{
    if (frame.isNull() || bounds.isEmpty())
        return QImage();
    // A frame decoded for the screen (RGB32) is scaled before it becomes 24-bit.
    const bool rgb32 =
        frame.format() == QImage::Format_RGB32 && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const QImage src = rgb32 ? frame : asBgr(frame);
    const cv::Mat whole =
        rgb32 ? cv::Mat(src.height(), src.width(), CV_8UC4, const_cast<uchar*>(src.constBits()),
                        static_cast<size_t>(src.bytesPerLine()))
              : wrap(src);
    const cv::Mat roi = whole(sourceRect(src.size(), state));
    const QSize shown = presentedSize(src.size(), state);
    // Example: 960x540 shown in 400x400 bounds scales by min(0.417, 0.741) to 400x225.
    const QSize target = fitRect(QSizeF(shown), QSizeF(bounds)).size().toSize().expandedTo({1, 1});
    // Scale before turning: the turned picture's width is the roi's height.
    const bool sideways = normalisedTurns(state.quarterTurns) % 2;
    // Sideways, a 225x400 target means the roi is scaled to 400x225.
    const cv::Size scaled = sideways ? cv::Size(target.height(), target.width())
                                     : cv::Size(target.width(), target.height());
    cv::Mat work;
    if (scaled == roi.size())
        work = roi.clone();
    else
        cv::resize(roi, work, scaled, 0, 0,
                   scaled.area() < roi.size().area() ? cv::INTER_AREA : cv::INTER_LINEAR);
    // The fourth channel goes after the resize, so fewer pixels are converted and finish() gets
    // the three channels toImage() needs.
    if (rgb32)
        cv::cvtColor(work, work, cv::COLOR_BGRA2BGR);
    return finish(work, state);
}

QRectF fitRect(const QSizeF& picture, const QSizeF& bounds)
{
    // Example: 1920x1080 in 800x600 scales by min(0.417, 0.556) to 800x450, placed at (0, 75).
    if (picture.isEmpty() || bounds.isEmpty())
        return QRectF();
    const qreal scale =
        std::min(bounds.width() / picture.width(), bounds.height() / picture.height());
    const QSizeF size = picture * scale;
    return QRectF(
        QPointF((bounds.width() - size.width()) / 2, (bounds.height() - size.height()) / 2), size);
}

void writeCallbackFrame(const QImage& frame, bool mirror, bool blackWhite, unsigned char* dst)
{
    const QImage src = asBgr(frame);
    // Writes straight into dst, which must hold width x height x 3 bytes in packed rows; dst stays
    // the caller's.
    cv::Mat out(src.height(), src.width(), CV_8UC3, dst);
    cv::Mat in = wrap(src);
    if (blackWhite) {
        cv::Mat bw = in.clone();
        toBlackWhite(bw);
        // Flip code 0 reverses the row order, so the result is bottom-up; -1 also reverses each
        // row when mirroring.
        cv::flip(bw, out, mirror ? -1 : 0);
    } else {
        cv::flip(in, out, mirror ? -1 : 0);
    }
}

QImage callbackPicture(const QImage& frame, bool mirror, bool blackWhite)
{
    // With nothing to do, the frame comes back in its own format, not converted to BGR.
    if (frame.isNull() || (!mirror && !blackWhite))
        return frame;
    const QImage src = asBgr(frame);
    QImage out(src.size(), QImage::Format_BGR888);
    if (out.isNull())
        return out;
    cv::Mat dst = wrap(out);
    const cv::Mat in = wrap(src);
    // Only a horizontal flip here; rows keep their top-down order.
    if (mirror)
        cv::flip(in, dst, 1);
    else
        in.copyTo(dst);
    if (blackWhite)
        toBlackWhite(dst);
    return out;
}

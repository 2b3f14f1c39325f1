/*
 * Applies a virtual camera's control settings to a picture. apply converts the frame to BGR, then
 * crops the middle and enlarges it for zoom, blurs, maps every channel through one lookup table
 * and finally blends with grey for saturation. Every step writes into the same output picture.
 */
#include "cameralib/devices/virtual/virtualcameraoptics.h"
#include "cameralib/image/bgrimage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace {

// Wraps the picture's own pixels without copying, so writes through the Mat change the QImage; the
// picture must hold 3-byte BGR pixels.
cv::Mat wrap(QImage& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC3, image.bits(),
                   static_cast<size_t>(image.bytesPerLine()));
}

bool isNeutralLut(const VirtualCameraOptics::Settings& s)
{
    return s.brightness == 0 && s.contrast == 1.0 && s.gamma == 1.0 && s.redGain == 1.0 &&
           s.blueGain == 1.0;
}

// Blur strength grows with sigma; large sigmas go through a smaller picture
// so that a 4K frame stays affordable.
void blur(cv::Mat& m, double sigma)
{
    if (sigma < 0.3)
        return;
    if (sigma <= 4.0) {
        cv::GaussianBlur(m, m, cv::Size(), sigma);
        return;
    }
    // Above sigma 4 the picture is shrunk by 2/sigma, blurred with sigma 1.2 and enlarged again;
    // for example, sigma 8 on a 3840-wide frame blurs at 960 wide.
    const double shrink = 2.0 / sigma;
    cv::Mat small;
    cv::resize(m, small, cv::Size(), shrink, shrink, cv::INTER_AREA);
    cv::GaussianBlur(small, small, cv::Size(), 1.2);
    cv::resize(small, m, m.size(), 0, 0, cv::INTER_LINEAR);
}

} // namespace

bool VirtualCameraOptics::isNeutral(const Settings& s)
{
    return s.zoom <= 1.0 && s.blurSigma < 0.3 && isNeutralLut(s) && s.saturation == 1.0;
}

QImage VirtualCameraOptics::apply(const QImage& frame, const Settings& s)
{
    QImage src = BgrImage::fromImage(frame);
    QImage out(src.size(), QImage::Format_BGR888);
    if (out.isNull() || src.isNull())
        return out;
    const cv::Mat in = wrap(src);
    cv::Mat dst = wrap(out);

    if (s.zoom > 1.0) {
        // Zoom 2 on 1920x1080 takes the middle 960x540 from (480, 270) and stretches it back to
        // full size.
        const int w = std::max(1, int(std::lround(in.cols / s.zoom)));
        const int h = std::max(1, int(std::lround(in.rows / s.zoom)));
        const cv::Rect middle((in.cols - w) / 2, (in.rows - h) / 2, w, h);
        cv::resize(in(middle), dst, dst.size(), 0, 0, cv::INTER_LINEAR);
    } else {
        in.copyTo(dst);
    }
    blur(dst, s.blurSigma);

    if (!isNeutralLut(s)) {
        cv::Mat lut(1, 256, CV_8UC3);
        const double gains[3] = {s.blueGain, 1.0, s.redGain};
        // For each channel the table applies gain, then contrast about 128, brightness, clamp and
        // gamma. Red gain 1.1 with contrast 1.2 takes 200 to 220, then to 238. Gains are indexed
        // B, G, R to match the bytes.
        for (int i = 0; i < 256; ++i) {
            for (int c = 0; c < 3; ++c) {
                double v = i * gains[c];
                v = (v - 128.0) * s.contrast + 128.0 + s.brightness;
                v = std::clamp(v, 0.0, 255.0);
                v = 255.0 * std::pow(v / 255.0, 1.0 / std::max(0.01, s.gamma));
                lut.at<cv::Vec3b>(0, i)[c] = cv::saturate_cast<uchar>(v);
            }
        }
        cv::LUT(dst, lut, dst);
    }
    if (s.saturation != 1.0) {
        cv::Mat grey;
        cv::Mat grey3;
        cv::cvtColor(dst, grey, cv::COLOR_BGR2GRAY);
        cv::cvtColor(grey, grey3, cv::COLOR_GRAY2BGR);
        // Weights above 1 push colours away from grey, and addWeighted saturates the result into
        // 0..255.
        if (s.saturation <= 0.0)
            grey3.copyTo(dst);
        else
            cv::addWeighted(dst, s.saturation, grey3, 1.0 - s.saturation, 0.0, dst);
    }
    return out;
}

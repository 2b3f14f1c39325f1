#pragma once

#include <QImage>

// What a virtual camera's controls do to the desk picture, in the order a
// camera does it: lens (zoom, focus), then sensor and processing (white
// balance, brightness, contrast, gamma, saturation).
class VirtualCameraOptics
{
public:
    struct Settings
    {
        // 1 = whole picture; 2 = the middle half of width and height, enlarged.
        double zoom = 1.0;
        // Gaussian blur in pixels of the frame; 0 = sharp.
        double blurSigma = 0.0;
        // Added to every channel, -255..255.
        int brightness = 0;
        // Contrast about mid-grey, 1 = unchanged.
        double contrast = 1.0;
        // Output = input ^ (1 / gamma), 1 = unchanged.
        double gamma = 1.0;
        // 1 = unchanged, 0 = grey.
        double saturation = 1.0;
        // Multipliers of red and blue (white balance), 1 = unchanged.
        double redGain = 1.0;
        double blueGain = 1.0;
    };

    static bool isNeutral(const Settings& s);
    // A new picture of frame's size and format (Format_BGR888); frame itself
    // is left as it is.
    static QImage apply(const QImage& frame, const Settings& s);
};

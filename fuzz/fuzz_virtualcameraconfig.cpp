/*
 * Feeds any text, with invalid UTF-8 replaced, to VirtualCameraConfig::parse and aborts on any
 * accepted camera that breaks the checks below.
 */
#include "cameralib/devices/virtual/virtualcameraconfig.h"

#include <cstdint>
#include <cstdlib>

// Every camera the parser accepts must be one the virtual camera can run:
// sizes within bounds, largest first, no duplicates, a sane frame rate.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList errors;
    const QList<VirtualCameraSpec> specs = VirtualCameraConfig::parse(text, &errors);
    // Each comma-separated entry yields at most one spec or one error; "a,b" allows two in all.
    if (specs.size() + errors.size() > text.count(QLatin1Char(',')) + 1)
        abort();
    for (const VirtualCameraSpec& spec : specs) {
        if (spec.fps < 1 || spec.fps > VirtualCameraConfig::MaxFps || spec.resolutions.isEmpty())
            abort();
        for (qsizetype i = 0; i < spec.resolutions.size(); ++i) {
            const QSize s = spec.resolutions.at(i);
            if (s.width() < VirtualCameraConfig::MinSide ||
                s.height() < VirtualCameraConfig::MinSide ||
                s.width() > VirtualCameraConfig::MaxWidth ||
                s.height() > VirtualCameraConfig::MaxHeight)
                abort();
            // indexOf finds the first equal size, so a later duplicate returns an index below i.
            if (spec.resolutions.indexOf(s) != i)
                abort();
            if (i > 0) {
                const QSize p = spec.resolutions.at(i - 1);
                // Areas are compared in 64 bits; equal areas may follow each other.
                if (qint64(p.width()) * p.height() < qint64(s.width()) * s.height())
                    abort();
            }
        }
    }
    return 0;
}

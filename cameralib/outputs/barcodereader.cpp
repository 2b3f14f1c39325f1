#include "cameralib/outputs/barcodereader.h"

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Size of a symbol in square pixels. A linear code is found along one scan
// line and has no height of its own: it counts as half as tall as it is
// wide, as printed bar codes roughly are.
double symbolSize(const ZXing::Position& position)
{
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const ZXing::PointI a = position[size_t(i)];
        const ZXing::PointI b = position[size_t((i + 1) % 4)];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    area = std::fabs(area) / 2;
    if (area >= 1)
        return area;
    double length = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            length =
                std::max(length, std::hypot(double(position[size_t(i)].x - position[size_t(j)].x),
                                            double(position[size_t(i)].y - position[size_t(j)].y)));
    return length * length / 2;
}

} // namespace

QStringList BarcodeReader::read(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage bgr = picture.format() == QImage::Format_BGR888
                           ? picture
                           : picture.convertToFormat(QImage::Format_BGR888);
    const ZXing::ImageView view(bgr.constBits(), bgr.width(), bgr.height(), ZXing::ImageFormat::BGR,
                                int(bgr.bytesPerLine()));
    // Matrix and linear codes in separate passes: in one pass over all
    // formats a found matrix code hides the linear codes beside it.
    std::vector<std::pair<double, QString>> found;
    for (const ZXing::BarcodeFormats formats :
         {ZXing::BarcodeFormats(ZXing::BarcodeFormat::MatrixCodes),
          ZXing::BarcodeFormats(ZXing::BarcodeFormat::LinearCodes)}) {
        ZXing::DecodeHints hints;
        // No downscaled passes: merging their linear-code results trips an
        // assertion in ZXing-cpp 1.4 that aborts the process.
        hints.setTryHarder(true).setTryRotate(true).setTryDownscale(false).setFormats(formats);
        for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
            if (result.isValid())
                found.emplace_back(symbolSize(result.position()),
                                   QString::fromStdString(result.text()));
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList texts;
    for (const auto& symbol : found)
        texts << symbol.second;
    return texts;
}

QString BarcodeReader::readText(const QImage& picture)
{
    QString text;
    for (const QString& symbol : read(picture))
        text += symbol + QStringLiteral("\r\n");
    return text;
}

#include "camera/cameraselection.h"

#include <cstdint>
#include <cstdlib>

// Input: the key (up to the first newline) and then the Rotate value of
// conf.ini. The angle stays small, whatever its sign and however long the
// run of digits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString key = newline < 0 ? QStringLiteral("1234&ABCD") : input.left(newline);
    const QString rotateText = newline < 0 ? input : input.mid(newline + 1);

    constexpr int Largest = 1000009;
    if (std::abs(configuredRotation(rotateText, key)) > Largest)
        abort();
    if (configuredRotation(rotateText, QString()) != 0)
        abort();
    // The lookup through the camera table takes the same path with the
    // key built from the identifiers.
    const std::vector<CameraIds> cameras{
        {key.section(QLatin1Char('&'), 0, 0), key.section(QLatin1Char('&'), 1), true, key}};
    const MainHead head = findMainHead(cameras, mainHeadModels(), rotateText);
    if (std::abs(head.configuredRotation) > Largest)
        abort();
    return 0;
}

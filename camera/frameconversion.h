#pragma once

#include <cstddef>

// Turns one camera frame (24-bit BGR, rows bottom-up, no row padding) into a
// top-down 32-bit picture in QImage::Format_RGB32 memory order (B, G, R, 0xff).
// dstBytesPerLine must hold at least width * 4 bytes. With invert set every
// colour byte b becomes 255 - b on the way; the source is never written.
void convertBgrBottomUpToRgb32(const unsigned char* src, int width, int height, unsigned char* dst,
                               std::size_t dstBytesPerLine, bool invert);

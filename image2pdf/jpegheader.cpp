#include "image2pdf/jpegheader.h"

namespace {

// Markers that stand alone, without a length: TEM and the restart markers.
bool standsAlone(unsigned char marker)
{
    return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7);
}

// Frame headers of the processes PDF readers decode: baseline, extended
// sequential, progressive, and extended sequential with arithmetic coding.
bool isDecodableFrame(unsigned char marker)
{
    return marker == 0xc0 || marker == 0xc1 || marker == 0xc2 || marker == 0xc9;
}

// Every other start-of-frame marker: lossless, hierarchical, and so on.
bool isOtherFrame(unsigned char marker)
{
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc &&
           !isDecodableFrame(marker);
}

} // namespace

JpegHeader JpegHeader::read(const QByteArray& jpeg)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 2 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return {};
    qsizetype at = 2;
    while (at < size) {
        if (bytes[at] != 0xff)
            return {}; // a segment must start with a marker
        // Any number of 0xff may pad the space before a marker.
        while (at < size && bytes[at] == 0xff)
            ++at;
        if (at >= size)
            return {};
        const unsigned char marker = bytes[at++];
        if (standsAlone(marker))
            continue;
        // The end of the picture (EOI) or its scan data (SOS) before any frame
        // header, a stuffed zero where a marker belongs, or a kind of frame
        // PDF readers cannot decode: no page can be made of it.
        if (marker == 0xd9 || marker == 0xda || marker == 0x00 || isOtherFrame(marker))
            return {};
        if (size - at < 2)
            return {};
        const int length = bytes[at] << 8 | bytes[at + 1];
        if (length < 2 || size - at < length)
            return {};
        if (isDecodableFrame(marker)) {
            // precision, height, width, number of components
            if (length < 8)
                return {};
            const unsigned char* frame = bytes + at + 2;
            JpegHeader header;
            header.m_size = QSize(frame[3] << 8 | frame[4], frame[1] << 8 | frame[2]);
            const int components = frame[5];
            // A height of 0 is allowed by JPEG (given later by a DNL
            // segment) but not by PDF, which needs it in the image's header;
            // PDF readers decode 8-bit samples only.
            if (header.m_size.isEmpty() || frame[0] != 8 ||
                (components != 1 && components != 3 && components != 4))
                return {};
            header.m_components = components;
            return header;
        }
        at += length;
    }
    return {};
}

qsizetype JpegHeader::missingHuffmanTablesAt(const QByteArray& jpeg)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 2 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return -1;
    qsizetype at = 2;
    while (at < size) {
        if (bytes[at] != 0xff)
            return -1;
        while (at < size && bytes[at] == 0xff)
            ++at;
        if (at >= size)
            return -1;
        const qsizetype markerAt = at - 1;
        const unsigned char marker = bytes[at++];
        if (standsAlone(marker))
            continue;
        // Huffman tables, or arithmetic coding (whose frames need none).
        if (marker == 0xc4 || (marker >= 0xc9 && marker <= 0xcf && marker != 0xcc))
            return 0;
        if (marker == 0xda)
            return markerAt;
        if (marker == 0xd9 || marker == 0x00 || size - at < 2)
            return -1;
        const int length = bytes[at] << 8 | bytes[at + 1];
        if (length < 2 || size - at < length)
            return -1;
        at += length;
    }
    return -1;
}

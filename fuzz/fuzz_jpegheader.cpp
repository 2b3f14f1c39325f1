#include "image2pdf/jpegheader.h"

#include <cstdint>
#include <cstdlib>

// Input: the bytes of a JPEG file. What is accepted is a size a PDF page can
// hold and a colour model it knows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray jpeg =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const JpegHeader header = JpegHeader::read(jpeg);
    if (header.isValid()) {
        if (header.size().isEmpty() || header.size().width() > 65535 ||
            header.size().height() > 65535)
            abort();
        const int components = header.components();
        if (components != 1 && components != 3 && components != 4)
            abort();
    }
    const qsizetype tablesAt = JpegHeader::missingHuffmanTablesAt(jpeg);
    // Where the tables go is the scan's marker, inside the data.
    if (tablesAt < -1 || (tablesAt > 0 && (tablesAt + 2 > qsizetype(size) ||
                                           data[tablesAt] != 0xff || data[tablesAt + 1] != 0xda)))
        abort();
    return 0;
}

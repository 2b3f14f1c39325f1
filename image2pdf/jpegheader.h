#pragma once

#include <QByteArray>
#include <QSize>

// What a PDF page needs to know of a JPEG picture without decoding it: its
// size and number of colour components, from the frame header. Only the kinds
// of JPEG a PDF reader decodes are accepted: 8-bit baseline, extended,
// progressive and arithmetic-coded sequential, with one (grey), three (colour)
// or four (CMYK) components.
class JpegHeader
{
public:
    // An invalid header (isValid() false) when the data is not such a JPEG.
    static JpegHeader read(const QByteArray& jpeg);

    // Where a JPEG's scan starts (its SOS marker) when no Huffman table comes
    // before it, as in the Motion-JPEG frames of most cameras, which leave
    // out the standard tables every decoder is meant to assume: the tables
    // go in there for readers that do not assume them. 0 when it has tables
    // (or uses arithmetic coding), -1 when the data is not a JPEG.
    static qsizetype missingHuffmanTablesAt(const QByteArray& jpeg);

    bool isValid() const { return m_components != 0; }
    QSize size() const { return m_size; }
    int components() const { return m_components; }

private:
    QSize m_size;
    int m_components = 0;
};

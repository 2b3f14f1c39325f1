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

    bool isValid() const { return m_components != 0; }
    QSize size() const { return m_size; }
    int components() const { return m_components; }

private:
    QSize m_size;
    int m_components = 0;
};

#pragma once

#include "image2pdf/jpegheader.h"
#include "image2pdf/pdfresult.h"

#include <QByteArray>
#include <QString>

struct _HPDF_Doc_Rec;
// The PDF library's first error while it makes a document.
struct HaruError;

#include <memory>
#include <vector>

// A PDF of JPEG pages: one picture per A4 page, portrait or landscape to
// match the picture, fitted and centred inside 10 mm margins. The JPEG data
// is embedded as it is, never decoded and re-encoded.
class Image2Pdf
{
public:
    // Reads the whole file now, so it may be deleted right after.
    PdfResult addImage(const QString& jpegPath);
    PdfResult addJpeg(const QByteArray& jpeg);
    void clear();
    int pageCount() const { return int(m_pages.size()); }

    // The PDF appears complete at the path or not at all.
    PdfResult makePdf(const QString& pdfPath) const;
    // The whole PDF in memory.
    PdfResult render(QByteArray* pdf) const;

private:
    struct Page
    {
        QByteArray jpeg;
        JpegHeader header;
    };
    using Document = std::unique_ptr<_HPDF_Doc_Rec, void (*)(_HPDF_Doc_Rec*)>;
    // The document with every page, its errors reported into error.
    PdfResult build(Document* doc, HaruError* error) const;

    std::vector<Page> m_pages;
};

// The PDF library's three operations over one process-wide list of pending
// pages. Safe to call from any thread.
void ClearAll();
PdfResult AddImage(const QString& jpegPath);
PdfResult MakePDF(const QString& pdfPath);

#include "image2pdf/image2pdf.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryFile>

#include <hpdf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

struct HaruError
{
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
};

namespace {

// A4 in points, and the 10 mm margin around the picture.
constexpr double kA4Short = 595.276;
constexpr double kA4Long = 841.89;
constexpr double kMargin = 10.0 / 25.4 * 72.0;

void onHaruError(HPDF_STATUS code, HPDF_STATUS detail, void* userData)
{
    auto* error = static_cast<HaruError*>(userData);
    // Keep the first error: later ones are usually its consequences.
    if (error->code == HPDF_OK) {
        error->code = code;
        error->detail = detail;
    }
}

// A page's JPEG as the library reads it into the document: where it lies,
// through one memcpy per block. The library's own JPEG loader copies the
// data into its memory streams and back out byte by byte, four passes over
// megabytes for a 4K page.
struct JpegSource
{
    QByteArray jpeg;
    HPDF_UINT at = 0;
};

HPDF_STATUS readJpeg(HPDF_Stream stream, HPDF_BYTE* into, HPDF_UINT* size)
{
    auto* source = static_cast<JpegSource*>(stream->attr);
    const HPDF_UINT total = HPDF_UINT(source->jpeg.size());
    const HPDF_UINT count = std::min(*size, total - source->at);
    std::memcpy(into, source->jpeg.constData() + source->at, count);
    source->at += count;
    *size = count;
    return source->at == total ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS seekJpeg(HPDF_Stream stream, HPDF_INT offset, HPDF_WhenceMode mode)
{
    auto* source = static_cast<JpegSource*>(stream->attr);
    const qint64 total = source->jpeg.size();
    const qint64 from = mode == HPDF_SEEK_CUR ? source->at : mode == HPDF_SEEK_END ? total : 0;
    const qint64 to = from + offset;
    if (to < 0 || to > total)
        return HPDF_SetError(stream->error, HPDF_STREAM_EOF, 0);
    source->at = HPDF_UINT(to);
    return HPDF_OK;
}

HPDF_INT32 tellJpeg(HPDF_Stream stream)
{
    return HPDF_INT32(static_cast<JpegSource*>(stream->attr)->at);
}

HPDF_UINT32 jpegSize(HPDF_Stream stream)
{
    return HPDF_UINT32(static_cast<JpegSource*>(stream->attr)->jpeg.size());
}

void freeJpegSource(HPDF_Stream stream)
{
    delete static_cast<JpegSource*>(stream->attr);
    stream->attr = nullptr;
}

// The image object of a JPEG page, made of the library's own objects as its
// JPEG loader makes it, the JPEG data embedded as it is (DCTDecode).
HPDF_Image jpegImage(HPDF_Doc doc, const QByteArray& jpeg, const JpegHeader& header)
{
    const HPDF_Dict image = HPDF_DictStream_New(doc->mmgr, doc->xref);
    if (!image)
        return nullptr;
    auto data = std::make_unique<JpegSource>(JpegSource{jpeg});
    const HPDF_Stream source =
        HPDF_CallbackReader_New(doc->mmgr, readJpeg, seekJpeg, tellJpeg, jpegSize, data.get());
    if (!source)
        return nullptr;
    data.release();
    source->free_fn = freeJpegSource;
    // The empty memory stream the object came with gives way to the page's data.
    HPDF_Stream_Free(image->stream);
    image->stream = source;
    image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    image->filter = HPDF_STREAM_FILTER_DCT_DECODE;

    HPDF_STATUS failed = HPDF_Dict_AddName(image, "Type", "XObject");
    failed |= HPDF_Dict_AddName(image, "Subtype", "Image");
    failed |= HPDF_Dict_AddNumber(image, "Width", header.size().width());
    failed |= HPDF_Dict_AddNumber(image, "Height", header.size().height());
    failed |= HPDF_Dict_AddNumber(image, "BitsPerComponent", 8);
    switch (header.components()) {
    case 1:
        failed |= HPDF_Dict_AddName(image, "ColorSpace", "DeviceGray");
        break;
    case 3:
        failed |= HPDF_Dict_AddName(image, "ColorSpace", "DeviceRGB");
        break;
    default: {
        failed |= HPDF_Dict_AddName(image, "ColorSpace", "DeviceCMYK");
        // CMYK JPEGs keep their samples inverted, as Adobe's programs write them.
        const HPDF_Array decode = HPDF_Array_New(doc->mmgr);
        if (!decode)
            return nullptr;
        failed |= HPDF_Dict_Add(image, "Decode", decode);
        for (int i = 0; i < 4; ++i) {
            failed |= HPDF_Array_AddNumber(decode, 1);
            failed |= HPDF_Array_AddNumber(decode, 0);
        }
    }
    }
    return failed == HPDF_OK ? image : nullptr;
}

QString haruMessage(const HaruError& error, const char* what)
{
    return QStringLiteral("PDF library error 0x%1 (detail %2) while %3")
        .arg(qulonglong(error.code), 4, 16, QLatin1Char('0'))
        .arg(qulonglong(error.detail))
        .arg(QLatin1String(what));
}

} // namespace

PdfResult Image2Pdf::addImage(const QString& jpegPath)
{
    QFile file(jpegPath);
    if (!file.open(QIODevice::ReadOnly))
        return PdfResult::failure(
            QStringLiteral("cannot read %1: %2").arg(jpegPath, file.errorString()));
    const PdfResult result = addJpeg(file.readAll());
    if (!result)
        return PdfResult::failure(QStringLiteral("%1: %2").arg(jpegPath, result.error));
    return result;
}

PdfResult Image2Pdf::addJpeg(const QByteArray& jpeg)
{
    // Only the header is read: the page keeps the JPEG data untouched.
    const JpegHeader header = JpegHeader::read(jpeg);
    if (!header.isValid())
        return PdfResult::failure(QStringLiteral("not a JPEG picture"));
    m_pages.push_back({jpeg, header});
    return PdfResult::success();
}

void Image2Pdf::clear()
{
    m_pages.clear();
}

PdfResult Image2Pdf::build(Document* doc, HaruError* error) const
{
    if (m_pages.empty())
        return PdfResult::failure(QStringLiteral("no pages to write"));
    doc->reset(HPDF_New(onHaruError, error));
    if (!*doc)
        return PdfResult::failure(QStringLiteral("PDF library cannot start"));
    const HaruError& failed = *error;

    for (const Page& page : m_pages) {
        const HPDF_Image image = jpegImage(doc->get(), page.jpeg, page.header);
        if (!image)
            return PdfResult::failure(haruMessage(failed, "reading a JPEG page"));

        const QSize size = page.header.size();
        const bool landscape = size.width() > size.height();
        const HPDF_Page pdfPage = HPDF_AddPage(doc->get());
        if (!pdfPage)
            return PdfResult::failure(haruMessage(failed, "adding a page"));
        HPDF_Page_SetSize(pdfPage, HPDF_PAGE_SIZE_A4,
                          landscape ? HPDF_PAGE_LANDSCAPE : HPDF_PAGE_PORTRAIT);
        const double pageWidth = landscape ? kA4Long : kA4Short;
        const double pageHeight = landscape ? kA4Short : kA4Long;
        const double boxWidth = pageWidth - 2 * kMargin;
        const double boxHeight = pageHeight - 2 * kMargin;
        const double scale = std::min(boxWidth / size.width(), boxHeight / size.height());
        const double width = size.width() * scale;
        const double height = size.height() * scale;
        HPDF_Page_DrawImage(pdfPage, image, HPDF_REAL((pageWidth - width) / 2),
                            HPDF_REAL((pageHeight - height) / 2), HPDF_REAL(width),
                            HPDF_REAL(height));
        if (failed.code != HPDF_OK)
            return PdfResult::failure(haruMessage(failed, "placing a page"));
    }
    return PdfResult::success();
}

PdfResult Image2Pdf::render(QByteArray* pdf) const
{
    // Declared first: the library may report into it until the document goes.
    HaruError error;
    Document doc(nullptr, &HPDF_Free);
    if (const PdfResult built = build(&doc, &error); !built)
        return built;
    if (HPDF_SaveToStream(doc.get()) != HPDF_OK)
        return PdfResult::failure(haruMessage(error, "writing the document"));
    QByteArray bytes(qsizetype(HPDF_GetStreamSize(doc.get())), Qt::Uninitialized);
    HPDF_UINT32 length = HPDF_UINT32(bytes.size());
    const HPDF_STATUS status =
        HPDF_ReadFromStream(doc.get(), reinterpret_cast<HPDF_BYTE*>(bytes.data()), &length);
    // The library answers "end of stream" when the whole stream fits the buffer.
    if ((status != HPDF_OK && status != HPDF_STREAM_EOF) || length != HPDF_UINT32(bytes.size()))
        return PdfResult::failure(haruMessage(error, "reading the document back"));
    *pdf = std::move(bytes);
    return PdfResult::success();
}

PdfResult Image2Pdf::makePdf(const QString& pdfPath) const
{
    // Declared first: the library may report into it until the document goes.
    HaruError error;
    Document doc(nullptr, &HPDF_Free);
    if (const PdfResult built = build(&doc, &error); !built)
        return built;
    const auto cannotWrite = [&pdfPath](const QString& why) {
        return PdfResult::failure(QStringLiteral("cannot write %1: %2").arg(pdfPath, why));
    };
    // Written by the library straight into a file beside the PDF, which
    // takes the PDF's name once complete: the library's own copy of a whole
    // document in memory goes byte by byte, and a 4K page is megabytes.
    QTemporaryFile part(pdfPath + QStringLiteral(".XXXXXX"));
    if (!part.open())
        return cannotWrite(part.errorString());
    const QByteArray partPath = QFile::encodeName(part.fileName());
    if (HPDF_SaveToFile(doc.get(), partPath.constData()) != HPDF_OK)
        return cannotWrite(haruMessage(error, "writing the document"));
    // The library closes its file without asking whether the last buffered
    // bytes got out (a full disk): the file must end as every PDF does.
    const QByteArray end("%%EOF");
    if (!part.seek(std::max<qint64>(0, part.size() - end.size() - 2)) ||
        !part.read(end.size() + 2).contains(end))
        return cannotWrite(QStringLiteral("the document was cut short"));
    // A temporary file is the owner's alone; the PDF gets the permissions of
    // the file it replaces, or those a new file gets.
    const QFileDevice::Permissions permissions =
        QFileInfo::exists(pdfPath)
            ? QFile::permissions(pdfPath)
            : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!part.setPermissions(permissions))
        return cannotWrite(part.errorString());
    if (::fsync(part.handle()) != 0)
        return cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(partPath.constData(), QFile::encodeName(pdfPath).constData()) != 0)
        return cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
    part.setAutoRemove(false);
    return PdfResult::success();
}

namespace {

QMutex g_pendingMutex;

Image2Pdf& pendingPages()
{
    static Image2Pdf pages;
    return pages;
}

} // namespace

void ClearAll()
{
    QMutexLocker lock(&g_pendingMutex);
    pendingPages().clear();
}

PdfResult AddImage(const QString& jpegPath)
{
    QMutexLocker lock(&g_pendingMutex);
    return pendingPages().addImage(jpegPath);
}

PdfResult MakePDF(const QString& pdfPath)
{
    QMutexLocker lock(&g_pendingMutex);
    return pendingPages().makePdf(pdfPath);
}

/*
 * Saves and restores an InkBook's pages as a binary stream and moves the current index among them.
 * serialize writes a header (magic, version, page count, current index), then each page's kind,
 * its stroke count and its strokes, leaving out laser strokes. deserialize reads the same layout
 * back and rejects the whole book on any bad field, any limit overrun or any trailing byte.
 * Navigation keeps index 0 as the screen page, with board pages after it.
 */
#include "drawtool/inkbook.h"

#include <QDataStream>
#include <QIODevice>

namespace {

constexpr quint32 kMagic = 0x444b4e49; // "INKD"
constexpr quint16 kVersion = 1;
// Far beyond any lesson; a file claiming more is damaged.
constexpr quint32 kMaxPages = 1000;
constexpr quint32 kMaxStrokes = 1000000;
constexpr quint32 kMaxPoints = 1000000;
constexpr quint32 kMaxTextChars = 100000;

void writeStroke(QDataStream& out, const Stroke& stroke)
{
    // Each stroke is written as tool, colour, width and point count, then x, y and pressure per
    // point (all floats), then its text; readStroke must read in exactly this order.
    out << quint8(stroke.tool) << quint32(stroke.colour.rgba()) << double(stroke.width)
        << quint32(stroke.points.size());
    for (const InkPoint& p : stroke.points)
        out << float(p.position.x()) << float(p.position.y()) << p.pressure;
    out << stroke.text;
}

bool readStroke(QDataStream& in, Stroke& stroke)
{
    quint8 tool = 0;
    quint32 rgba = 0, count = 0;
    double width = 0;
    in >> tool >> rgba >> width >> count;
    // Stroke-eraser and laser are refused as stored tools. The negated width test also rejects
    // NaN. A stroke needs at least one point.
    if (in.status() != QDataStream::Ok || tool > quint8(InkTool::AreaEraser) ||
        tool == quint8(InkTool::StrokeEraser) || tool == quint8(InkTool::Laser) ||
        !(width > 0 && width < 1000) || count == 0 || count > kMaxPoints)
        return false;
    stroke.tool = InkTool(tool);
    stroke.colour = QColor::fromRgba(rgba);
    stroke.width = width;
    // The reservation is capped at 65536 so that a damaged count cannot force a huge allocation
    // before any points are read.
    stroke.points.reserve(int(qMin<quint32>(count, 65536)));
    for (quint32 i = 0; i < count; ++i) {
        float x = 0, y = 0, pressure = 1;
        in >> x >> y >> pressure;
        if (in.status() != QDataStream::Ok || !qIsFinite(x) || !qIsFinite(y) ||
            !(pressure >= 0 && pressure <= 1))
            return false;
        stroke.points.append({QPointF(x, y), pressure});
    }
    in >> stroke.text;
    return in.status() == QDataStream::Ok && stroke.text.size() <= int(kMaxTextChars);
}

} // namespace

InkBook::InkBook()
{
    m_pages << InkPage(InkPage::Kind::Screen);
}

void InkBook::openBoard(InkPage::Kind kind)
{
    if (kind == InkPage::Kind::Screen) {
        showScreen();
        return;
    }
    // Searches down from the last page and stops before index 0, so the newest page of that kind
    // wins; with kinds [Screen, White, Black, White], choosing White gives index 3.
    for (int i = pageCount() - 1; i > 0; --i) {
        if (m_pages[i].kind() == kind) {
            m_current = i;
            return;
        }
    }
    m_pages << InkPage(kind);
    m_current = pageCount() - 1;
}

void InkBook::nextPage()
{
    if (onScreenPage())
        return;
    // On the last page a new page of the current kind is appended, so moving forward always
    // succeeds on a board page.
    if (m_current == pageCount() - 1)
        m_pages << InkPage(current().kind());
    ++m_current;
}

void InkBook::previousPage()
{
    // Stops at 1, so going back never leaves the board pages for the screen page.
    if (m_current > 1)
        --m_current;
}

QByteArray InkBook::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << quint32(m_pages.size()) << quint32(m_current);
    for (const InkPage& page : m_pages) {
        // The laser's trace is gone in two seconds; it is never kept.
        quint32 kept = 0;
        for (const auto& stroke : page.strokes())
            kept += stroke->tool != InkTool::Laser;
        out << quint8(page.kind()) << kept;
        for (const auto& stroke : page.strokes())
            if (stroke->tool != InkTool::Laser)
                writeStroke(out, *stroke);
    }
    return bytes;
}

std::optional<InkBook> InkBook::deserialize(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, pageCount = 0, current = 0;
    quint16 version = 0;
    in >> magic >> version >> pageCount >> current;
    if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion ||
        pageCount == 0 || pageCount > kMaxPages || current >= pageCount)
        return std::nullopt;
    InkBook book;
    // Drops the constructor's default screen page so that only the pages read from the stream
    // remain.
    book.m_pages.clear();
    for (quint32 p = 0; p < pageCount; ++p) {
        quint8 kind = 0;
        quint32 strokeCount = 0;
        in >> kind >> strokeCount;
        // Page 0 must be the screen page and no later page may be one.
        if (in.status() != QDataStream::Ok || kind > quint8(InkPage::Kind::Blackboard) ||
            (p == 0) != (kind == quint8(InkPage::Kind::Screen)) || strokeCount > kMaxStrokes)
            return std::nullopt;
        QVector<std::shared_ptr<const Stroke>> strokes;
        for (quint32 s = 0; s < strokeCount; ++s) {
            Stroke stroke;
            if (!readStroke(in, stroke))
                return std::nullopt;
            strokes << std::make_shared<const Stroke>(std::move(stroke));
        }
        InkPage page{InkPage::Kind(kind)};
        page.restore(std::move(strokes));
        book.m_pages << std::move(page);
    }
    // Leftover bytes mean the data is not exactly one book, so it is refused.
    if (!in.atEnd())
        return std::nullopt;
    book.m_current = int(current);
    return book;
}

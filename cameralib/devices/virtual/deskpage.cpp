#include "cameralib/devices/virtual/deskpage.h"
#include "cameralib/image/bgrimage.h"

#include "cameralib/devices/virtual/ean13.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

const char CjkFamily[] = "Noto Sans CJK SC";
const char CjkFontFile[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
const char CjkFontFileBold[] = "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc";

// The system's own copy of the face when fontconfig knows it (the font
// database is read once anyway for the windows); loading the two 19 MB
// collections by file costs tens of milliseconds, so only when it does not.
QString pageFontFamily()
{
    static QString family;
    static std::once_flag once;
    std::call_once(once, [] {
        if (QFontDatabase::hasFamily(QLatin1String(CjkFamily))) {
            family = QLatin1String(CjkFamily);
            return;
        }
        const int id = QFontDatabase::addApplicationFont(QLatin1String(CjkFontFile));
        QFontDatabase::addApplicationFont(QLatin1String(CjkFontFileBold));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        for (const QString& f : families) {
            if (f.contains(QLatin1String("SC"))) {
                family = f;
                break;
            }
        }
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
        if (family.isEmpty())
            family = QLatin1String(CjkFamily);
    });
    return family;
}

QFont pageFont(double pixelSize, bool bold = false)
{
    QFont font(pageFontFamily());
    font.setPixelSize(std::max(4, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Wood: warm base colour with long grain streaks and darker corners. Grain
// and light change slowly across the desk, so they are worked out on a
// quarter of the width and half the height and then stretched onto the
// canvas, which at 4K costs a small part of working on every pixel.
void paintWood(QImage* canvas)
{
    const int w = canvas->width();
    const int h = canvas->height();
    const int sw = std::max(2, w / 4);
    const int sh = std::max(2, h / 2);
    cv::RNG rng(20261212);
    cv::Mat grain(std::max(2, h / 6), std::max(2, w / 90), CV_32F);
    rng.fill(grain, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::resize(grain, grain, cv::Size(sw, sh), 0, 0, cv::INTER_CUBIC);
    cv::Mat fine(std::max(2, h / 2), std::max(2, w / 12), CV_32F);
    rng.fill(fine, cv::RNG::UNIFORM, -1.0, 1.0);
    cv::resize(fine, fine, cv::Size(sw, sh), 0, 0, cv::INTER_LINEAR);

    // Distances in canvas pixels, from the centre of each small pixel.
    const float sx = float(w) / sw;
    const float sy = float(h) / sh;
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float r2 = cx * cx + cy * cy;
    std::vector<float> dx2(static_cast<std::size_t>(sw));
    for (int x = 0; x < sw; ++x) {
        const float d = (x + 0.5f) * sx - 0.5f - cx;
        dx2[std::size_t(x)] = d * d / r2;
    }
    cv::Mat wood(sh, sw, CV_8UC3);
    for (int y = 0; y < sh; ++y) {
        const float dy = (y + 0.5f) * sy - 0.5f - cy;
        const float dy2 = dy * dy / r2;
        const float* g = grain.ptr<float>(y);
        const float* f = fine.ptr<float>(y);
        uchar* row = wood.ptr<uchar>(y);
        for (int x = 0; x < sw; ++x) {
            const float light = 1.0f - 0.28f * (dx2[std::size_t(x)] + dy2);
            const float v = std::clamp(light * (1.0f + 0.10f * g[x] + 0.04f * f[x]), 0.0f, 1.5f);
            row[3 * x + 0] = uchar(74.0f * v);
            row[3 * x + 1] = uchar(116.0f * v);
            row[3 * x + 2] = uchar(160.0f * v);
        }
    }
    cv::Mat out(h, w, CV_8UC3, canvas->bits(), static_cast<size_t>(canvas->bytesPerLine()));
    cv::resize(wood, out, out.size(), 0, 0, cv::INTER_LINEAR);
}

void drawQrCode(QPainter& p, const QRectF& area, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    QRcode* qr = QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!qr)
        return;
    const int quiet = 4;
    const int n = qr->width + 2 * quiet;
    const double module = std::min(area.width(), area.height()) / n;
    const QPointF origin = area.topLeft() + QPointF(quiet * module, quiet * module);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 18, 22));
    // One rectangle per run of dark modules in a row: the same area as one
    // per module, with far fewer edges for the antialiasing rasterizer.
    QPainterPath path;
    const auto dark = [qr](int x, int y) { return (qr->data[y * qr->width + x] & 1) != 0; };
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            if (!dark(x, y))
                continue;
            const int first = x;
            while (x + 1 < qr->width && dark(x + 1, y))
                ++x;
            path.addRect(QRectF(origin.x() + first * module, origin.y() + y * module,
                                (x - first + 1) * module, module));
        }
    }
    path.setFillRule(Qt::WindingFill);
    p.drawPath(path);
    QRcode_free(qr);
}

void drawBarcode(QPainter& p, const QRectF& area, const QString& digits)
{
    const QString modules = Ean13::modules(digits);
    if (modules.isEmpty())
        return;
    // 11 quiet modules left of the code (the first digit is printed there), 7 right.
    const double module = area.width() / (modules.size() + 18);
    const double left = area.left() + 11 * module;
    const QFont font = pageFont(module * 9);
    const double textHeight = QFontMetricsF(font).height();
    const double barHeight = area.height() - textHeight;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(18, 18, 22));
    // One rectangle per bar, however many modules wide: bars never touch, so
    // each is filled on its own, far faster than all as one path.
    const auto isGuard = [](int i) { return i < 3 || (i >= 45 && i < 50) || i >= 92; };
    for (int i = 0; i < modules.size(); ++i) {
        if (modules.at(i) != QLatin1Char('1'))
            continue;
        const bool guard = isGuard(i);
        const int first = i;
        while (i + 1 < modules.size() && modules.at(i + 1) == QLatin1Char('1') &&
               isGuard(i + 1) == guard)
            ++i;
        const double h = guard ? barHeight + textHeight * 0.5 : barHeight;
        p.drawRect(QRectF(left + first * module, area.top(), (i - first + 1) * module, h));
    }
    p.setFont(font);
    p.setPen(QColor(18, 18, 22));
    const double textTop = area.top() + barHeight;
    p.drawText(QRectF(area.left(), textTop, 10 * module, textHeight), Qt::AlignCenter,
               digits.left(1));
    p.drawText(QRectF(left + 3 * module, textTop, 42 * module, textHeight), Qt::AlignCenter,
               digits.mid(1, 6));
    p.drawText(QRectF(left + 50 * module, textTop, 42 * module, textHeight), Qt::AlignCenter,
               digits.mid(7, 6));
}

void drawPage(QPainter& p, const QRectF& page)
{
    const double pw = page.width();
    const double ph = page.height();
    const double margin = 0.08 * pw;
    const double inner = pw - 2 * margin;

    // Soft shadow, then the sheet. The sheet hides the shadow under it, so
    // only the strips beside it are blended. The shadow's steps are too faint
    // (14 of 255 each) for antialiasing to show, the more so once the page is
    // turned and resampled, and without it they take a third of the time.
    p.setPen(Qt::NoPen);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRect covered(
        QPoint(int(std::ceil(page.left())), int(std::ceil(page.top()))),
        QPoint(int(std::floor(page.right())) - 1, int(std::floor(page.bottom())) - 1));
    const QRectF shadow = page.translated(0.004 * pw, 0.006 * ph);
    const double spread = 6 * 0.003 * pw;
    p.setClipRegion(QRegion(shadow.adjusted(-spread, -spread, spread, spread).toAlignedRect()) -
                    covered);
    for (int i = 6; i >= 1; --i) {
        p.setBrush(QColor(30, 18, 8, 14));
        p.drawRoundedRect(
            shadow.adjusted(-i * 0.003 * pw, -i * 0.003 * pw, i * 0.003 * pw, i * 0.003 * pw),
            0.01 * pw, 0.01 * pw);
    }
    p.restore();
    QLinearGradient paper(page.topLeft(), page.bottomRight());
    paper.setColorAt(0, QColor(250, 249, 244));
    paper.setColorAt(1, QColor(236, 234, 226));
    p.setBrush(paper);
    p.drawRect(page);

    const QColor ink(24, 24, 30);
    double y = page.top() + margin;
    const QStringList lines = DeskPage::textLines();

    // Title, then a rule.
    QFont title = pageFont(0.040 * ph, true);
    p.setFont(title);
    p.setPen(ink);
    QFontMetricsF tm(title);
    p.drawText(QPointF(page.left() + margin, y + tm.ascent()), lines.first());
    y += tm.height() * 1.25;
    p.setPen(QPen(ink, std::max(1.0, 0.002 * ph)));
    p.drawLine(QPointF(page.left() + margin, y), QPointF(page.right() - margin, y));
    y += 0.025 * ph;

    // Body: one size for all lines, the largest that fits the width.
    double size = 0.031 * ph;
    for (int i = 1; i < lines.size(); ++i) {
        const double w = QFontMetricsF(pageFont(size)).horizontalAdvance(lines.at(i));
        if (w > inner)
            size *= inner / w;
    }
    const QFont body = pageFont(size);
    const QFontMetricsF bm(body);
    p.setFont(body);
    p.setPen(ink);
    for (int i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty()) {
            y += bm.height() * 0.6;
            continue;
        }
        p.drawText(QPointF(page.left() + margin, y + bm.ascent()), lines.at(i));
        y += bm.height() * 1.45;
    }

    // Codes along the bottom: QR left, bar code right.
    const double codeTop = page.bottom() - margin - 0.30 * pw;
    drawQrCode(p, QRectF(page.left() + margin - 0.02 * pw, codeTop, 0.30 * pw, 0.30 * pw),
               DeskPage::qrText());
    const double barWidth = 0.44 * pw;
    drawBarcode(p,
                QRectF(page.right() - margin - barWidth, codeTop + 0.06 * pw, barWidth, 0.22 * pw),
                DeskPage::barcodeDigits());
}

double sideSpace(const QSize& size)
{
    return (size.width() - DeskPage::pageRect(size).width()) / 2;
}

// Premultiplied B, G, R, A pixels laid over B, G, R ones.
void blendOver(const cv::Mat& bgra, cv::Mat* bgr)
{
    for (int y = 0; y < bgra.rows; ++y) {
        const uchar* s = bgra.ptr<uchar>(y);
        uchar* d = bgr->ptr<uchar>(y);
        for (int x = 0; x < bgra.cols; ++x, s += 4, d += 3) {
            const unsigned a = s[3];
            if (a == 0)
                continue;
            const unsigned keep = 255 - a;
            for (int c = 0; c < 3; ++c)
                d[c] = uchar(s[c] + (d[c] * keep + 127) / 255);
        }
    }
}

// The page with its shadow, drawn upright in a layer of its own and then
// turned as a whole: glyphs and codes drawn through a turned painter are
// filled as outlines, which costs far more than one resampling of the layer.
void drawTurnedPage(QImage* canvas, const QRectF& page)
{
    const double pw = page.width();
    const double reach = 0.004 * pw + 6 * 0.003 * pw + 0.006 * page.height() + 2;
    const QRect layerRect =
        page.adjusted(-reach, -reach, reach, reach).toAlignedRect() & canvas->rect();
    QImage layer(layerRect.size(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(-layerRect.topLeft());
        drawPage(p, page);
    }

    QTransform turn;
    turn.translate(page.center().x(), page.center().y());
    turn.rotate(DeskPage::PageAngle);
    turn.translate(-page.center().x(), -page.center().y());
    const QRect target = turn.mapRect(QRectF(layerRect)).toAlignedRect() & canvas->rect();
    if (target.isEmpty())
        return;
    // Layer pixel index to target pixel index: OpenCV puts pixel centres on
    // whole numbers, Qt half a pixel further.
    const QTransform toTarget =
        QTransform::fromTranslate(layerRect.left() + 0.5, layerRect.top() + 0.5) * turn *
        QTransform::fromTranslate(-target.left() - 0.5, -target.top() - 0.5);
    const cv::Mat from(layer.height(), layer.width(), CV_8UC4, layer.bits(),
                       static_cast<size_t>(layer.bytesPerLine()));
    cv::Mat desk(canvas->height(), canvas->width(), CV_8UC3, canvas->bits(),
                 static_cast<size_t>(canvas->bytesPerLine()));
    // A band of rows at a time, turned and laid down while still in the cache.
    constexpr int BandRows = 32;
    cv::Mat band(BandRows, target.width(), CV_8UC4);
    for (int top = 0; top < target.height(); top += BandRows) {
        const int rows = std::min(BandRows, target.height() - top);
        const cv::Matx23d m(toTarget.m11(), toTarget.m21(), toTarget.dx(), toTarget.m12(),
                            toTarget.m22(), toTarget.dy() - top);
        cv::Mat turned = band.rowRange(0, rows);
        // Premultiplied pixels interpolate without fringes.
        cv::warpAffine(from, turned, m, turned.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar::all(0));
        cv::Mat under = desk(cv::Rect(target.left(), target.top() + top, target.width(), rows));
        blendOver(turned, &under);
    }
}

} // namespace

QString DeskPage::qrText()
{
    return QStringLiteral("https://www.example.com/lesson/12");
}

QString DeskPage::barcodeDigits()
{
    return QStringLiteral("6901234567892");
}

QStringList DeskPage::textLines()
{
    return {
        QStringLiteral("课堂笔记 Lesson Notes"),
        QStringLiteral("一、高拍仪把桌上的文件投到大屏幕上。"),
        QStringLiteral("二、请把纸张放平，文字朝上。"),
        QStringLiteral("三、本页用于检验文字识别和条码识别。"),
        QString(),
        QStringLiteral("1. The camera shows this page on screen."),
        QStringLiteral("2. Keep the paper flat, text facing up."),
        QStringLiteral("3. This page tests text and code reading."),
        QString(),
        QStringLiteral("作业：阅读第十二课并完成练习。"),
        QStringLiteral("Homework: read lesson 12 and do the exercises."),
    };
}

QRectF DeskPage::pageRect(const QSize& size)
{
    const double sqrt2 = std::sqrt(2.0);
    double ph = 0.92 * size.height();
    double pw = ph / sqrt2;
    if (pw > 0.72 * size.width()) {
        pw = 0.72 * size.width();
        ph = pw * sqrt2;
    }
    return QRectF((size.width() - pw) / 2, (size.height() - ph) / 2, pw, ph);
}

QRect DeskPage::markerRect(const QSize& size)
{
    const double space = sideSpace(size);
    const int side = std::max(2, int(std::min(0.35 * space, 0.1 * size.height())));
    return QRect(int((space - side) / 2), int(0.18 * size.height()), side, side);
}

QRect DeskPage::clockRect(const QSize& size)
{
    const double space = sideSpace(size);
    const int w = std::max(8, int(std::min(0.8 * space, 0.2 * size.width())));
    const int h = std::max(4, int(w * 0.42));
    const int x = size.width() - int(space) + int((space - w) / 2);
    const int y = std::min(int(0.70 * size.height()), size.height() - h);
    return QRect(x, y, w, h);
}

QImage DeskPage::render(const QSize& size)
{
    return layPage(woodenDesk(size));
}

QImage DeskPage::woodenDesk(const QSize& size)
{
    QImage canvas(size, QImage::Format_BGR888);
    if (!canvas.isNull())
        paintWood(&canvas);
    return canvas;
}

QImage DeskPage::layPage(QImage desk)
{
    if (desk.isNull())
        return QImage();
    QImage canvas = std::move(desk);
    const QSize size = canvas.size();
    drawTurnedPage(&canvas, pageRect(size));
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect marker = markerRect(size);
        p.fillRect(marker, QColor(255, 0, 0));

        // The clock's case; drawClock() fills its display.
        const QRect clock = clockRect(size);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 30, 22, 90));
        p.drawRoundedRect(QRectF(clock).translated(0.02 * clock.width(), 0.05 * clock.height()),
                          clock.height() * 0.12, clock.height() * 0.12);
        p.setBrush(QColor(34, 34, 38));
        p.drawRoundedRect(clock, clock.height() * 0.12, clock.height() * 0.12);
    }
    return canvas;
}

namespace {

// The clock's display for a frame whose clock area is clock.
QRect clockDisplay(const QRect& clock)
{
    return clock.adjusted(clock.width() / 14, clock.height() / 7, -clock.width() / 14,
                          -clock.height() / 7);
}

QImage clockFace(const QSize& display, const QDateTime& time, quint64 frameNumber)
{
    QImage face(display, QImage::Format_RGB32);
    QPainter p(&face);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(face.rect(), QColor(16, 30, 22));
    const QString clockText = time.toString(QStringLiteral("HH:mm:ss.zzz"));
    double size = display.height() * 0.50;
    const double wide = QFontMetricsF(pageFont(size, true)).horizontalAdvance(clockText);
    if (wide > face.width() * 0.92)
        size *= face.width() * 0.92 / wide;
    p.setFont(pageFont(size, true));
    p.setPen(QColor(120, 255, 150));
    const QRect top(0, 0, face.width(), int(face.height() * 0.62));
    p.drawText(top, Qt::AlignCenter, clockText);
    p.setFont(pageFont(display.height() * 0.24));
    p.drawText(QRect(0, top.height(), face.width(), face.height() - top.height()), Qt::AlignCenter,
               QStringLiteral("%1  #%2")
                   .arg(time.toString(QStringLiteral("yyyy-MM-dd")))
                   .arg(frameNumber));
    p.end();
    return face;
}

} // namespace

void DeskPage::drawClock(QImage* frame, const QDateTime& time, quint64 frameNumber)
{
    const QRect clock = clockRect(frame->size()) & frame->rect();
    if (clock.isEmpty())
        return;
    const QRect display = clockDisplay(clock);
    const QImage bgr = BgrImage::fromImage(clockFace(display.size(), time, frameNumber));
    for (int y = 0; y < bgr.height(); ++y)
        std::copy_n(bgr.constScanLine(y), bgr.width() * 3,
                    frame->scanLine(display.top() + y) + display.left() * 3);
}

void DeskPage::prepareClock(const QSize& size)
{
    const QRect clock = clockRect(size) & QRect(QPoint(), size);
    if (!clock.isEmpty())
        clockFace(clockDisplay(clock).size(), QDateTime::currentDateTime(), 0);
}

// Draws the program's icon set into resources/images and resources/enimages.
// The pictures are committed; run this again only to change the art:
//   divazu-icongen <source>/resources
#include "tools/icongen/glyphs.h"
#include "tools/icongen/iconpainter.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

namespace {

// Fonts are read only from this fixed folder; if either file there fails to load or lacks the
// family, loadFont returns empty and main exits with 1.
const char* const kFontFolder = "/usr/share/fonts/opentype/noto/";
const char* const kFontFamily = "Noto Sans CJK SC";

// One launcher button's art: the Chinese file name and caption go to images, the English ones to
// enimages, and both pictures use the same glyph.
struct LauncherPicture
{
    QString file;
    QString englishFile;
    QString caption;
    QString englishCaption;
    GlyphFunction glyph;
};

const QList<LauncherPicture>& launcherPictures()
{
    // Built on the first call and kept. The order here is the order in which main writes the
    // files. "PPT" keeps its Latin caption in both languages, and launcherImage checks for it to
    // choose a smaller size.
    static const QList<LauncherPicture> pictures = {
        {"compare", "compare", QStringLiteral("对比"), "Contrast", drawCompareGlyph},
        {"rec", "rec", QStringLiteral("录像"), "Record", drawRecordScreenGlyph},
        {"PPT", "ppt", "PPT", "PPT", drawPresentationGlyph},
        {"edit", "edit", QStringLiteral("编辑"), "Edit", drawEditGlyph},
        {"snap", "snap", QStringLiteral("抓图"), "Capture", drawSnapGlyph},
        {"visualizer", "visualizer", QStringLiteral("展台"), "Camera", drawVisualizerGlyph},
        {"desktop", "desktop", QStringLiteral("桌面"), "Desktop", drawDesktopGlyph},
        {"exit", "exit", QStringLiteral("退出"), "Exit", drawExitGlyph},
    };
    return pictures;
}

QImage blankImage(int width, int height)
{
    // Filled with transparent so that anything the drawing leaves unpainted stays see-through in
    // the PNG.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The part of the 64 x 64 glyph box that a glyph actually covers.
QRectF glyphBounds(GlyphFunction glyph, const QString& family)
{
    // Rendering at four times the 64-unit box measures the bounds to a quarter unit; for example,
    // pixel column 10 maps to x = 2.5.
    const int scale = 4;
    QImage image = blankImage(64 * scale, 64 * scale);
    QPainter painter(&image);
    painter.scale(scale, scale);
    IconPainter p(painter, family);
    glyph(p);
    painter.end();
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Pixels with alpha below 8 are faint anti-aliasing fringe and do not widen the
            // bounds.
            if (qAlpha(line[x]) < 8)
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    // A glyph that paints nothing gets the whole box, so drawFitted never divides by a zero width
    // or height.
    if (right < 0)
        return QRectF(0, 0, 64, 64);
    // Both edges are inclusive pixels, hence the + 1: columns 8 to 247 are 240 pixels, which is 60
    // units.
    return QRectF(qreal(left) / scale, qreal(top) / scale, qreal(right - left + 1) / scale,
                  qreal(bottom - top + 1) / scale);
}

// Draws `glyph` as large as fits in `target`, centred, so that launcher
// pictures get the same margins whatever their glyph's proportions.
void drawFitted(IconPainter& p, GlyphFunction glyph, const QRectF& target)
{
    const QRectF bounds = glyphBounds(glyph, p.fontFamily());
    // The smaller ratio keeps the whole glyph inside target; bounds of 60 x 40 fitted into 34 x 35
    // give min(0.567, 0.875) = 0.567, so the glyph fills the width and leaves height to spare.
    const qreal scale = qMin(target.width() / bounds.width(), target.height() / bounds.height());
    QPainter& painter = p.painter();
    // Saved and restored so that the caption drawn afterwards sees the caller's untouched
    // transform.
    painter.save();
    // The transforms apply to points in reverse order: the glyph's bounds centre moves to the
    // origin, is scaled, then lands on the target's centre.
    painter.translate(target.center());
    painter.scale(scale, scale);
    painter.translate(-bounds.center());
    glyph(p);
    painter.restore();
}

// The glyphs are drawn on a 64-unit square; `size` scales them, so the
// desktop's larger icons are drawn, not enlarged.
QImage toolbarIcon(const Glyph& glyph, const QString& family, int size = 64)
{
    QImage image = blankImage(size, size);
    QPainter painter(&image);
    // At size 256 the factor is 4, so a 60-unit tile becomes 240 pixels drawn as vectors, not a
    // stretched bitmap.
    painter.scale(size / 64.0, size / 64.0);
    IconPainter p(painter, family);
    // The backdrop is painted first and the glyph over it; a backdrop value not handled here draws
    // the glyph alone.
    switch (glyph.backdrop) {
    case Backdrop::Tile:
        p.tile(QRectF(2, 2, 60, 60), 13);
        break;
    case Backdrop::Disc:
        p.fillCircle(QPointF(32, 32), 30, IconPainter::kTile);
        break;
    case Backdrop::AccentTile:
        p.tile(QRectF(2, 2, 60, 60), 13, IconPainter::kTileDark);
        p.strokeRect(QRectF(4, 4, 56, 56), 11, 3, IconPainter::kAccent);
        break;
    }
    glyph.draw(p);
    return image;
}

QImage launcherImage(const LauncherPicture& picture, bool english, const QString& family)
{
    QImage image = blankImage(91, 51);
    QPainter painter(&image);
    IconPainter p(painter, family);
    // The tile is inset half a pixel in the 91 x 51 picture.
    p.tile(QRectF(0.5, 0.5, 90, 50), 9);
    // The bar shows these at about half size, so the caption takes most of the
    // picture: Chinese beside the glyph, the longer English words under it.
    if (!english) {
        drawFitted(p, picture.glyph, QRectF(4, 8, 34, 35));
        // The Latin "PPT" is set two points smaller than the Chinese captions.
        const qreal size = picture.caption == "PPT" ? 21 : 23;
        p.text(QRectF(41, 0, 49, 50), picture.caption, size);
    } else {
        drawFitted(p, picture.glyph, QRectF(30, 4, 31, 22));
        qreal size = 19;
        // Shrinks in half points from 19 until the caption measures at most 85 wide, which leaves
        // 3 pixels each side of 91. It stops at 10 even if the text still overflows; a caption 88
        // wide at 19 is tried again at 18.5.
        while (size > 10 &&
               QFontMetricsF(p.font(size, true)).horizontalAdvance(picture.englishCaption) > 85)
            size -= 0.5;
        p.text(QRectF(0, 28, 91, 22), picture.englishCaption, size);
    }
    return image;
}

QImage lockedImage(const QString& family)
{
    QImage image = blankImage(1107, 1242);
    QPainter painter(&image);
    IconPainter p(painter, family);
    drawLockedPadlock(p, QRectF(0, 0, 1107, 1242));
    return image;
}

QString loadFont()
{
    // Both faces must register and report the family. The first one stays registered even if the
    // second fails.
    for (const char* file : {"NotoSansCJK-Regular.ttc", "NotoSansCJK-Bold.ttc"}) {
        const int id = QFontDatabase::addApplicationFont(QString(kFontFolder) + file);
        if (id < 0 || !QFontDatabase::applicationFontFamilies(id).contains(kFontFamily))
            return {};
    }
    return kFontFamily;
}

// Always written as PNG, whatever the path's extension; a failure is reported on stderr and
// returned.
bool save(const QImage& image, const QString& path)
{
    if (image.save(path, "PNG"))
        return true;
    QTextStream(stderr) << "cannot write " << path << "\n";
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing needs no screen; fonts still need a platform plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen when the application is constructed, so QT_QPA_PLATFORM must
    // be set before this line.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    // The exit code is 2 for wrong usage and 1 for font, folder or write failures.
    if (argc != 2) {
        err << "usage: divazu-icongen <resources folder>\n";
        return 2;
    }
    const QString family = loadFont();
    if (family.isEmpty()) {
        err << "cannot load " << kFontFamily << " from " << kFontFolder
            << " (install fonts-noto-cjk)\n";
        return 1;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists.
    if (!root.mkpath("images") || !root.mkpath("enimages")) {
        err << "cannot create the picture folders under " << root.path() << "\n";
        return 1;
    }

    int written = 0;
    bool ok = true;
    // Counts the pictures written. A failed save clears ok, but the remaining pictures are still
    // drawn and written.
    auto write = [&](const QImage& image, const QString& relative) {
        if (save(image, root.filePath(relative)))
            ++written;
        else
            ok = false;
    };
    for (const Glyph& glyph : toolbarGlyphs())
        write(toolbarIcon(glyph, family), "images/" + glyph.name + ".png");
    for (const LauncherPicture& picture : launcherPictures()) {
        write(launcherImage(picture, false, family), "images/" + picture.file + ".png");
        write(launcherImage(picture, true, family), "enimages/" + picture.englishFile + ".png");
    }
    write(lockedImage(family), "images/locked.png");
    // The program's icon in the desktop's icon theme.
    for (const Glyph& glyph : toolbarGlyphs()) {
        if (glyph.name != QLatin1String("logo"))
            continue;
        // A failed folder still lets the loop run. Each write into it then fails and is reported
        // on its own.
        if (!root.mkpath("icons"))
            ok = false;
        for (int size : {32, 48, 64, 128, 256})
            write(toolbarIcon(glyph, family, size),
                  QStringLiteral("icons/divazudarozuizer-%1.png").arg(size));
    }

    QTextStream(stdout) << written << " pictures written to " << root.path() << "\n";
    // Any failed folder or file makes the exit code 1, even when other pictures were written.
    return ok ? 0 : 1;
}

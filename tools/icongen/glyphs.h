#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class IconPainter;

// A glyph draws white shapes into the 64 x 64 box of an IconPainter, with no
// background; callers put the tile (or nothing) behind it.
using GlyphFunction = void (*)(IconPainter&);

enum class Backdrop
{
    Tile,
    Disc,
    AccentTile
};

struct Glyph
{
    QString name;
    GlyphFunction draw;
    Backdrop backdrop = Backdrop::Tile;
};

// The 64 x 64 toolbar icons, by file name without ".png".
const QList<Glyph>& toolbarGlyphs();

// Glyphs that the launcher pictures and the logo share with the toolbar.
void drawCompareGlyph(IconPainter& p);
void drawRecordScreenGlyph(IconPainter& p);
void drawPresentationGlyph(IconPainter& p);
void drawEditGlyph(IconPainter& p);
void drawSnapGlyph(IconPainter& p);
void drawVisualizerGlyph(IconPainter& p);
void drawDesktopGlyph(IconPainter& p);
void drawExitGlyph(IconPainter& p);

// The big padlock of the freeze sign, drawn into a box of any size.
void drawLockedPadlock(IconPainter& p, const QRectF& box);

/*
 * Tests page detection, deskewing and manual crop frames on synthetic pictures, without a camera.
 * A marked page is painted onto a desk through a pinhole projection of its corners;
 * DocumentDetector must then find those corners in order and deskew the page upright, at its
 * aspect ratio and with each mark at its place. Pictures without a page must be left whole. Manual
 * crops drive CropFrame through press, move and release, with widget points mapped to the frame as
 * the preview would map them. CameraOutputs::composeCapture then cuts a frame whose pixels encode
 * their own coordinates, so the captured corners tell which frame pixels were taken.
 */
#include "cameralib/outputs/cameraoutputs.h"
#include "cameralib/outputs/cropframe.h"
#include "cameralib/outputs/documentdetector.h"
#include "cameralib/picturestate.h"

#include <QPainter>
#include <QtMath>
#include <QtTest>

namespace {

// Dark desk colour, far from the near-white page and from every mark colour.
const QColor kDesk(45, 40, 38);

// A coloured square printed on the page; after deskewing, its colour must be found at the same
// page fractions.
struct Mark
{
    // Centre as fractions of the page.
    double x, y;
    Qt::GlobalColor colour;
};
// Three marks near corners and one off centre in four distinct colours, each more than 60 away
// from the others, the page, the grey lines and the desk in some channel, so centreOf finds each
// mark alone.
const Mark kMarks[] = {{0.15, 0.12, Qt::red},
                       {0.85, 0.12, Qt::green},
                       {0.15, 0.88, Qt::blue},
                       {0.6, 0.5, Qt::magenta}};

QImage pageWithMarks(const QSize& size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(QColor(245, 245, 240));
    QPainter painter(&page);
    painter.setPen(QColor(60, 60, 60));
    // Grey lines every thirtieth of the height, from a fifth to four fifths down and from an
    // eighth to seven eighths across.
    for (int y = size.height() / 5; y < size.height() * 4 / 5; y += size.height() / 30)
        painter.drawLine(size.width() / 8, y, size.width() * 7 / 8, y);
    // Mark side is 8 % of the shorter page side: 48 pixels on a 600x800 page.
    const double side = 0.08 * std::min(size.width(), size.height());
    for (const Mark& mark : kMarks) {
        const QPointF c(mark.x * size.width(), mark.y * size.height());
        painter.fillRect(QRectF(c - QPointF(side, side) / 2, QSizeF(side, side)), mark.colour);
    }
    return page;
}

// The page's corners as a pinhole camera looking down at the desk sees
// them: the page tilted about its horizontal and vertical axes, spun on the
// desk, with the principal point at the frame's centre.
QPolygonF projectedCorners(const QSizeF& page, const QSize& frame, double tiltX, double tiltY,
                           double spin, double focal, double distance)
{
    QPolygonF corners;
    const double cx = qCos(qDegreesToRadians(tiltX)), sx = qSin(qDegreesToRadians(tiltX));
    const double cy = qCos(qDegreesToRadians(tiltY)), sy = qSin(qDegreesToRadians(tiltY));
    const double cz = qCos(qDegreesToRadians(spin)), sz = qSin(qDegreesToRadians(spin));
    for (const QPointF& p : {QPointF(0, 0), QPointF(page.width(), 0),
                             QPointF(page.width(), page.height()), QPointF(0, page.height())}) {
        // Corners are taken about the page's centre in the z = 0 plane, then spun, tilted about x,
        // tilted about y and pushed out along the view axis by distance before the perspective
        // divide.
        double x = p.x() - page.width() / 2, y = p.y() - page.height() / 2, z = 0;
        double x1 = cz * x - sz * y, y1 = sz * x + cz * y;      // spin about the view axis
        double y2 = cx * y1 - sx * z, z2 = sx * y1 + cx * z;    // tilt about x
        double x3 = cy * x1 + sy * z2, z3 = -sy * x1 + cy * z2; // tilt about y
        z3 += distance;
        // Perspective divide, with the principal point at the frame's centre; corners come out in
        // the order top-left, top-right, bottom-right, bottom-left.
        corners << QPointF(focal * x3 / z3 + frame.width() / 2.0,
                           focal * y2 / z3 + frame.height() / 2.0);
    }
    return corners;
}

QImage deskWithPage(const QImage& page, const QPolygonF& corners, const QSize& frame)
{
    QImage desk(frame, QImage::Format_BGR888);
    desk.fill(kDesk);
    const QPolygonF pageCorners({QPointF(0, 0), QPointF(page.width(), 0),
                                 QPointF(page.width(), page.height()), QPointF(0, page.height())});
    QTransform toDesk;
    // quadToQuad finds the projective transform taking the page's rectangle onto the projected
    // corners; when it finds none, a null image is returned, and the test checks for that.
    if (!QTransform::quadToQuad(pageCorners, corners, toDesk))
        return {};
    QPainter painter(&desk);
    // Smooth sampling keeps the warped page's edges and marks free of jagged, off-colour pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toDesk);
    painter.drawImage(0, 0, page);
    return desk;
}

// Centre of the pixels near a colour, as fractions of the picture.
QPointF centreOf(const QImage& picture, const QColor& colour)
{
    // RGB32 makes every scanline a row of QRgb words, whatever the input's format.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = line[x];
            if (qAbs(qRed(p) - colour.red()) < 60 && qAbs(qGreen(p) - colour.green()) < 60 &&
                qAbs(qBlue(p) - colour.blue()) < 60) {
                // Pixel centres, hence the 0.5; the mean is divided by the size to give fractions.
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    if (n == 0)
        return QPointF(-1, -1);
    return QPointF(sx / n / rgb.width(), sy / n / rgb.height());
}

// Every pixel tells where in the frame it came from.
QImage coordinateFrame(const QSize& size)
{
    QImage frame(size, QImage::Format_BGR888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* line = frame.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            // Red holds x's low 8 bits and green y's; blue packs x's next 4 bits above y's. E.g.
            // (1000, 700) gives red 232, green 188 and blue 0x32. Coordinates below 4096 survive.
            line[3 * x + 0] = uchar(((x >> 8) << 4) | (y >> 8)); // blue
            line[3 * x + 1] = uchar(y & 0xff);
            line[3 * x + 2] = uchar(x & 0xff);
        }
    }
    return frame;
}

QPoint decode(const QImage& picture, int x, int y)
{
    const QRgb p = picture.pixel(x, y);
    // Inverse of coordinateFrame: blue 0x32 with red 232 and green 188 gives back x = 232 + (3 <<
    // 8) = 1000 and y = 188 + (2 << 8) = 700.
    return QPoint(qRed(p) | ((qBlue(p) >> 4) << 8), qGreen(p) | ((qBlue(p) & 0xf) << 8));
}

// The preview: the presented picture fitted and centred in the widget.
QTransform frameToWidget(const QSize& frame, const PictureState& state, const QSize& widget)
{
    // Qt applies the left transform first: the picture state maps frame to presented picture, then
    // the smaller ratio scales and centres it. E.g. plain 1280x720 in 800x600 scales by 0.625 to
    // 800x450 and moves down by 75.
    const QSize shown = presentedSize(frame, state);
    const double scale =
        std::min(double(widget.width()) / shown.width(), double(widget.height()) / shown.height());
    return pictureStateTransform(frame, state) *
           QTransform(scale, 0, 0, scale, (widget.width() - shown.width() * scale) / 2,
                      (widget.height() - shown.height() * scale) / 2);
}

} // namespace

class TstCrop : public QObject
{
    Q_OBJECT

private slots:
    void deskewsThePage_data();
    void deskewsThePage();
    void noPageLeavesTheWholeFrame_data();
    void noPageLeavesTheWholeFrame();
    void manualFrameCutsWhatWasDragged_data();
    void manualFrameCutsWhatWasDragged();
    void clickClearsTheFrameAndResolutionScalesIt();
};

void TstCrop::deskewsThePage_data()
{
    QTest::addColumn<QSize>("page");
    QTest::addColumn<double>("tiltX");
    QTest::addColumn<double>("tiltY");
    QTest::addColumn<double>("spin");
    QTest::addColumn<QSize>("frame");
    // Focal length as a multiple of the frame's width: 0.45 is a wide lens, 1.3 a narrow one.
    QTest::addColumn<double>("focal"); // over the frame's width
    const QSize hd(1280, 720);
    // Tilts and spin in degrees, covering each axis alone and together, landscape and portrait
    // pages, and a 4K frame.
    QTest::newRow("straight on, spun") << QSize(600, 800) << 0.0 << 0.0 << 8.0 << hd << 0.7;
    QTest::newRow("tilted away") << QSize(600, 800) << 25.0 << 0.0 << 0.0 << hd << 0.7;
    QTest::newRow("tilted both ways, spun")
        << QSize(600, 800) << 20.0 << -15.0 << -12.0 << hd << 0.7;
    QTest::newRow("tilted both ways, wide lens")
        << QSize(600, 800) << 22.0 << 18.0 << 4.0 << hd << 0.45;
    QTest::newRow("tilted both ways, narrow lens")
        << QSize(600, 800) << 18.0 << -20.0 << 4.0 << hd << 1.3;
    QTest::newRow("landscape page") << QSize(800, 560) << -18.0 << 10.0 << 5.0 << hd << 0.7;
    QTest::newRow("4k frame") << QSize(600, 800) << 15.0 << 12.0 << -6.0 << QSize(3840, 2160)
                              << 0.7;
}

// The page comes out upright, at its own aspect ratio, with what was printed
// at each place of the page at that place of the picture (2 % of its size).
void TstCrop::deskewsThePage()
{
    QFETCH(QSize, page);
    QFETCH(double, tiltX);
    QFETCH(double, tiltY);
    QFETCH(double, spin);
    QFETCH(QSize, frame);
    QFETCH(double, focal);
    // Far enough for the page to fill about 80 % of the frame's height.
    const double f = focal * frame.width();
    // E.g. "straight on" rows without tilt: f = 0.7 * 1280 = 896 and distance = 896 * 800 / 576 ≈
    // 1244, so the 800-pixel page height projects to 576 pixels, 80 % of 720, and top-left (-300,
    // -400) lands at (424, 72).
    const QPolygonF corners =
        projectedCorners(page, frame, tiltX, tiltY, spin, f,
                         f * std::max(page.width(), page.height()) / (0.8 * frame.height()));
    const QImage desk = deskWithPage(pageWithMarks(page), corners, frame);
    QVERIFY(!desk.isNull());

    const std::optional<QPolygonF> found = DocumentDetector::findPage(desk);
    QVERIFY2(found, qPrintable(QString("page at %1,%2 %3,%4 %5,%6 %7,%8 not found")
                                   .arg(corners[0].x())
                                   .arg(corners[0].y())
                                   .arg(corners[1].x())
                                   .arg(corners[1].y())
                                   .arg(corners[2].x())
                                   .arg(corners[2].y())
                                   .arg(corners[3].x())
                                   .arg(corners[3].y())));
    // Four corners in the projected order, so each is compared with the corner of the same index.
    QCOMPARE(found->size(), 4);
    // 2 % of the longer side of the page's bounding box in the frame.
    const double tolerance = 0.02 * std::max(QPolygonF(corners).boundingRect().width(),
                                             QPolygonF(corners).boundingRect().height());
    for (int i = 0; i < 4; ++i)
        QVERIFY2(QLineF(found->at(i), corners[i]).length() < tolerance,
                 qPrintable(QString("corner %1 at %2,%3, not %4,%5")
                                .arg(i)
                                .arg(found->at(i).x())
                                .arg(found->at(i).y())
                                .arg(corners[i].x())
                                .arg(corners[i].y())));

    // The deskewed page, whose aspect and mark positions are checked in page fractions.
    const QImage upright = DocumentDetector::deskew(desk);
    const double aspect = double(upright.width()) / upright.height();
    const double pageAspect = double(page.width()) / page.height();
    QVERIFY2(qAbs(aspect / pageAspect - 1) < 0.02,
             qPrintable(QString("aspect %1, page %2").arg(aspect).arg(pageAspect)));
    for (const Mark& mark : kMarks) {
        const QPointF at = centreOf(upright, mark.colour);
        // Mark centres are compared in page fractions, 0.02 being 2 % of the page.
        QVERIFY2(QLineF(at, QPointF(mark.x, mark.y)).length() < 0.02,
                 qPrintable(QString("mark at %1,%2 found at %3,%4")
                                .arg(mark.x)
                                .arg(mark.y)
                                .arg(at.x())
                                .arg(at.y())));
    }
}

void TstCrop::noPageLeavesTheWholeFrame_data()
{
    QTest::addColumn<QImage>("frame");
    QImage empty(640, 480, QImage::Format_BGR888);
    empty.fill(kDesk);
    // Frames with nothing page-like: a bare desk, a card too small, a large sheet with a concave
    // six-cornered outline and a large ellipse.
    QTest::newRow("empty desk") << empty;

    QImage card = empty.copy();
    QPainter(&card).fillRect(QRect(100, 100, 200, 150), Qt::white); // a tenth of the frame
    QTest::newRow("small card") << card;

    QImage bent = empty.copy();
    {
        QPainter painter(&bent);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        // An L shape: its notch makes it concave, with six corners instead of four.
        painter.drawPolygon(QPolygon({QPoint(50, 50), QPoint(590, 50), QPoint(590, 430),
                                      QPoint(400, 430), QPoint(400, 200), QPoint(50, 200)}));
    }
    QTest::newRow("large concave sheet") << bent;

    QImage round = empty.copy();
    {
        QPainter painter(&round);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPoint(320, 240), 250, 200);
    }
    QTest::newRow("large round plate") << round;
}

void TstCrop::noPageLeavesTheWholeFrame()
{
    QFETCH(QImage, frame);
    // No page: findPage gives nothing and deskew returns the frame unchanged.
    QVERIFY(!DocumentDetector::findPage(frame));
    QCOMPARE(DocumentDetector::deskew(frame), frame);
    // With the third argument true and no manual frame, the capture keeps the whole frame's size.
    const QImage captured = CameraOutputs::composeCapture(frame, PictureState(), true, {});
    QCOMPARE(captured.size(), frame.size());
}

void TstCrop::manualFrameCutsWhatWasDragged_data()
{
    // dragState is the preview's state while dragging, captureState its state at capture; the two
    // differ only in "turned after the drag".
    QTest::addColumn<PictureState>("dragState");
    QTest::addColumn<PictureState>("captureState");
    // Holds the press point as topLeft() and the release point as bottomRight(), whichever way
    // round they lie.
    QTest::addColumn<QRect>("drag"); // widget coordinates
    PictureState plain;
    PictureState turned;
    turned.quarterTurns = 1;
    PictureState turnedZoomed = turned;
    turnedZoomed.zoom = 2;
    turnedZoomed.zoomCentre = QPointF(0.3, 0.6);
    PictureState mirroredHalfTurn;
    mirroredHalfTurn.quarterTurns = 2;
    mirroredHalfTurn.mirror = true;
    mirroredHalfTurn.zoom = 1.5;
    PictureState leftZoomed;
    leftZoomed.quarterTurns = 3;
    leftZoomed.zoom = 3;
    // For "dragged backwards" the QRect is built from the later point, so topLeft() is the press
    // at (520, 420), bottomRight() the release at (300, 150), and center() (410, 285).
    const QRect drag(QPoint(300, 150), QPoint(520, 420)); // from, to (not a QRect's size)
    QTest::newRow("plain") << plain << plain << drag;
    QTest::newRow("turned") << turned << turned << drag;
    QTest::newRow("turned and zoomed") << turnedZoomed << turnedZoomed << drag;
    QTest::newRow("mirrored half turn, zoomed") << mirroredHalfTurn << mirroredHalfTurn << drag;
    QTest::newRow("left turn, zoomed 3x") << leftZoomed << leftZoomed << drag;
    QTest::newRow("dragged backwards")
        << turnedZoomed << turnedZoomed << QRect(QPoint(520, 420), QPoint(300, 150));
    QTest::newRow("turned after the drag") << turned << plain << drag;
    // The press lies outside the picture, so the expected region is clipped to the frame.
    QTest::newRow("reaching past the picture")
        << turned << turned << QRect(QPoint(-50, -50), QPoint(420, 300));
}

// The capture holds exactly the part of the frame under the dragged
// rectangle, however the preview was turned and zoomed, and stays on that
// part of the desk when the preview is turned afterwards.
void TstCrop::manualFrameCutsWhatWasDragged()
{
    QFETCH(PictureState, dragState);
    QFETCH(PictureState, captureState);
    QFETCH(QRect, drag);
    // A 1280x720 frame in an 800x600 widget, so the fit leaves borders above and below the plain
    // picture.
    const QSize frameSize(1280, 720), widget(800, 600);
    const QImage frame = coordinateFrame(frameSize);
    const QTransform toWidget = frameToWidget(frameSize, dragState, widget);
    // Maps widget points back into the frame, as the preview would during the drag.
    const QTransform toFrame = toWidget.inverted();

    CropFrame crop;
    crop.press(drag.topLeft());
    crop.move(drag.center());
    QVERIFY(crop.isDragging());
    // The release maps each widget point to the frame; the frame size bounds the result.
    crop.release(
        drag.bottomRight(),
        [&](const QPointF& p) { return std::optional<QPointF>(toFrame.map(p)); }, frameSize);
    QVERIFY(crop.frameRect());

    // Where the drag lies in the frame.
    const QRectF dragged = toFrame.mapRect(QRectF(drag.topLeft(), drag.bottomRight()).normalized())
                               .intersected(QRectF(QPointF(), frameSize));
    const QImage captured =
        CameraOutputs::composeCapture(frame, captureState, false, crop.frameRect());
    // Each corner pixel of the capture decodes to the frame pixel it came from, whatever turn or
    // mirror was applied.
    const QList<QPoint> corners = {decode(captured, 0, 0),
                                   decode(captured, captured.width() - 1, 0),
                                   decode(captured, 0, captured.height() - 1),
                                   decode(captured, captured.width() - 1, captured.height() - 1)};
    QPolygonF got;
    for (const QPoint& p : corners)
        got << p;
    // Decoded corners are pixel indices; adding one reaches the far pixel edge, e.g. index 799
    // ends at edge 800.
    const QRectF bounds = got.boundingRect().adjusted(0, 0, 1, 1); // pixel edges
    // Two pixels for rounding at each edge.
    QVERIFY2(qAbs(bounds.left() - dragged.left()) <= 2 && qAbs(bounds.top() - dragged.top()) <= 2 &&
                 qAbs(bounds.right() - dragged.right()) <= 2 &&
                 qAbs(bounds.bottom() - dragged.bottom()) <= 2,
             qPrintable(QString("captured %1,%2 %3x%4 of the frame, dragged %5,%6 %7x%8")
                            .arg(bounds.x())
                            .arg(bounds.y())
                            .arg(bounds.width())
                            .arg(bounds.height())
                            .arg(dragged.x())
                            .arg(dragged.y())
                            .arg(dragged.width())
                            .arg(dragged.height())));
    // An odd number of quarter turns swaps the capture's width and height relative to the frame
    // region.
    const bool sideways = (captureState.quarterTurns % 2) == 1;
    QCOMPARE(qAbs((sideways ? captured.height() : captured.width()) - dragged.width()) <= 2, true);
    QCOMPARE(qAbs((sideways ? captured.width() : captured.height()) - dragged.height()) <= 2, true);
}

void TstCrop::clickClearsTheFrameAndResolutionScalesIt()
{
    // Widget points equal frame points, so the drag's numbers are frame pixels.
    const auto identity = [](const QPointF& p) { return std::optional<QPointF>(p); };
    const QSize frame(640, 480);
    CropFrame crop;
    crop.press(QPointF(10, 10));
    crop.release(QPointF(200, 100), identity, frame);
    // Press (10, 10) and release (200, 100) give a 190x90 frame rectangle.
    QCOMPARE(crop.frameRect(), std::optional<QRectF>(QRectF(10, 10, 190, 90)));

    // A new resolution: the same part of the view.
    QCOMPARE(crop.frameRectFor(QSize(1280, 960)), std::optional<QRectF>(QRectF(20, 20, 380, 180)));
    QCOMPARE(crop.frameRectFor(frame), crop.frameRect());

    crop.press(QPointF(300, 300));
    // A move of 1 by 2 pixels counts as a click and clears the frame.
    crop.release(QPointF(301, 302), identity, frame); // a click
    QVERIFY(!crop.frameRect());

    // The whole drag lies beside the 640x480 picture, so nothing of the frame is left to keep.
    crop.press(QPointF(700, 500)); // beside the picture
    crop.release(QPointF(900, 600), identity, frame);
    QVERIFY(!crop.frameRect());

    crop.press(QPointF(10, 10));
    // A mapper returning no point, as when there is no preview, leaves no frame.
    crop.release(
        QPointF(200, 100), [](const QPointF&) { return std::optional<QPointF>(); },
        frame); // no preview to map through
    QVERIFY(!crop.frameRect());
}

// Runs under QCoreApplication, without a window system.
QTEST_GUILESS_MAIN(TstCrop)
#include "tst_crop.moc"

#pragma once

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// The generated desk of a virtual camera: a printed page lying on a wooden
// desk, with Chinese and English text lines, a QR code, an EAN-13 bar code, a
// red eraser beside the page and a desk clock whose display changes with
// every frame. All but the bare desk needs a QGuiApplication (fonts).
class DeskPage
{
public:
    // Text in the QR code and digits of the bar code on the page.
    static QString qrText();
    static QString barcodeDigits();
    // The lines printed on the page, in order.
    static QStringList textLines();

    // Everything but the clock's display, Format_BGR888:
    // layPage(woodenDesk(size)).
    static QImage render(const QSize& size);
    // The bare desk: needs no QGuiApplication, so it can be drawn while the
    // application starts.
    static QImage woodenDesk(const QSize& size);
    // Lays the page, the eraser and the clock's case on a woodenDesk().
    static QImage layPage(QImage desk);
    // The area that drawClock() changes.
    static QRect clockRect(const QSize& size);
    // Paints the clock's display for time and frame number into frame, a
    // render() of the same size (the display is painted over whole).
    static void drawClock(QImage* frame, const QDateTime& time, quint64 frameNumber);
    // Draws a clock display of size once and throws it away: the fonts it
    // needs are then ready for drawClock() on the calling thread (Qt keeps
    // fonts per thread).
    static void prepareClock(const QSize& size);
    // The red eraser: a pure red (255, 0, 0) square.
    static QRect markerRect(const QSize& size);
    // The page's outline before its slight turn on the desk.
    static QRectF pageRect(const QSize& size);
    // The page lies turned by this many degrees (clockwise).
    static constexpr double PageAngle = 1.5;
};

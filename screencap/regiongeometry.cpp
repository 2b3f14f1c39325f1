/*
 * Stateless rectangle and text helpers used by the region picker, the timer bar and the control
 * window.
 */
#include "screencap/regiongeometry.h"

#include <QString>

#include <algorithm>

QRect dragRectangle(const QPoint& from, const QPoint& to, const QRect& screen, int minimum)
{
    // Both corners are included, so a drag from (10, 10) to (25, 30) covers 16 × 21 pixels and
    // passes the default minimum of 16.
    const QRect covered = QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                                QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())))
                              .intersected(screen);
    if (covered.width() < minimum || covered.height() < minimum)
        return {};
    return covered;
}

QRect windowRectangleAt(const QList<QRect>& bottomToTop, const QPoint& point, const QRect& screen)
{
    // Walks the list from its end, so the topmost window that contains the point wins over those
    // beneath it.
    for (auto it = bottomToTop.crbegin(); it != bottomToTop.crend(); ++it)
        if (it->contains(point))
            return it->intersected(screen);
    return {};
}

QRect timerPlacement(const QSize& timer, const QRect& recorded, const QRect& screen)
{
    constexpr int margin = 8;
    // The screen's top-right corner, 8 pixels in. On a screen spanning x 0 to 1919, a
    // 200-pixel-wide bar starts at x 1712 and ends at 1911.
    const QRect corner(screen.right() - margin - timer.width() + 1, screen.top() + margin,
                       timer.width(), timer.height());
    if (!corner.intersects(recorded))
        return corner;
    // Above the recorded area, at its right end, when there is room.
    if (recorded.top() - screen.top() >= timer.height() + margin) {
        const int x = std::clamp(recorded.right() - timer.width() + 1, screen.left(),
                                 screen.right() - timer.width() + 1);
        return QRect(x, recorded.top() - timer.height() - margin / 2, timer.width(),
                     timer.height());
    }
    // Beside it on the right.
    if (screen.right() - recorded.right() >= timer.width() + margin)
        return QRect(recorded.right() + margin / 2 + 1, recorded.top(), timer.width(),
                     timer.height());
    // With no room above or beside, the corner is used even though it overlaps the recorded area.
    return corner;
}

QString elapsedText(qint64 milliseconds)
{
    // Negative times show as zero and leftover milliseconds are dropped: 3723000 ms gives
    // "1:02:03", and 123000 ms gives "02:03".
    const qint64 seconds = std::max<qint64>(0, milliseconds) / 1000;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString sizeText(qint64 bytes)
{
    // Kilobytes are rounded up, so 1 byte shows as "1 KB" and 0 bytes as "0 KB"; megabytes get one
    // decimal and gigabytes two.
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    if (bytes < qint64(1024) * 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / (1024.0 * 1024 * 1024), 0, 'f', 2);
}

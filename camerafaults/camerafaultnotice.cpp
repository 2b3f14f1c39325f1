/*
 * A frameless tool window that sizes itself to its wrapped text and paints a rounded dark box. It
 * centres itself on the watched window in global coordinates. showText() measures, resizes, places
 * and shows in that order, so place() centres the final size.
 */
#include "camerafaults/camerafaultnotice.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

CameraFaultNotice::CameraFaultNotice(QWidget* over)
    : QWidget(over, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_over(over)
{
    // Showing without activation leaves the keyboard with the watched window; the translucent
    // background keeps the corners outside the rounded box clear.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(windowTitleText());
    QFont f = font();
    f.setPointSize(f.pointSize() + 3);
    setFont(f);
}

QString CameraFaultNotice::windowTitleText()
{
    return tr("摄像头提示");
}

void CameraFaultNotice::showText(const QString& text)
{
    m_text = text;
    const QFontMetrics metrics(font());
    const QRect textRect = metrics.boundingRect(QRect(0, 0, MaxTextWidth, 10000),
                                                Qt::TextWordWrap | Qt::AlignLeft, text);
    resize(textRect.size() + QSize(2 * Padding, 2 * Padding));
    place();
    show();
    raise();
    update();
}

void CameraFaultNotice::place()
{
    // With the window gone or hidden, the notice keeps its last position.
    if (!m_over || !m_over->isVisible())
        return;
    QRect placed(QPoint(), size());
    placed.moveCenter(m_over->mapToGlobal(m_over->rect().center()));
    if (placed.topLeft() != pos())
        move(placed.topLeft());
}

void CameraFaultNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    // Inset by half a pixel so the one-pixel outline falls on whole pixels inside the widget.
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(box, QColor(32, 32, 32, 230));
    painter.setPen(QColor(255, 200, 60));
    painter.drawPath(box);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(Padding, Padding, -Padding, -Padding),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

/*
 * Keeps the latest frame and the red frame rectangle. setVisiblePart turns picture fractions into
 * widget pixels through thumbFrame, and paint draws the frame over the stretched picture.
 */
#include "views/qthumbwidget.h"

#include "views/viewmath.h"

#include <QPainter>
#include <QPen>

QThumbWidget::QThumbWidget(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_rcFrame = rect();
}

void QThumbWidget::setPixmap(const QPixmap& pixmap)
{
    m_pixmap = pixmap;
    update();
}

void QThumbWidget::setVisiblePart(float left, float top, float right, float bottom)
{
    m_rcFrame = thumbFrame(size(), VisiblePart{left, top, right, bottom});
}

void QThumbWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_pixmap.isNull())
        painter.drawPixmap(rect(), m_pixmap);
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawRect(m_rcFrame);
}

void QThumbWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize discards the old frame, so the whole widget is outlined until the next report.
    m_rcFrame = rect();
}

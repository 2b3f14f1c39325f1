#include "views/qbottomlayer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

QBottomLayer::QBottomLayer(QWidget* parent) : QWidget(parent)
{
    setObjectName("QBottomLayer");
    setWindowTitle(tr("聚光灯"));
    resize(400, 300);
    if (parent) {
        // Qt blends a child itself: whatever is not painted shows what lies below.
        setAttribute(Qt::WA_NoSystemBackground);
    } else {
        setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_TranslucentBackground);
    }
}

void QBottomLayer::mousePressEvent(QMouseEvent* event)
{
    m_spot.press(event->position().toPoint());
}

void QBottomLayer::mouseReleaseEvent(QMouseEvent*)
{
    m_spot.release();
}

void QBottomLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (m_spot.move(event->position().toPoint()))
        update();
}

void QBottomLayer::paintEvent(QPaintEvent*)
{
    // Grey everywhere but the ellipse. The ellipse is left unpainted rather than
    // cleared, which works both in a translucent window (cleared before every
    // paint) and as a child, where clearing would erase the picture below.
    QPainterPath grey;
    grey.setFillRule(Qt::OddEvenFill);
    grey.addRect(rect());
    grey.addEllipse(QRectF(m_spot.ellipseRect()).normalized());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(grey, QColor(100, 100, 100));
}

void QBottomLayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isWindow())
        raise();
}

/*
 * An input layer that hands mouse press, move and release on to the bottom layer. Before each
 * press and move it sets the cursor from the bottom layer's spotlight, with a 15-pixel grip. The
 * bottom layer is held weakly, so once it is destroyed the mouse does nothing.
 */
#include "views/qtoplayer.h"

#include "views/qbottomlayer.h"
#include "views/spotlight.h"

#include <QMouseEvent>

QTopLayer::QTopLayer(QWidget* parent) : QWidget(parent)
{
    setObjectName("QTopLayer");
    setWindowTitle(tr("聚光灯"));
    resize(400, 300);
    if (parent) {
        // An unpainted child is invisible and still takes every click.
        setAttribute(Qt::WA_NoSystemBackground);
    } else {
        setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowOpacity(0.01);
    }
}

void QTopLayer::setBottomLayer(QBottomLayer* bottomLayer)
{
    m_pBottomLayer = bottomLayer;
}

void QTopLayer::mousePressEvent(QMouseEvent* event)
{
    if (!m_pBottomLayer)
        return;
    setCursor(spotlightCursor(m_pBottomLayer->spotlight(), event->position().toPoint(), m_nGrip));
    m_pBottomLayer->mousePressEvent(event);
}

void QTopLayer::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pBottomLayer)
        m_pBottomLayer->mouseReleaseEvent(event);
}

void QTopLayer::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pBottomLayer)
        return;
    setCursor(spotlightCursor(m_pBottomLayer->spotlight(), event->position().toPoint(), m_nGrip));
    m_pBottomLayer->mouseMoveEvent(event);
}

void QTopLayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // As a child it is raised on every showing, which keeps it above its siblings, the bottom
    // layer included.
    if (!isWindow())
        raise();
}

/*
 * Builds the lock mask from its form and makes it accept every press, release, move and wheel
 * event, so nothing under it reacts. Only a double-click hides it and emits unlocked(). As a child
 * it paints no background and is raised over its siblings each time it is shown. As a top-level
 * window it stays on top at near-zero opacity.
 */
#include "presenter/qmaskpanel.h"

#include "ui_qmaskpanel.h"

#include <QMouseEvent>
#include <QWheelEvent>

QMaskPanel::QMaskPanel(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QMaskPanel>())
{
    ui->setupUi(this);
    if (parent) {
        // An unpainted child shows what lies below and still takes the mouse.
        setAttribute(Qt::WA_NoSystemBackground);
    } else {
        setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setWindowOpacity(0.01);
    }
}

QMaskPanel::~QMaskPanel() = default;

void QMaskPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    hide();
    emit unlocked();
}

void QMaskPanel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void QMaskPanel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void QMaskPanel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void QMaskPanel::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

void QMaskPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A top-level mask is already kept above by WindowStaysOnTopHint; a child must be raised over
    // its siblings, or a sibling stacked higher would get the clicks.
    if (!isWindow())
        raise();
}

void QMaskPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

#pragma once

#include "views/spotlight.h"

#include <QWidget>

// The spotlight's visible layer: grey (100, 100, 100) everywhere but the
// ellipse, through which the live picture shows. It moves and resizes the
// ellipse from the mouse events that the top layer passes on.
//
// Without a parent it is the frameless, stays-on-top translucent window that
// needs a compositor; with a parent (see overlayParent()) it is a child laid over
// the parent and blended by Qt. Either way the presenter sizes it and moves it
// to (0, 0), and it keeps its ellipse between showings.
class QBottomLayer : public QWidget
{
    Q_OBJECT

public:
    explicit QBottomLayer(QWidget* parent = nullptr);

    const Spotlight& spotlight() const { return m_spot; }

protected:
    // The top layer hands its mouse events to these handlers.
    friend class QTopLayer;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Spotlight m_spot;
};

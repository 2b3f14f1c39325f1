#pragma once

#include <QPointer>
#include <QWidget>

class QBottomLayer;

// The spotlight's input layer, laid exactly over the bottom layer: it catches
// the mouse everywhere, the ellipse included (a fully transparent window would
// let those clicks through to the windows below), chooses the cursor and passes
// press, move and release on to the bottom layer.
//
// Without a parent it is a nearly transparent top-level window (opacity 0.01,
// needs a compositor); with a parent it is a child that paints nothing. Show it
// after the bottom layer so it lies above it.
class QTopLayer : public QWidget
{
    Q_OBJECT

public:
    explicit QTopLayer(QWidget* parent = nullptr);

    // Given once by the presenter; without it the mouse does nothing.
    void setBottomLayer(QBottomLayer* bottomLayer);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void forward(QMouseEvent* event);

    int m_nGrip = 15;
    QPointer<QBottomLayer> m_pBottomLayer;
};

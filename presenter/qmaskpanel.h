#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class QMaskPanel;
}

// The screen lock: an invisible layer over the live picture that takes every
// click, drag and wheel turn, so the picture can be neither moved, zoomed nor
// turned. A double-click on it takes it away.
//
// Without a parent it is a frameless, stays-on-top window of opacity 0.01,
// which only a compositor shows as invisible; with a parent (see
// overlayParent()) it is a child laid over the parent that paints nothing.
class QMaskPanel : public QWidget
{
    Q_OBJECT

public:
    explicit QMaskPanel(QWidget* parent = nullptr);
    ~QMaskPanel() override;

signals:
    // The double-click took the mask away.
    void unlocked();

protected:
    // Shows the texts again in the language just chosen.
    void changeEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Taken here, so that they reach neither the picture nor the windows below.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::QMaskPanel> ui;
};

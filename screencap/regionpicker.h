#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QWidget>

// Covers the screen with a still picture of it, darkened, to choose what to
// record: a rectangle dragged with the mouse, or the window clicked on (the
// window under the pointer lights up). Escape or a right click cancels.
class RegionPicker : public QWidget
{
    Q_OBJECT

public:
    enum class Mode
    {
        Rectangle,
        Window,
    };

    // screen is the picture of the screen shown beneath; windows are the
    // top-level windows' rectangles, bottom to top.
    RegionPicker(Mode mode, const QImage& screen, const QList<QRect>& windows,
                 QWidget* parent = nullptr);

    // The top-level windows on the X screen now, bottom to top (frames
    // included where a window manager draws them).
    static QList<QRect> topLevelWindows();

signals:
    void picked(const QRect& region);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect screenRect() const { return QRect(QPoint(0, 0), m_screen.size()); }

    Mode m_mode;
    QImage m_screen;
    QList<QRect> m_windows;
    QPoint m_from;
    bool m_dragging = false;
    QRect m_chosen;
};

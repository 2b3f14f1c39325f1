#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>

// The thumbnail navigator: the live picture in miniature with a red frame
// around the part the presenter's zoomed view shows.
class QThumbWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QThumbWidget(QWidget* parent = nullptr);

    // Stores the latest live frame and repaints.
    void setPixmap(const QPixmap& pixmap);
    // The visible part as fractions of the picture (right and bottom inclusive).
    // Shown with the next picture; no repaint of its own.
    void setVisiblePart(float left, float top, float right, float bottom);

    // In widget pixels, inclusive edges.
    QRect visibleFrame() const { return m_rcFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect m_rcFrame;
    QPixmap m_pixmap;
};

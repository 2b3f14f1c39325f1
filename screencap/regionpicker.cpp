/*
 * A full-screen picker that shows a frozen, dimmed screenshot and lets the user choose what to
 * record. In rectangle mode, a press starts a drag, moving shows the rectangle, and a release
 * covering at least 16 × 16 emits picked. In window mode, moving lights up the window under the
 * pointer and a press picks it. The picker then closes and, having WA_DeleteOnClose, deletes
 * itself; a right click or Escape emits cancelled instead.
 */
#include "screencap/regionpicker.h"

#include "screencap/regiongeometry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

RegionPicker::RegionPicker(Mode mode, const QImage& screen, const QList<QRect>& windows,
                           QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_mode(mode),
      m_screen(screen), m_windows(windows)
{
    setObjectName(QStringLiteral("regionPicker"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Moves are reported even with no button held, which window mode needs to light up the window
    // under the pointer.
    setMouseTracking(true);
    setCursor(mode == Mode::Rectangle ? Qt::CrossCursor : Qt::PointingHandCursor);
    // Covers the screen from (0, 0) at the picture's size, so widget and picture coordinates are
    // the same.
    setGeometry(screenRect());
}

QList<QRect> RegionPicker::topLevelWindows()
{
    QList<QRect> rects;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // When not running on X11, no windows are listed.
    if (!x11)
        return rects;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (!tree)
        return rects;
    // The root's children come in X stacking order, bottom first, which is the order
    // windowRectangleAt expects.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // All questions first, then the answers: one round trip, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    attributes.resize(size_t(count));
    geometries.resize(size_t(count));
    for (int i = 0; i < count; ++i) {
        attributes[size_t(i)] = xcb_get_window_attributes(connection, children[i]);
        geometries[size_t(i)] = xcb_get_geometry(connection, children[i]);
    }
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(connection, attributes[size_t(i)], nullptr);
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(connection, geometries[size_t(i)], nullptr);
        // Only mapped windows that draw are kept. The geometry's x and y are the border's outer
        // corner, so the border width is added on both sides of the size.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            rects << QRect(g->x, g->y, g->width + 2 * g->border_width,
                           g->height + 2 * g->border_width);
        // xcb replies are malloc'd, and free also accepts the null left by a failed reply.
        free(a);
        free(g);
    }
    free(tree);
    return rects;
}

void RegionPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_screen);
    painter.fillRect(rect(), QColor(0, 0, 0, 110));
    if (m_chosen.isEmpty())
        return;
    // Draws the chosen part of the picture again over the dark layer, so it shows undimmed.
    painter.drawImage(m_chosen.topLeft(), m_screen, m_chosen);
    painter.setPen(QPen(QColor(0x1e, 0x90, 0xff), 2));
    // A drawn QRect outline reaches one pixel past the right and bottom edges; shrinking by one
    // keeps the frame on the chosen area.
    painter.drawRect(m_chosen.adjusted(0, 0, -1, -1));
    const QString size = QStringLiteral("%1 × %2").arg(m_chosen.width()).arg(m_chosen.height());
    painter.setPen(Qt::white);
    // The size label sits above the rectangle when more than 24 pixels lie above it, otherwise
    // just inside its top edge.
    painter.drawText(m_chosen.topLeft() + QPoint(6, m_chosen.top() > 24 ? -8 : 18), size);
}

void RegionPicker::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit cancelled();
        close();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (m_mode == Mode::Rectangle) {
        m_from = event->position().toPoint();
        m_dragging = true;
        m_chosen = QRect();
        update();
        return;
    }
    // Window mode picks on the press itself; a press where no window lies does nothing.
    const QRect window = windowRectangleAt(m_windows, event->position().toPoint(), screenRect());
    if (window.isEmpty())
        return;
    emit picked(window);
    close();
}

void RegionPicker::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // During a drag the minimum is 1, so even a tiny rectangle is drawn; the 16-pixel minimum
    // applies only on release.
    m_chosen = m_mode == Mode::Rectangle
                   ? (m_dragging ? dragRectangle(m_from, at, screenRect(), 1) : QRect())
                   : windowRectangleAt(m_windows, at, screenRect());
    update();
}

void RegionPicker::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mode != Mode::Rectangle || !m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    const QRect chosen = dragRectangle(m_from, event->position().toPoint(), screenRect());
    if (chosen.isEmpty()) {
        // A click: too small to record; wait for a drag.
        m_chosen = QRect();
        update();
        return;
    }
    emit picked(chosen);
    close();
}

void RegionPicker::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit cancelled();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

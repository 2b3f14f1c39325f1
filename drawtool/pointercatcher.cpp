#include "drawtool/pointercatcher.h"

#include "drawtool/x11desktop.h"

#include <QCoreApplication>

namespace {
constexpr quint16 kCrosshairGlyph = 34; // the cursor font's crosshair
} // namespace

PointerCatcher::PointerCatcher(QObject* parent) : QObject(parent)
{
    m_connection = x11Connection();
    if (!m_connection)
        return;
    xcb_connection_t* c = m_connection;
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    m_cursor = xcb_generate_id(c);
    xcb_create_glyph_cursor(c, m_cursor, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0,
                            0xffff, 0xffff, 0xffff);
    xcb_close_font(c, font);

    m_window = xcb_generate_id(c);
    // Value order follows the mask bits: override-redirect, event mask, cursor.
    const uint32_t values[] = {1,
                               XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION,
                               m_cursor};
    xcb_create_window(c, 0, m_window, x11Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    xcb_flush(c);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerCatcher::~PointerCatcher()
{
    if (!m_connection)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_window);
    xcb_free_cursor(m_connection, m_cursor);
    xcb_flush(m_connection);
}

void PointerCatcher::setActive(bool active, const QRect& area)
{
    m_active = active;
    if (!m_window)
        return;
    xcb_connection_t* c = m_connection;
    if (active) {
        const uint32_t geometry[] = {uint32_t(area.x()), uint32_t(area.y()),
                                     uint32_t(qMax(1, area.width())),
                                     uint32_t(qMax(1, area.height())), XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, m_window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                             geometry);
        xcb_map_window(c, m_window);
    } else {
        xcb_unmap_window(c, m_window);
    }
    xcb_flush(c);
}

bool PointerCatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (e->event != m_window)
            return false;
        // Wheel clicks (4 to 7) draw nothing.
        if (e->detail >= 1 && e->detail <= 3) {
            const QPointF at(e->root_x, e->root_y);
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                emit pressed(at, e->detail);
            else
                emit released(at, e->detail);
        }
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (e->event != m_window)
            return false;
        emit moved(QPointF(e->root_x, e->root_y));
        return true;
    }
    default:
        return false;
    }
}

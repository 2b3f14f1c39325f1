/*
 * Runs an input-only X11 window that catches pointer, pen and touch input over the desktop and
 * turns it into pressed, moved and released signals carrying InputId ids. The constructor creates
 * the window and, when the input extension can be used, selects its events in place of the core
 * ones. setActive maps the window over a given area or unmaps it. Events arrive through the
 * application's native event filter, which sends extension events through readXInputEvent and
 * handleInputEvent and core events straight to the signals. Each device's pen axis and touchpad
 * mode is asked once and cached, with the last pen pressure kept per device; both caches empty
 * when devices change.
 */
#include "drawtool/pointercatcher.h"

#include "drawtool/inputids.h"
#include "drawtool/x11desktop.h"
#include "platform/diagnosticlog.h"

#include <QCoreApplication>
#include <xcb/xinput.h>

#include <cstdlib>

namespace {
constexpr quint16 kCrosshairGlyph = 34; // the cursor font's crosshair
// These core events stay selected only when the extension cannot be used.
constexpr uint32_t kCorePointerEvents =
    XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
} // namespace

PointerCatcher::PointerCatcher(QObject* parent) : QObject(parent)
{
    m_connection = x11Connection();
    // Without an X11 connection m_window stays 0, so available() is false and no filter is
    // installed.
    if (!m_connection)
        return;
    xcb_connection_t* c = m_connection;
    const xcb_font_t font = xcb_generate_id(c);
    xcb_open_font(c, font, 6, "cursor");
    m_cursor = xcb_generate_id(c);
    // In the cursor font the glyph after a shape is its mask; the cursor is black on white.
    xcb_create_glyph_cursor(c, m_cursor, font, font, kCrosshairGlyph, kCrosshairGlyph + 1, 0, 0, 0,
                            0xffff, 0xffff, 0xffff);
    xcb_close_font(c, font);

    m_window = xcb_generate_id(c);
    // Value order follows the mask bits: override-redirect, event mask, cursor.
    const uint32_t values[] = {1, kCorePointerEvents, m_cursor};
    // A 1 by 1 input-only window at the origin, unmapped until setActive sizes it;
    // override-redirect keeps the window manager from placing or decorating it.
    xcb_create_window(c, 0, m_window, x11Root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT,
                      XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_CURSOR, values);
    if (selectInputExtension()) {
        // The extension's events replace the core ones; both would draw twice.
        const uint32_t none = 0;
        xcb_change_window_attributes(c, m_window, XCB_CW_EVENT_MASK, &none);
    }
    xcb_flush(c);
    WriteLog("drawtool input: %s", m_touch         ? "pointer, pen pressure and touch"
                                   : m_inputOpcode ? "pointer and pen pressure"
                                                   : "core pointer only");
    // The filter is installed last, once the window and input mode are settled.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

PointerCatcher::~PointerCatcher()
{
    if (!m_connection)
        return;
    // The application may already be gone when this is destroyed.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    xcb_destroy_window(m_connection, m_window);
    xcb_free_cursor(m_connection, m_cursor);
    xcb_flush(m_connection);
}

bool PointerCatcher::selectInputExtension()
{
    xcb_connection_t* c = m_connection;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    // Without the extension, the core events selected at creation remain.
    if (!extension || !extension->present)
        return false;
    // Devices' valuators are matched against this atom later; if interning fails it stays NONE and
    // no device counts as a pen.
    if (xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, sizeof kPressureLabel - 1, kPressureLabel), nullptr)) {
        m_pressureLabel = atom->atom;
        std::free(atom);
    }
    // Touch needs version 2.2 of the extension, which Qt has asked the server
    // for on this connection where it has it; an older server refuses the
    // touch bits and gets the pointer alone.
    const uint32_t pointer = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS |
                             XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE |
                             XCB_INPUT_XI_EVENT_MASK_MOTION;
    const uint32_t touch = XCB_INPUT_XI_EVENT_MASK_TOUCH_BEGIN |
                           XCB_INPUT_XI_EVENT_MASK_TOUCH_UPDATE | XCB_INPUT_XI_EVENT_MASK_TOUCH_END;
    // The full set is tried first, pointer alone second; the checked request waits for the
    // server's answer, so an error means that set was refused.
    for (const uint32_t bits : {pointer | touch, pointer}) {
        // The mask header names every master device and a length of one 32-bit unit, followed by
        // that unit of bits.
        struct
        {
            xcb_input_event_mask_t head;
            uint32_t bits;
        } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_input_xi_select_events_checked(c, m_window, 1, &mask.head));
        if (!error) {
            // A nonzero opcode tells nativeEventFilter the extension is in use; m_touch is set
            // only when the touch bits were accepted.
            m_inputOpcode = extension->major_opcode;
            m_touch = bits & touch;
            return true;
        }
        std::free(error);
    }
    return false;
}

void PointerCatcher::setActive(bool active, const QRect& area)
{
    m_active = active;
    // m_active is recorded even without a window.
    if (!m_window)
        return;
    xcb_connection_t* c = m_connection;
    if (active) {
        // Width and height are at least 1 because X refuses a zero-sized window; stacking above
        // raises it over its siblings so it receives the pointer.
        const uint32_t geometry[] = {uint32_t(area.x()), uint32_t(area.y()),
                                     uint32_t(qMax(1, area.width())),
                                     uint32_t(qMax(1, area.height())), XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, m_window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                             geometry);
        xcb_map_window(c, m_window);
    } else {
        // Unmapped, the window takes no input and the pointer reaches what lies beneath.
        xcb_unmap_window(c, m_window);
    }
    xcb_flush(c);
}

const PointerCatcher::Device& PointerCatcher::device(int id)
{
    // Each device is queried once; its answer, or an empty Device if the query fails, is cached
    // until devices change.
    auto it = m_devices.find(id);
    if (it != m_devices.end())
        return *it;
    Device found;
    xcb_connection_t* c = m_connection;
    xcb_input_xi_query_device_reply_t* reply = xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, xcb_input_device_id_t(id)), nullptr);
    if (reply) {
        for (auto info = xcb_input_xi_query_device_infos_iterator(reply); info.rem;
             xcb_input_xi_device_info_next(&info)) {
            for (auto cls = xcb_input_xi_device_info_classes_iterator(info.data); cls.rem;
                 xcb_input_device_class_next(&cls)) {
                if (cls.data->type == XCB_INPUT_DEVICE_CLASS_TYPE_TOUCH) {
                    const auto* touch = reinterpret_cast<const xcb_input_touch_class_t*>(cls.data);
                    // A dependent touch device, such as a touchpad, moves the pointer rather than
                    // touching the screen directly.
                    found.touchpad = touch->mode == XCB_INPUT_TOUCH_MODE_DEPENDENT;
                    continue;
                }
                // Only a valuator labeled with the pressure atom counts; its number and range are
                // kept for scaling raw values.
                if (cls.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR ||
                    m_pressureLabel == XCB_ATOM_NONE)
                    continue;
                const auto* valuator =
                    reinterpret_cast<const xcb_input_valuator_class_t*>(cls.data);
                if (valuator->label != m_pressureLabel)
                    continue;
                found.pressure = PressureAxis{
                    valuator->number, fromFixed3232(valuator->min.integral, valuator->min.frac),
                    fromFixed3232(valuator->max.integral, valuator->max.frac)};
            }
        }
        std::free(reply);
    }
    return *m_devices.insert(id, found);
}

bool PointerCatcher::handleInputEvent(const XInputEvent& event)
{
    using Kind = XInputEvent::Kind;
    // Events for other windows, Qt's own among them, are left for Qt.
    if (event.window != m_window)
        return false;
    // Touches come as touches; the pointer the server moves along with the
    // first finger would draw a second stroke.
    if (event.emulated)
        return true;
    const Device& source = device(event.source);
    switch (event.kind) {
    case Kind::TouchBegin:
    case Kind::TouchUpdate:
    case Kind::TouchEnd:
        // Fingers on a touchpad steer the pointer, which draws by itself.
        if (source.touchpad)
            return true;
        break;
    default:
        break;
    }
    switch (event.kind) {
    case Kind::TouchBegin:
        emit pressed(InputId::touch(event.detail), event.root, 1.0f, 1);
        return true;
    case Kind::TouchUpdate:
        emit moved(InputId::touch(event.detail), event.root, 1.0f);
        return true;
    case Kind::TouchEnd:
        emit released(InputId::touch(event.detail), event.root);
        return true;
    default:
        break;
    }
    // A pen is a device with a pressure valuator; its events may leave out a
    // pressure that did not change.
    const std::optional<PressureAxis>& axis = source.pressure;
    // A device with a pressure axis is the pen; any other pointer is the mouse.
    const int id = axis ? InputId::Pen : InputId::Mouse;
    float pressure = 1.0f;
    if (axis) {
        // When this event has no pressure value, the last one kept for the device is used, or 1
        // before any was seen.
        if (event.axes.contains(axis->number))
            m_pressure.insert(event.source,
                              normalizedPressure(event.axes.value(axis->number), *axis));
        pressure = m_pressure.value(event.source, 1.0f);
    }
    switch (event.kind) {
    case Kind::Press:
    case Kind::Release:
        // Wheel clicks (4 to 7) draw nothing.
        if (event.detail >= 1 && event.detail <= 3) {
            if (event.kind == Kind::Press)
                emit pressed(id, event.root, pressure, int(event.detail));
            else
                emit released(id, event.root);
        }
        return true;
    case Kind::Motion:
        emit moved(id, event.root, pressure);
        return true;
    // Other extension events on this window are taken and ignored.
    default:
        return true;
    }
}

bool PointerCatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit of response_type marks events sent by another client; masking it handles them
    // like server events.
    switch (event->response_type & 0x7f) {
    case XCB_GE_GENERIC: {
        // Generic events matter only when the extension is in use.
        if (!m_inputOpcode)
            return false;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension == m_inputOpcode &&
            (generic->event_type == XCB_INPUT_HIERARCHY ||
             generic->event_type == XCB_INPUT_DEVICE_CHANGED)) {
            // A device came, went or changed: its valuators are asked anew.
            // Qt handles these too.
            m_devices.clear();
            m_pressure.clear();
            return false;
        }
        const std::optional<XInputEvent> input = readXInputEvent(generic, m_inputOpcode);
        // Events the reader cannot decode are left to Qt.
        return input && handleInputEvent(*input);
    }
    // Core button and motion events arrive only when the extension was not selected, since its
    // selection clears the core mask.
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (e->event != m_window)
            return false;
        // Wheel clicks (4 to 7) draw nothing.
        if (e->detail >= 1 && e->detail <= 3) {
            const QPointF at(e->root_x, e->root_y);
            if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS)
                emit pressed(InputId::Mouse, at, 1.0f, e->detail);
            else
                emit released(InputId::Mouse, at);
        }
        return true;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        if (e->event != m_window)
            return false;
        // Core motion is reported with or without a held button, always at full pressure.
        emit moved(InputId::Mouse, QPointF(e->root_x, e->root_y), 1.0f);
        return true;
    }
    default:
        return false;
    }
}

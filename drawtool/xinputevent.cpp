/*
 * Decodes an XI2 pointer or touch event from the bytes xcb returns. readXInputEvent checks the
 * opcode and event type first. It then checks that the fixed part, both masks and one 32.32 value
 * per set valuator bit fit within the length before reading any of them. normalizedPressure turns
 * a raw valuator value into a drawing pressure.
 */
#include "drawtool/xinputevent.h"

#include <QtGlobal>
#include <xcb/xinput.h>

#include <bitset>

namespace {

double fromFixed1616(xcb_input_fp1616_t value)
{
    // 16.16 fixed point, sign kept: 98304 / 65536 gives 1.5.
    return double(value) / 65536.0;
}

} // namespace

std::optional<XInputEvent> readXInputEvent(const xcb_ge_generic_event_t* event, uint8_t inputOpcode)
{
    // The top bit of response_type marks an event sent by another client; masking it accepts those
    // too.
    if (!event || (event->response_type & 0x7f) != XCB_GE_GENERIC ||
        event->extension != inputOpcode)
        return std::nullopt;
    XInputEvent read;
    switch (event->event_type) {
    case XCB_INPUT_BUTTON_PRESS:
        read.kind = XInputEvent::Kind::Press;
        break;
    case XCB_INPUT_MOTION:
        read.kind = XInputEvent::Kind::Motion;
        break;
    case XCB_INPUT_BUTTON_RELEASE:
        read.kind = XInputEvent::Kind::Release;
        break;
    case XCB_INPUT_TOUCH_BEGIN:
        read.kind = XInputEvent::Kind::TouchBegin;
        break;
    case XCB_INPUT_TOUCH_UPDATE:
        read.kind = XInputEvent::Kind::TouchUpdate;
        break;
    case XCB_INPUT_TOUCH_END:
        read.kind = XInputEvent::Kind::TouchEnd;
        break;
    default:
        return std::nullopt;
    }
    // Pointer and touch events share one layout. What the server sent after
    // the first 32 bytes is 4 * length; xcb put its full sequence number in
    // front of that.
    const auto* e = reinterpret_cast<const xcb_input_button_press_event_t*>(event);
    // Example: length 2 gives 32 + 4 + 8 = 44 bytes available.
    const size_t available = 32 + 4 + 4 * size_t(e->length);
    size_t needed = sizeof(xcb_input_button_press_event_t);
    if (available < needed)
        return std::nullopt;
    // Both masks are counted in 4-byte words and lie between the fixed part and the axis values.
    needed += 4 * (size_t(e->buttons_len) + e->valuators_len);
    if (available < needed)
        return std::nullopt;
    const uint32_t* mask = xcb_input_button_press_valuator_mask(e);
    size_t values = 0;
    for (int i = 0; i < e->valuators_len; ++i)
        values += std::bitset<32>(mask[i]).count();
    needed += values * sizeof(xcb_input_fp3232_t);
    if (available < needed)
        return std::nullopt;

    read.window = e->event;
    read.source = e->sourceid;
    read.detail = e->detail;
    read.root = QPointF(fromFixed1616(e->root_x), fromFixed1616(e->root_y));
    const bool touch = read.kind == XInputEvent::Kind::TouchBegin ||
                       read.kind == XInputEvent::Kind::TouchUpdate ||
                       read.kind == XInputEvent::Kind::TouchEnd;
    // The flag is only read for pointer kinds; touch events never count as emulated.
    read.emulated = !touch && (e->flags & XCB_INPUT_POINTER_EVENT_FLAGS_POINTER_EMULATED);
    const xcb_input_fp3232_t* value = xcb_input_button_press_axisvalues(e);
    for (int word = 0; word < e->valuators_len; ++word)
        for (int bit = 0; bit < 32; ++bit)
            if (mask[word] & (1u << bit)) {
                // Values come in the order of set bits, lowest word and bit first; bit 3 of word 1
                // is valuator 35.
                read.axes.insert(word * 32 + bit, fromFixed3232(value->integral, value->frac));
                ++value;
            }
    return read;
}

double fromFixed3232(int32_t integral, uint32_t fraction)
{
    // Example: integral -2 and fraction 2^31 give -2 + 0.5 = -1.5.
    return double(integral) + double(fraction) / 4294967296.0;
}

float normalizedPressure(double value, const PressureAxis& axis)
{
    // An empty or inverted range means full pressure, which also avoids dividing by zero.
    if (axis.max <= axis.min)
        return 1.0f;
    // Example: min 0, max 1000, value 20 gives 0.02, which is raised to 0.05; values past max
    // clamp to 1.
    return float(qBound(0.05, (value - axis.min) / (axis.max - axis.min), 1.0));
}

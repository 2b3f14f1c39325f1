#pragma once

#include <QMap>
#include <QPointF>
#include <optional>
#include <xcb/xcb.h>

// A pointer or touch event of the X input extension (XI2), as the board reads
// it from the raw bytes the server sent. Nothing here talks to the server.
struct XInputEvent
{
    enum class Kind
    {
        Press,
        Motion,
        Release,
        TouchBegin,
        TouchUpdate,
        TouchEnd,
    };
    Kind kind = Kind::Motion;
    xcb_window_t window = 0;
    int source = 0;         // the physical device: a mouse, a pen, a touch screen
    quint32 detail = 0;     // the button, or the touch point's number
    QPointF root;           // desktop pixels
    bool emulated = false;  // a pointer event the server made up from a touch
    QMap<int, double> axes; // valuator number to value, only those sent
};

// The pressure valuator of a device and its range.
struct PressureAxis
{
    int number = 0;
    double min = 0;
    double max = 0;
};

// The valuator label X drivers give the pressure of a pen.
inline constexpr char kPressureLabel[] = "Abs Pressure";

// event is an XCB_GE_GENERIC event as xcb hands it over (32 + 4 * length
// bytes, plus the four xcb inserts); nullopt for another extension, another
// kind of event, or an event whose parts do not fit in its length.
std::optional<XInputEvent> readXInputEvent(const xcb_ge_generic_event_t* event,
                                           uint8_t inputOpcode);

// A valuator's value or range as the extension sends it (32.32 fixed point).
double fromFixed3232(int32_t integral, uint32_t fraction);

// The pressure as 0.05 (a light touch still draws) to 1.
float normalizedPressure(double value, const PressureAxis& axis);

#pragma once

#include "drawtool/xinputevent.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <optional>
#include <xcb/xcb.h>

// An invisible X11 window over the whole desktop that takes the pointer for
// drawing while the shaped ink windows show only the ink. It paints nothing,
// so the live picture beneath keeps moving.
//
// It is not a Qt window (Qt cannot make an input-only one), so it reads the
// X input extension itself: every finger on a touch screen and the pressure
// of a pen, as Qt does for its own windows. Without the extension it falls
// back to plain pointer events.
class PointerCatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit PointerCatcher(QObject* parent = nullptr);
    ~PointerCatcher() override;

    bool available() const { return m_window != 0; }
    xcb_window_t window() const { return m_window; }
    // Whether touch points reach the window as touches (one stroke each).
    bool takesTouch() const { return m_touch; }
    // Covers area (virtual-desktop pixels) and takes the pointer, or lets it go.
    void setActive(bool active, const QRect& area);
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Global positions; id is one of InputId; button is 1 (left), 2 (middle)
    // or 3 (right); pressure 1 without a pen.
    void pressed(int id, QPointF position, float pressure, int button);
    void moved(int id, QPointF position, float pressure);
    void released(int id, QPointF position);

private:
    bool selectInputExtension();
    bool handleInputEvent(const XInputEvent& event);
    // What the board needs to know of a device, asked once at its first event.
    struct Device
    {
        std::optional<PressureAxis> pressure; // a pen
        bool touchpad = false;                // touches that move the pointer, not draw
    };
    const Device& device(int id);

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_cursor_t m_cursor = 0;
    bool m_active = false;
    uint8_t m_inputOpcode = 0; // 0: the extension is not used
    bool m_touch = false;
    xcb_atom_t m_pressureLabel = XCB_ATOM_NONE;
    QHash<int, Device> m_devices;
    QHash<int, float> m_pressure; // a pen's last pressure
};

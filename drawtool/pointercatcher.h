#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <xcb/xcb.h>

// An invisible X11 window over the whole desktop that takes the pointer for
// drawing while the shaped ink windows show only the ink. It paints nothing,
// so the live picture beneath keeps moving.
class PointerCatcher : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit PointerCatcher(QObject* parent = nullptr);
    ~PointerCatcher() override;

    bool available() const { return m_window != 0; }
    xcb_window_t window() const { return m_window; }
    // Covers area (virtual-desktop pixels) and takes the pointer, or lets it go.
    void setActive(bool active, const QRect& area);
    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // Global positions; button is 1 (left), 2 (middle) or 3 (right).
    void pressed(QPointF position, int button);
    void moved(QPointF position);
    void released(QPointF position, int button);

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_cursor_t m_cursor = 0;
    bool m_active = false;
};

#pragma once

#include "screencap/capturesource.h"

#include <QRegion>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct xcb_connection_t;

// The X11 screen through MIT-SHM. The first grab reads the whole region;
// later ones read only what XDamage reports as drawn since, so a still screen
// costs a pointer query and nothing more. The pointer comes from XFixes and
// is blended in over a copy of the pixels beneath it, which the next grab
// puts back.
class X11CaptureSource : public CaptureSource
{
public:
    X11CaptureSource() = default;
    ~X11CaptureSource() override;
    X11CaptureSource(const X11CaptureSource&) = delete;
    X11CaptureSource& operator=(const X11CaptureSource&) = delete;

    QString open(const QRect& region) override;
    QRect region() const override { return m_region; }
    void setExcludedRect(const QRect& rect) override;
    QString grab(ScreenPicture* picture) override;

    quint64 pixelsRead() const override { return m_pixelsRead; }

private:
    QString readRect(const QRect& rect);
    QRegion takeDamage();
    void restoreUnderPointer();
    bool drawPointer();

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_damage = 0;
    uint32_t m_damageRegion = 0;
    uint8_t m_damageEvent = 0;
    bool m_hasDamage = false;
    bool m_hasFixes = false;
    uint32_t m_segment = 0;
    int m_shmId = -1;
    // The picture as last read, then room for one damaged rectangle.
    uint8_t* m_shm = nullptr;
    size_t m_scratchOffset = 0;
    QRect m_region;
    bool m_first = true;
    quint64 m_pixelsRead = 0;

    std::mutex m_excludedLock;
    QRect m_excluded;

    // The pointer as last drawn, and the pixels it covers.
    QRect m_pointerRect;
    std::vector<uint8_t> m_underPointer;
    uint32_t m_pointerSerial = 0;
    QPoint m_pointerPos{-1, -1};
};

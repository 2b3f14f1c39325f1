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
//
// While it records, the screen's windows keep their pictures off screen
// (XComposite's automatic redirection, which needs no compositing manager:
// the server still draws the screen itself). So the part of a window that our
// own window (the recording timer) hides is read from the window's own
// picture, and the recording shows what lies beneath the timer, updated (a
// change wholly beneath it, which the screen does not report, within fifteen
// grabs). The desktop's background there keeps what it showed before.
class X11CaptureSource : public CaptureSource
{
public:
    X11CaptureSource() = default;
    ~X11CaptureSource() override;
    X11CaptureSource(const X11CaptureSource&) = delete;
    X11CaptureSource& operator=(const X11CaptureSource&) = delete;

    QString open(const QRect& region) override;
    QRect region() const override { return m_region; }
    void setExcludedWindow(const QRect& rect, quint64 window) override;
    QString grab(ScreenPicture* picture) override;

    quint64 pixelsRead() const override { return m_pixelsRead; }

private:
    QString readRect(const QRect& rect);
    QRegion takeDamage();
    void restoreUnderPointer();
    // Paints what the windows below the excluded one show in rect (screen
    // pixels) into the picture, bottom to top; the screen's background is
    // left as it was. True when that changed the picture; false too when it
    // cannot (no XComposite).
    bool readBeneath(const QRect& rect, uint32_t excludedWindow);
    uint32_t topLevelOf(uint32_t window);
    bool drawPointer();

    xcb_connection_t* m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_damage = 0;
    uint32_t m_damageRegion = 0;
    uint8_t m_damageEvent = 0;
    bool m_hasDamage = false;
    bool m_hasFixes = false;
    bool m_hasComposite = false;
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
    uint32_t m_excludedWindow = 0; // as given
    // The screen's child that holds it (its frame, under a window manager).
    uint32_t m_excludedTop = 0;
    uint32_t m_excludedTopOf = 0;
    int m_grabsSinceBeneath = 0;

    // The pointer as last drawn, and the pixels it covers.
    QRect m_pointerRect;
    std::vector<uint8_t> m_underPointer;
    uint32_t m_pointerSerial = 0;
    QPoint m_pointerPos{-1, -1};
};

#pragma once

#include "cameralib/devices/cameradevice.h"

#include <QString>

#include <optional>

// The library's property numbers (camera controls 5 zoom, 7 focus; picture
// settings 0 brightness .. 8 white balance) over the device's V4L2 controls,
// with automatic modes: one mapping for both device families.
class CameraControlMap
{
public:
    struct Mapping
    {
        quint32 valueId = 0;
        // The control that switches the automatic mode, 0 if there is none.
        quint32 autoId = 0;
    };

    static std::optional<Mapping> cameraControl(int prop);
    static std::optional<Mapping> videoProcAmp(int prop);
    // The automatic switch that belongs to a manual control, 0 if none.
    static quint32 autoPartner(quint32 valueId);
    // Whether an automatic switch's value means "automatic" (exposure is a menu).
    static bool isAutomatic(quint32 autoId, int value);
    static int automaticValue(quint32 autoId, bool on);
    // The same for the switch as the camera reports it: an exposure menu
    // gives the automatic and manual entries the camera offers.
    static int automaticValue(const CameraControlInfo& autoControl, bool on);
    // Chinese label of a common control, empty for the others.
    static QString label(quint32 id);
    // Chinese label of a menu entry of a common control, empty for the others.
    static QString menuLabel(quint32 id, int value);

    // White balance goes to the blue and red balance controls on cameras
    // without a colour temperature control: the value is blue's, and red
    // moves the other way across its own range.
    // sel: 1 min, 2 max, 3 step, 4 default, 5 current; 0 when absent.
    static int query(CameraDevice& device, const Mapping& m, int sel);
    // Sets the automatic mode, and the value when not automatic (clamped to
    // the range and step). False when the device lacks what is asked.
    static bool set(CameraDevice& device, const Mapping& m, long value, bool automatic);
    static bool read(CameraDevice& device, const Mapping& m, long* min, long* max, long* current,
                     bool* automatic);
    // value moved into the control's range and onto its step.
    static int clampToControl(const CameraControlInfo& c, long value);
};

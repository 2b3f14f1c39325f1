/*
 * Translates the library's property numbers into pairs of V4L2 control ids and drives a
 * CameraDevice through them. Each pair holds a value control and, where one exists, the control
 * that switches its automatic mode. cameraControl and videoProcAmp produce the Mapping. query, set
 * and read then find the value control through valueControl, which falls back from colour
 * temperature to blue balance. set turns the automatic switch off before writing a manual value,
 * moves the value onto the control's range and step, and mirrors a blue-balance value onto red.
 * isAutomatic and automaticValue hide that the exposure switch is a menu while the other switches
 * are on and off.
 */
#include "cameralib/devices/cameracontrolmap.h"

#include "cameralib/cameralib.h"

#include <linux/videodev2.h>

#include <QCoreApplication>
#include <algorithm>

// Only zoom and focus are mapped. Zoom gets autoId 0, so set and read treat it as having no
// automatic mode. Any other prop gives nullopt.
std::optional<CameraControlMap::Mapping> CameraControlMap::cameraControl(int prop)
{
    switch (prop) {
    case CameraControlZoom:
        return Mapping{V4L2_CID_ZOOM_ABSOLUTE, 0};
    case CameraControlFocus:
        return Mapping{V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO};
    default:
        return std::nullopt;
    }
}

// Brightness, contrast, saturation, sharpness and gamma get autoId 0. Hue and white balance carry
// their automatic switch.
std::optional<CameraControlMap::Mapping> CameraControlMap::videoProcAmp(int prop)
{
    switch (prop) {
    case VideoProcAmpBrightness:
        return Mapping{V4L2_CID_BRIGHTNESS, 0};
    case VideoProcAmpContrast:
        return Mapping{V4L2_CID_CONTRAST, 0};
    case VideoProcAmpHue:
        return Mapping{V4L2_CID_HUE, V4L2_CID_HUE_AUTO};
    case VideoProcAmpSaturation:
        return Mapping{V4L2_CID_SATURATION, 0};
    case VideoProcAmpSharpness:
        return Mapping{V4L2_CID_SHARPNESS, 0};
    case VideoProcAmpGamma:
        return Mapping{V4L2_CID_GAMMA, 0};
    case VideoProcAmpWhiteBalance:
        return Mapping{V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE};
    default:
        return std::nullopt;
    }
}

// Covers more pairs than the two tables: exposure and gain have partners here although no property
// maps to them. 0 means no partner, as with Mapping::autoId.
quint32 CameraControlMap::autoPartner(quint32 valueId)
{
    switch (valueId) {
    case V4L2_CID_FOCUS_ABSOLUTE:
        return V4L2_CID_FOCUS_AUTO;
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
        return V4L2_CID_AUTO_WHITE_BALANCE;
    case V4L2_CID_HUE:
        return V4L2_CID_HUE_AUTO;
    case V4L2_CID_EXPOSURE_ABSOLUTE:
        return V4L2_CID_EXPOSURE_AUTO;
    case V4L2_CID_GAIN:
        return V4L2_CID_AUTOGAIN;
    default:
        return 0;
    }
}

bool CameraControlMap::isAutomatic(quint32 autoId, int value)
{
    // Manual and shutter priority both leave the exposure time to the user, so both count as not
    // automatic; every other menu value counts as automatic.
    if (autoId == V4L2_CID_EXPOSURE_AUTO)
        return value != V4L2_EXPOSURE_MANUAL && value != V4L2_EXPOSURE_SHUTTER_PRIORITY;
    // A boolean switch is automatic at any non-zero value.
    return value != 0;
}

int CameraControlMap::automaticValue(quint32 autoId, bool on)
{
    // UVC cameras offer exposure "manual" and "aperture priority" (automatic).
    if (autoId == V4L2_CID_EXPOSURE_AUTO)
        return on ? V4L2_EXPOSURE_APERTURE_PRIORITY : V4L2_EXPOSURE_MANUAL;
    // Switches other than exposure take 1 for on and 0 for off.
    return on ? 1 : 0;
}

int CameraControlMap::automaticValue(const CameraControlInfo& autoControl, bool on)
{
    // Without a reported menu there is nothing to choose from, so the fixed values of the id-only
    // overload are used.
    if (autoControl.id != V4L2_CID_EXPOSURE_AUTO || autoControl.menu.isEmpty())
        return automaticValue(autoControl.id, on);
    // Cameras offer some of the four: fully automatic is best, aperture
    // priority (automatic exposure time) next; manual, else shutter priority
    // (exposure time by hand).
    const int preferred[2][2] = {{V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_SHUTTER_PRIORITY},
                                 {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}};
    // Row 0 is tried for off and row 1 for on, each in order of preference. For example, asking
    // for on with a menu of only manual and aperture priority skips the absent full automatic and
    // returns aperture priority.
    for (int value : preferred[on ? 1 : 0])
        for (const auto& entry : autoControl.menu)
            if (entry.first == value)
                return value;
    // When the menu holds none of the preferred values, the fixed value is sent anyway.
    return automaticValue(autoControl.id, on);
}

// Each label passes through QCoreApplication::translate with the context "CameraControlMap", so a
// loaded translator can replace it. Ids not listed give an empty string.
QString CameraControlMap::label(quint32 id)
{
    switch (id) {
    case V4L2_CID_BRIGHTNESS:
        return QCoreApplication::translate("CameraControlMap", "亮度");
    case V4L2_CID_CONTRAST:
        return QCoreApplication::translate("CameraControlMap", "对比度");
    case V4L2_CID_SATURATION:
        return QCoreApplication::translate("CameraControlMap", "饱和度");
    case V4L2_CID_HUE:
        return QCoreApplication::translate("CameraControlMap", "色调");
    case V4L2_CID_HUE_AUTO:
        return QCoreApplication::translate("CameraControlMap", "自动色调");
    case V4L2_CID_GAMMA:
        return QCoreApplication::translate("CameraControlMap", "伽马");
    case V4L2_CID_SHARPNESS:
        return QCoreApplication::translate("CameraControlMap", "清晰度");
    case V4L2_CID_WHITE_BALANCE_TEMPERATURE:
        return QCoreApplication::translate("CameraControlMap", "白平衡");
    case V4L2_CID_AUTO_WHITE_BALANCE:
        return QCoreApplication::translate("CameraControlMap", "自动白平衡");
    case V4L2_CID_GAIN:
        return QCoreApplication::translate("CameraControlMap", "增益");
    case V4L2_CID_AUTOGAIN:
        return QCoreApplication::translate("CameraControlMap", "自动增益");
    case V4L2_CID_POWER_LINE_FREQUENCY:
        return QCoreApplication::translate("CameraControlMap", "电源频率");
    case V4L2_CID_BACKLIGHT_COMPENSATION:
        return QCoreApplication::translate("CameraControlMap", "逆光对比");
    case V4L2_CID_EXPOSURE_ABSOLUTE:
        return QCoreApplication::translate("CameraControlMap", "曝光");
    case V4L2_CID_EXPOSURE_AUTO:
        return QCoreApplication::translate("CameraControlMap", "自动曝光");
    case V4L2_CID_EXPOSURE_AUTO_PRIORITY:
        return QCoreApplication::translate("CameraControlMap", "低光补偿");
    case V4L2_CID_FOCUS_ABSOLUTE:
        return QCoreApplication::translate("CameraControlMap", "焦点");
    case V4L2_CID_FOCUS_AUTO:
        return QCoreApplication::translate("CameraControlMap", "自动对焦");
    case V4L2_CID_ZOOM_ABSOLUTE:
        return QCoreApplication::translate("CameraControlMap", "缩放");
    case V4L2_CID_PAN_ABSOLUTE:
        return QCoreApplication::translate("CameraControlMap", "全景");
    case V4L2_CID_TILT_ABSOLUTE:
        return QCoreApplication::translate("CameraControlMap", "倾斜");
    default:
        return QString();
    }
}

// Labels entries of only the power line frequency and exposure menus. The Hz entries are not
// translated. An unlisted id or value falls through to an empty string.
QString CameraControlMap::menuLabel(quint32 id, int value)
{
    if (id == V4L2_CID_POWER_LINE_FREQUENCY) {
        switch (value) {
        case V4L2_CID_POWER_LINE_FREQUENCY_DISABLED:
            return QCoreApplication::translate("CameraControlMap", "禁用");
        case V4L2_CID_POWER_LINE_FREQUENCY_50HZ:
            return QStringLiteral("50 Hz");
        case V4L2_CID_POWER_LINE_FREQUENCY_60HZ:
            return QStringLiteral("60 Hz");
        case V4L2_CID_POWER_LINE_FREQUENCY_AUTO:
            return QCoreApplication::translate("CameraControlMap", "自动");
        default:
            break;
        }
    }
    if (id == V4L2_CID_EXPOSURE_AUTO) {
        switch (value) {
        case V4L2_EXPOSURE_AUTO:
            return QCoreApplication::translate("CameraControlMap", "自动");
        case V4L2_EXPOSURE_MANUAL:
            return QCoreApplication::translate("CameraControlMap", "手动");
        case V4L2_EXPOSURE_SHUTTER_PRIORITY:
            return QCoreApplication::translate("CameraControlMap", "快门优先");
        case V4L2_EXPOSURE_APERTURE_PRIORITY:
            return QCoreApplication::translate("CameraControlMap", "光圈优先");
        default:
            break;
        }
    }
    return QString();
}

int CameraControlMap::clampToControl(const CameraControlInfo& c, long value)
{
    // Clamping first keeps the step rounding below within the range.
    const long v = std::clamp<long>(value, c.minimum, c.maximum);
    // With a step of 0 or 1 every value in range is valid, so the clamped value is returned as is.
    if (c.step <= 1)
        return int(v);
    // Adding half a step rounds to the nearest step counted from the minimum. For example, min 0,
    // max 10, step 4 and value 7 give (7 + 2) / 4 = 2 steps, so the result is 8.
    const long steps = (v - c.minimum + c.step / 2) / c.step;
    // Rounding up can pass the top. With the same control, value 10 gives 3 steps, or 12, which
    // min brings back to 10, a value off the step grid.
    return int(std::min<long>(c.minimum + steps * c.step, c.maximum));
}

namespace {

// The control that carries m's value on this device: the temperature, or
// blue balance where there is none.
std::optional<CameraControlInfo> valueControl(CameraDevice& device,
                                              const CameraControlMap::Mapping& m)
{
    // The blue-balance fallback applies only to the white balance temperature mapping. Any other
    // missing control gives nullopt.
    auto c = device.control(m.valueId);
    if (!c && m.valueId == V4L2_CID_WHITE_BALANCE_TEMPERATURE)
        c = device.control(V4L2_CID_BLUE_BALANCE);
    return c;
}

} // namespace

int CameraControlMap::query(CameraDevice& device, const Mapping& m, int sel)
{
    // A missing control and an unknown sel both answer 0, which callers cannot tell from a real 0.
    const auto c = valueControl(device, m);
    if (!c)
        return 0;
    switch (sel) {
    case CameraSelectMin:
        return c->minimum;
    case CameraSelectMax:
        return c->maximum;
    case CameraSelectStep:
        return c->step;
    case CameraSelectDefault:
        return c->defaultValue;
    case CameraSelectCurrent:
        return c->value;
    default:
        return 0;
    }
}

bool CameraControlMap::set(CameraDevice& device, const Mapping& m, long value, bool automatic)
{
    const auto c = valueControl(device, m);
    // The automatic switch is looked up only when the mapping has one.
    const auto a = m.autoId ? device.control(m.autoId) : std::nullopt;
    // Asking a manual-only camera for automatic focus must not move its lens
    // to the value that came along; zoom has no automatic mode to ask for.
    if (automatic && m.autoId)
        return a && device.setControl(m.autoId, automaticValue(*a, true));
    // A manual value needs the value control even when the automatic switch exists.
    if (!c)
        return false;
    // A manual value only holds once the automatic mode is off.
    if (a && isAutomatic(m.autoId, a->value) &&
        !device.setControl(m.autoId, automaticValue(*a, false)))
        return false;
    // Both the red mirror and the final write use this clamped value.
    const int set = clampToControl(*c, value);
    if (c->id == V4L2_CID_BLUE_BALANCE) {
        if (const auto red = device.control(V4L2_CID_RED_BALANCE)) {
            // The same place in red's range, counted from the other end.
            const double at = c->maximum > c->minimum
                                  ? double(set - c->minimum) / (c->maximum - c->minimum)
                                  : 0.5;
            // For example, blue 0..100 set to 25 gives 0.25; red 0..200 then gets 200 - 50 = 150.
            const long redValue = red->maximum - qRound64(at * (red->maximum - red->minimum));
            // Red is written before blue. If red fails, blue is left unchanged.
            if (!device.setControl(red->id, clampToControl(*red, redValue)))
                return false;
        }
    }
    return device.setControl(c->id, set);
}

// Any out-pointer may be null and is then skipped. The call fails only when the value control is
// missing.
bool CameraControlMap::read(CameraDevice& device, const Mapping& m, long* min, long* max,
                            long* current, bool* automatic)
{
    const auto c = valueControl(device, m);
    if (!c)
        return false;
    // *automatic comes out false when the mapping has no switch or the device lacks it.
    const auto a = m.autoId ? device.control(m.autoId) : std::nullopt;
    if (min)
        *min = c->minimum;
    if (max)
        *max = c->maximum;
    if (current)
        *current = c->value;
    if (automatic)
        *automatic = a && isAutomatic(m.autoId, a->value);
    return true;
}

#pragma once

// The main head's optical zoom as the focus panel reaches it. The default asks
// the camera library with the presenter's main index and does nothing while
// there is no presenter; a test gives its own.
class OpticalZoomControl
{
public:
    virtual ~OpticalZoomControl();

    // fnGetCameraControl of the zoom; selector: CameraControlSelector.
    virtual int query(int selector) const;
    // Sends a zoom setting, or hands the zoom to the camera (automatic).
    virtual void set(long value, bool automatic);
};

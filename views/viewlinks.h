#pragma once

#include <functional>

class QWidget;
class QThumbWidget;

// How the views reach the windows that own them. The views library sits below
// the presenter and the launcher, so the presenter fills these in when it builds
// its scene (typically with lambdas over g_pMainWidget and g_pVisualizer) and
// empties them again in its destructor. A hook left empty, or one that returns
// null, means that window does not exist, and the views skip that report.
struct ViewLinks
{
    // The presenter window: the visible-part report is clipped to its rectangle.
    std::function<QWidget*()> presenter;
    // The launcher's thumbnail navigator.
    std::function<QThumbWidget*()> thumbWidget;
    // Shows the presenter's zoom read-out for an image item's new stored scale.
    std::function<void(float scale)> showZoom;
    // Puts up the presenter's screen lock mask and the launcher's lock label.
    std::function<void()> lockScreen;
};

// The one set of links shared by every view in the process.
ViewLinks& viewLinks();

#pragma once

class QWidget;
class QThumbWidget;

// How the views reach the window that owns them. The views library sits below
// the presenter, which gives its own while it exists (setViewContext) and
// takes it back in its destructor. Without one every answer is "none" and the
// views skip that report.
class ViewContext
{
public:
    virtual ~ViewContext();

    // The presenter window: the visible-part report is clipped to its rectangle.
    virtual QWidget* presenter() const;
    // The thumbnail navigator that shows the visible part.
    virtual QThumbWidget* thumbWidget() const;
    // Shows the zoom read-out for an image item's new stored scale.
    virtual void showZoom(float scale);
    // Puts up the screen lock: the mask over the live area and the frozen sign.
    virtual void lockScreen();
};

// The one context shared by every view in the process.
ViewContext& viewContext();
// Makes context the one; null gives back the one that answers "none".
void setViewContext(ViewContext* context);

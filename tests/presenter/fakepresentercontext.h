#pragma once

#include "presenter/presentercontext.h"

#include <QWidget>

// The windows the program would make for the presenter, as plain widgets:
// the snapshot window at its real size, the sub-camera window with a preview
// area. Remembers which head the sub-camera window was made for.
class FakePresenterContext : public PresenterContext
{
public:
    QWidget* createSnapshotWindow() override
    {
        auto* window = new QWidget();
        window->resize(400, 300);
        return window;
    }
    SubCameraWindow createSubCameraWindow(int index) override
    {
        subCameraIndex = index;
        auto* window = new QWidget();
        window->resize(320, 240);
        auto* preview = new QWidget(window);
        preview->resize(window->size());
        return {window, preview};
    }

    int subCameraIndex = -1;
};

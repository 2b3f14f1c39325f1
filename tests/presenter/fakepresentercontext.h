#pragma once

#include "cameralib/cameralib.h"
#include "presenter/presentercontext.h"

#include <QWidget>

// The windows the program would make for the presenter, as plain widgets:
// the snapshot window at its real size, the sub-camera window with a preview
// area, streaming its head as the real one does. Remembers which head that was.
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
        fnOpenCamera(index, preview);
        return {window, preview};
    }

    int subCameraIndex = -1;
};

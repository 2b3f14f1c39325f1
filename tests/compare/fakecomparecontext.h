/*
 * A CompareContext whose every answer comes from a public field the test sets directly; takePhoto
 * calls the photo function, which can write a file and return its path, and returns an empty
 * string while no function is set.
 */
#pragma once

#include "compare/comparecontext.h"

#include <functional>

// Stands in for the presenter and the launcher; photo writes the "fresh photo".
class FakeCompareContext : public CompareContext
{
public:
    bool presenterExists() const override { return presenter; }
    QString takePhoto() override { return photo ? photo() : QString(); }
    int presenterRotation() const override { return rotation; }
    QString imageFolder() const override { return folder; }
    QImageViewWidget* imageView() const override { return viewer; }
    QPixmap liveFrame() const override { return frame; }

    bool presenter = true;
    std::function<QString()> photo;
    int rotation = 0;
    QString folder;
    QImageViewWidget* viewer = nullptr;
    QPixmap frame;
};

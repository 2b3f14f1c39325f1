#pragma once

#include <QString>

class QWidget;

// What the floating snapshot window borrows from the presenter: its main
// camera and its photo. The program gives its own (app/); this one stands
// for a program without presenter: no photo, no live picture.
class SnapContext
{
public:
    virtual ~SnapContext();

    // Whether a presenter exists to take the photo.
    virtual bool canTakePhoto() const;
    // The presenter photo: the new file's path, or an empty text after the
    // presenter told the user what failed.
    virtual QString takePhoto();
    // Lets the camera library paint the main head's live picture into window.
    virtual void showPreviewIn(QWidget* window);
};

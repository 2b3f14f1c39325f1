#pragma once

#include <QString>

class QThumbWidget;
class QWidget;

// The sub-camera window the presenter owns once it is made: the window, and
// the widget inside it where the camera library paints its live picture.
struct SubCameraWindow
{
    QWidget* window = nullptr;
    QWidget* preview = nullptr;
};

// What the presenter needs from the rest of the program: the launcher's
// folders, picture format, thumbnail and frozen sign, and the windows it owns
// but other parts of the program make. The program gives its own (app/);
// without it the presenter works alone: photos go to the data folder, and it
// has no snapshot window, sub-camera window or settings dialog.
class PresenterContext
{
public:
    virtual ~PresenterContext();

    // The per-user data folder.
    virtual QString dataFolder() const;
    // Where photos go; empty: the data folder.
    virtual QString imageFolder() const;
    // Extension of the photos; empty: "jpg".
    virtual QString pictureFormat() const;

    // The launcher's thumbnail navigator; null when there is none.
    virtual QThumbWidget* thumbnail() const;
    // Shows or hides the launcher's sign over a frozen picture.
    virtual void setFrozenSignVisible(bool visible);

    // The floating snapshot window, hidden; the presenter owns it. Null: none.
    virtual QWidget* createSnapshotWindow();
    // The window of the sub head `index`, hidden and streaming; the presenter
    // owns it. Empty: none.
    virtual SubCameraWindow createSubCameraWindow(int index);
    // Runs the settings dialog to its end.
    virtual void runSettings();

    // Hides the presenter and opens the comparison of a photo with the live picture.
    virtual void showCompareWithLive();
    // Moves the launcher bar to the other screen edge.
    virtual void toggleDockSide();
    // Another camera became the main head: windows that show it follow.
    virtual void mainHeadChanged();
};

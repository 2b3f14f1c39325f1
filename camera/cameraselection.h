#pragma once

#include "camera/cameramodel.h"

#include <QSize>
#include <QString>
#include <vector>

// The camera the user chose as main head: its key under this name in the
// user section of the per-user conf.ini; empty or absent: the automatic choice.
inline constexpr char ChosenCameraSetting[] = "camera";

// The identifiers of one attached camera, by camera index.
struct CameraIds
{
    QString pid;
    QString vid;
    // False for an index whose camera is unplugged (the library keeps its
    // place for when it comes back).
    bool present = true;
    // Stays the camera's across ports and restarts (fnGetCameraKey).
    QString key;
};

struct MainHead
{
    int index = -1;
    // Enlarged photo size of the model; empty when it has none or no head was found.
    QSize enlargedSize;
    // Angle configured for this model in the program directory's conf.ini.
    int configuredRotation = 0;
    // The camera is no known document camera: it was taken because it came
    // first.
    bool byOrder = false;
    // The user chose this camera.
    bool chosen = false;
};

struct SubHead
{
    int index = -1;
    // 1 or 2: the entry of the sub-head table it matches; 3: any other camera.
    int kind = 0;
};

// The first camera whose identifiers are in the table, with its configured
// rotation; when none is, the first present camera, so that any webcam or
// document camera shows its picture. No head only when no camera is present.
MainHead findMainHead(const std::vector<CameraIds>& cameras, const std::vector<CameraModel>& table,
                      const QString& rotateText);

// The camera the user chose by its key when it is present, else as
// findMainHead; an empty key is the automatic choice.
MainHead chooseMainHead(const std::vector<CameraIds>& cameras,
                        const std::vector<CameraModel>& table, const QString& rotateText,
                        const QString& chosenKey);

// The first present camera other than the main head.
SubHead findSubHead(const std::vector<CameraIds>& cameras, int mainIndex,
                    const std::vector<CameraModel>& subTable);

// Reads the angle that the Rotate/value text of conf.ini gives the camera
// with this key (PID + "&" + VID). The value holds entries of the form key,
// one separator character, angle, "|"; the angle is read as the C library
// reads a number (leading blanks, an optional sign, digits). A key without a
// following "|" or an angle without digits gives 0.
int configuredRotation(const QString& rotateText, const QString& key);

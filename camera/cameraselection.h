#pragma once

#include "camera/cameramodel.h"

#include <QSize>
#include <QString>
#include <vector>

// The identifiers of one attached camera, by camera index.
struct CameraIds
{
    QString pid;
    QString vid;
};

struct MainHead
{
    int index = -1;
    // Enlarged photo size of the model; empty when it has none or no head was found.
    QSize enlargedSize;
    // Angle configured for this model in the program directory's conf.ini.
    int configuredRotation = 0;
};

struct SubHead
{
    int index = -1;
    // 1 or 2: the entry of the sub-head table it matches; 3: any other camera.
    int kind = 0;
};

// The first camera whose identifiers are in the table, with its configured rotation.
MainHead findMainHead(const std::vector<CameraIds>& cameras, const std::vector<CameraModel>& table,
                      const QString& rotateText);

// The first camera other than the main head.
SubHead findSubHead(const std::vector<CameraIds>& cameras, int mainIndex,
                    const std::vector<CameraModel>& subTable);

// Reads the angle that the Rotate/value text of conf.ini gives the camera
// with this key (PID + "&" + VID). The value holds entries of the form key,
// one separator character, angle, "|"; the angle is read as the C library
// reads a number (leading blanks, an optional sign, digits). A key without a
// following "|" or an angle without digits gives 0.
int configuredRotation(const QString& rotateText, const QString& key);

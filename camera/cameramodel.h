#pragma once

#include <QSize>
#include <QString>
#include <vector>

// One camera model known by its USB identifiers, as fnGetCameraPID and
// fnGetCameraVID report them (4 upper-case hex digits each).
struct CameraModel
{
    QString pid;
    QString vid;
    // Size a photo is enlarged to when the enlarged entry of the resolution
    // list is chosen; empty for a model that has none.
    QSize enlargedSize;

    bool matches(const QString& otherPid, const QString& otherVid) const;
};

// Models that make a camera the main head (the document camera proper).
const std::vector<CameraModel>& mainHeadModels();
// The models looked for again when a camera is plugged in: a subset of the
// main-head models.
const std::vector<CameraModel>& hotPlugModels();
// The two known second cameras; they only choose the wording of a log line.
const std::vector<CameraModel>& subHeadModels();

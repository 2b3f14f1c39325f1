#include "camera/cameramodel.h"

#include "cameralib/virtualcameraids.h"

bool CameraModel::matches(const QString& otherPid, const QString& otherVid) const
{
    return !pid.isEmpty() && pid.compare(otherPid, Qt::CaseInsensitive) == 0 &&
           vid.compare(otherVid, Qt::CaseInsensitive) == 0;
}

// The virtual main head, then real UVC document cameras; a model whose sensor
// allows it has an enlarged photo size.
// Entries are PID, VID, enlarged size.
const std::vector<CameraModel>& mainHeadModels()
{
    static const std::vector<CameraModel> models = {
        // The virtual document camera has no enlarged photo: its photos keep the frame size.
        {QString::fromLatin1(VirtualMainPid), QString::fromLatin1(VirtualMainVid), QSize()},
        {QStringLiteral("3A10"), QStringLiteral("2B16"), QSize(4000, 3000)},
        {QStringLiteral("3A08"), QStringLiteral("2B16"), QSize(3264, 2448)},
        {QStringLiteral("3A05"), QStringLiteral("2B16"), QSize()},
        {QStringLiteral("0C81"), QStringLiteral("1D6C"), QSize(3264, 2448)},
    };
    return models;
}

const std::vector<CameraModel>& hotPlugModels()
{
    static const std::vector<CameraModel> models = {
        mainHeadModels()[0],
        mainHeadModels()[1],
        mainHeadModels()[2],
    };
    return models;
}

const std::vector<CameraModel>& subHeadModels()
{
    static const std::vector<CameraModel> models = {
        {QString::fromLatin1(VirtualSubPid), QString::fromLatin1(VirtualSubVid), QSize()},
        {QStringLiteral("0C82"), QStringLiteral("1D6C"), QSize()},
    };
    return models;
}

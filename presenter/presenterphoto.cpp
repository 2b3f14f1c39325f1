/*
 * Plans and takes a presenter photo. planPresenterPhoto fixes the file name, the enlargement and
 * the turn, photoFolderProblem checks the folder before capture, and executePhotoPlan runs the
 * camera library's steps. Every failure is phrased by photoFailureText as what failed, the file
 * and the reason.
 */
#include "presenter/presenterphoto.h"

#include "cameralib/cameralib.h"
#include "platform/timestampedname.h"

#include <QCoreApplication>
#include <QFileInfo>

PhotoPlan planPresenterPhoto(const QString& folder, const QString& extension,
                             const QDateTime& localTime, bool enlargedChosen, QSize enlargedSize,
                             int rotation)
{
    PhotoPlan plan;
    const TimestampedName name = timestampedFileName(folder, extension, localTime);
    // A failed name leaves path empty, so the plan carries only the error.
    if (!name) {
        plan.error = name.error;
        return plan;
    }
    plan.path = name.path;
    // Enlarging applies only when the enlarged entry is chosen and the model's size has a positive
    // width and height.
    if (enlargedChosen && enlargedSize.isValid() && !enlargedSize.isEmpty())
        plan.resampleTo = enlargedSize;
    // Folds any angle into 0 to 359: -90 gives 270, 450 gives 90, and 360 gives 0.
    plan.rotateBy = ((rotation % 360) + 360) % 360;
    return plan;
}

QString photoFolderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    // The checks run in order and report only the first problem: missing or empty path, then not a
    // folder, then not writable.
    if (folder.isEmpty() || !info.exists())
        return photoFailureText(QCoreApplication::translate("PresenterPhoto", "照片无法保存"),
                                folder,
                                QCoreApplication::translate("PresenterPhoto", "文件夹不存在。"));
    if (!info.isDir())
        return photoFailureText(
            QCoreApplication::translate("PresenterPhoto", "照片无法保存"), folder,
            QCoreApplication::translate("PresenterPhoto", "这不是一个文件夹。"));
    if (!info.isWritable())
        return photoFailureText(
            QCoreApplication::translate("PresenterPhoto", "照片无法保存"), folder,
            QCoreApplication::translate("PresenterPhoto", "没有写入这个文件夹的权限。"));
    return {};
}

QString photoFailureText(const QString& what, const QString& path, const QString& reason)
{
    QString text = what + QCoreApplication::translate("PresenterPhoto", "：\n") + path;
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

QString executePhotoPlan(int cameraIndex, const PhotoPlan& plan)
{
    // A PDF holds its picture as the JPEG it was encoded to: the picture is
    // enlarged and turned before it goes into the page.
    if (QFileInfo(plan.path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        // The library gets 0 × 0 when the plan keeps the captured size. A suffix of "PDF" in any
        // letter case takes this path.
        const QSize size = plan.resampleTo.isValid() ? plan.resampleTo : QSize(0, 0);
        if (!fnCaptureTransformed(cameraIndex, plan.path, size.width(), size.height(),
                                  plan.rotateBy))
            return photoFailureText(QCoreApplication::translate("PresenterPhoto", "照片无法保存"),
                                    plan.path, fnLastError());
        return {};
    }
    // Other formats are captured, then changed in the file step by step. The first failing step
    // ends the photo, and earlier steps are not undone.
    if (!fnCapture(cameraIndex, plan.path))
        return photoFailureText(QCoreApplication::translate("PresenterPhoto", "照片无法保存"),
                                plan.path, fnLastError());
    if (plan.resampleTo.isValid() &&
        !fnResampleImage(plan.path, plan.resampleTo.width(), plan.resampleTo.height()))
        return photoFailureText(QCoreApplication::translate("PresenterPhoto", "照片无法放大"),
                                plan.path, fnLastError());
    if (plan.rotateBy != 0 && !fnRotateImage(plan.path, plan.rotateBy))
        return photoFailureText(QCoreApplication::translate("PresenterPhoto", "照片无法旋转"),
                                plan.path, fnLastError());
    return {};
}

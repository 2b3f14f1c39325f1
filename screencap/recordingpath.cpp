/*
 * Makes a new, empty recording file in a folder under a time-stamped name, trying numbered names
 * until one can be created exclusively, and returns either its path or a translated reason.
 */
#include "screencap/recordingpath.h"

#include "platform/timestampedname.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Seconds of recordings started by a script in a loop; far beyond any use.
constexpr int kMaxSameSecond = 1000;

} // namespace

RecordingPath createRecordingPath(const QString& folder, const QDateTime& localTime)
{
    RecordingPath result;
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.exists()) {
        result.error =
            QCoreApplication::translate("RecordingPath", "录像文件夹不存在：%1").arg(folder);
        return result;
    }
    if (!info.isDir() || !info.isWritable()) {
        result.error =
            QCoreApplication::translate("RecordingPath", "录像文件夹不能写入：%1").arg(folder);
        return result;
    }
    const TimestampedName name = timestampedFileName(folder, QStringLiteral("mp4"), localTime);
    if (!name) {
        result.error = name.error;
        return result;
    }
    // Cuts the last four characters (".mp4") to get the stem. The loop tries n = 1 (the plain
    // name), then stem_2.mp4, stem_3.mp4 and so on, up to stem_1000.mp4.
    const QString stem = name.path.chopped(4);
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const QString candidate =
            n == 1 ? name.path
                   : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".mp4");
        QFile file(candidate);
        // NewOnly makes creation fail when the name already exists, so an existing file is never
        // truncated. Only an existing file moves the search to the next number; any other failure
        // ends it with the file's error text.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            result.path = candidate;
            return result;
        }
        if (file.exists())
            continue;
        result.error = QCoreApplication::translate("RecordingPath", "录像文件不能创建：%1（%2）")
                           .arg(candidate, file.errorString());
        return result;
    }
    result.error =
        QCoreApplication::translate("RecordingPath", "录像文件不能创建：%1").arg(name.path);
    return result;
}

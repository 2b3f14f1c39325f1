#include "platform/timestampedname.h"

#include "platform/folders.h"

#include <QFile>
#include <climits>

TimestampedName timestampedFileName(const QString& folder, const QString& extension,
                                    const QDateTime& localTime, bool separator)
{
    TimestampedName result;
    if (folder.isEmpty()) {
        result.error = QStringLiteral("没有设置保存文件夹");
        return result;
    }
    const QString fileName =
        localTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') + extension;
    const QString path = separator ? folder + QLatin1Char('/') + fileName : folder + fileName;
    // PATH_MAX counts the terminating NUL; NAME_MAX bounds the last component.
    if (QFile::encodeName(path).size() >= kMaxPathBytes ||
        QFile::encodeName(fileName).size() > NAME_MAX) {
        result.error = QStringLiteral("文件路径太长，无法保存：%1").arg(path);
        return result;
    }
    result.path = path;
    return result;
}

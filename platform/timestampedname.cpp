/*
 * Makes time-based file names and reserves them: timestampedFileName builds and length-checks the
 * name, claimFreeName turns it into an exclusively created empty file, adding a counter when
 * taken, and releaseClaimedName removes such a file if unused.
 */
#include "platform/timestampedname.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// More pictures than any camera takes in one second.
constexpr int kMaxSameSecond = 9999;

bool tooLong(const QString& path)
{
    // PATH_MAX counts the terminating NUL; NAME_MAX bounds the last component.
    return QFile::encodeName(path).size() >= kMaxPathBytes ||
           QFile::encodeName(QFileInfo(path).fileName()).size() > NAME_MAX;
}

QString tooLongText(const QString& path)
{
    return QCoreApplication::translate("TimestampedName", "文件路径太长，无法保存：%1").arg(path);
}

} // namespace

TimestampedName timestampedFileName(const QString& folder, const QString& extension,
                                    const QDateTime& localTime, bool separator)
{
    TimestampedName result;
    if (folder.isEmpty()) {
        result.error = QCoreApplication::translate("TimestampedName", "没有设置保存文件夹");
        return result;
    }
    // Second resolution only: the format yields 14 digits, then the dot and extension.
    const QString fileName =
        localTime.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') + extension;
    const QString path = separator ? folder + QLatin1Char('/') + fileName : folder + fileName;
    if (tooLong(path)) {
        result.error = tooLongText(path);
        return result;
    }
    result.path = path;
    return result;
}

TimestampedName claimFreeName(const QString& path)
{
    TimestampedName result;
    const int slash = int(path.lastIndexOf(QLatin1Char('/')));
    int dot = int(path.lastIndexOf(QLatin1Char('.')));
    // A dot only counts after the last slash; otherwise the counter goes at the end, so /a.b/photo
    // becomes /a.b/photo_2.
    if (dot <= slash)
        dot = int(path.size());
    for (int n = 1; n <= kMaxSameSecond; ++n) {
        const QString candidate =
            n == 1 ? path : path.left(dot) + QStringLiteral("_%1").arg(n) + path.mid(dot);
        if (tooLong(candidate)) {
            result.error = tooLongText(candidate);
            return result;
        }
        // O_EXCL makes creation fail with EEXIST if any file is there, so the check and the claim
        // are one step.
        const int fd = ::open(QFile::encodeName(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            result.path = candidate;
            return result;
        }
        // Any error but an existing file, e.g. no permission, ends the search at once.
        if (errno != EEXIST) {
            result.error = QString::fromLocal8Bit(std::strerror(errno));
            return result;
        }
    }
    result.error =
        QCoreApplication::translate("TimestampedName", "同一秒内的文件太多：%1").arg(path);
    return result;
}

void releaseClaimedName(const QString& path)
{
    const QFileInfo file(path);
    // Only an empty regular file that is no link is removed, so a finished picture or a link's
    // target is never deleted.
    if (file.isFile() && !file.isSymLink() && file.size() == 0)
        QFile::remove(path);
}

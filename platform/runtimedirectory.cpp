/*
 * Finds or makes the per-user runtime folder and accepts it only when it is a real folder owned by
 * this user, tightening its mode to private if needed.
 */
#include "platform/runtimedirectory.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString candidatePath()
{
    const QString runtimeHome = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative XDG_RUNTIME_DIR is ignored in favour of the uid-named /tmp folder.
    if (!runtimeHome.isEmpty() && QDir::isAbsolutePath(runtimeHome))
        return runtimeHome + QStringLiteral("/divazudarozuizer");
    return QStringLiteral("/tmp/divazudarozuizer-%1").arg(::getuid());
}

bool fail(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

bool checkOwnedFolder(const QByteArray& path, QString* error)
{
    struct stat info;
    // lstat, not stat: a symbolic link is judged as itself and so refused as not a folder.
    if (::lstat(path.constData(), &info) != 0)
        return fail(error, QStringLiteral("%1: %2").arg(QFile::decodeName(path),
                                                        QString::fromLocal8Bit(strerror(errno))));
    if (!S_ISDIR(info.st_mode))
        return fail(error, QStringLiteral("%1 is not a folder").arg(QFile::decodeName(path)));
    if (info.st_uid != ::geteuid())
        return fail(error,
                    QStringLiteral("%1 belongs to another user").arg(QFile::decodeName(path)));
    // Any group or other permission bit, as on an existing 0755 folder, is removed by setting
    // 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return fail(error,
                    QStringLiteral("%1 cannot be made private").arg(QFile::decodeName(path)));
    return true;
}

} // namespace

std::optional<QString> runtimeDirectory(QString* error)
{
    const QString path = candidatePath();
    const QByteArray nativePath = QFile::encodeName(path);
    // An existing path is fine here; checkOwnedFolder decides whether it can be used.
    if (::mkdir(nativePath.constData(), 0700) != 0 && errno != EEXIST) {
        fail(error, QStringLiteral("%1 cannot be created: %2")
                        .arg(path, QString::fromLocal8Bit(strerror(errno))));
        return std::nullopt;
    }
    if (!checkOwnedFolder(nativePath, error))
        return std::nullopt;
    return path;
}

/*
 * Lists other processes holding a device node by scanning procfs. For each numeric entry under
 * procRoot except this process's pid, every descriptor link is compared with devicePath. On a
 * match the process name is read from comm. Processes whose fd folder cannot be read list no
 * entries, so they are never reported.
 */
#include "cameralib/devices/deviceholders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

#include <unistd.h>

namespace {

QString linkTarget(const QString& link)
{
    // readlink does not terminate the string, so one byte is left spare and the returned length
    // sets the size instead.
    char buffer[4096];
    const QByteArray path = QFile::encodeName(link);
    const ssize_t n = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    // An unreadable link gives an empty string, so it can never match devicePath.
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

} // namespace

QStringList deviceHolders(const QString& devicePath, const QString& procRoot)
{
    QStringList holders;
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QDir proc(procRoot);
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        bool numeric = false;
        // Entries such as "self" are not numbers and are skipped along with this process.
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        const QStringList entries =
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // any_of stops at the first descriptor that points at the device.
        const bool holds = std::any_of(entries.begin(), entries.end(), [&](const QString& fd) {
            return linkTarget(fds.filePath(fd)) == devicePath;
        });
        if (!holds)
            continue;
        QFile comm(proc.filePath(pid + QStringLiteral("/comm")));
        QString name = comm.open(QIODevice::ReadOnly)
                           ? QString::fromLocal8Bit(comm.readAll()).trimmed()
                           : QString();
        // "?" stands in for a name that could not be read.
        if (name.isEmpty())
            name = QStringLiteral("?");
        holders.append(QStringLiteral("%1 (pid %2)").arg(name, pid));
    }
    return holders;
}

#include "platform/privateprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// Every write ends in an fsync; on a disk shared with builds that takes
// seconds, on tmpfs nothing.
QString scratchFile()
{
    static const QString path =
        QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                       : QDir::tempPath())
            .filePath(QStringLiteral("fuzz_privateprofile_%1.ini")
                          .arg(QCoreApplication::applicationPid()));
    return path;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The input is a conf.ini. Reads never hand out more than the buffer holds;
// a value written can be read back at once, and a second identical write
// leaves the file as the first one left it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = scratchFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    static const char* const sections[] = {"Settings", "Rotate", "settings ", ""};
    static const char* const keys[] = {"Language", "value", "PhotoPath", "", "="};
    for (const char* section : sections) {
        for (const char* key : keys) {
            const PrivateProfile::Value value = PrivateProfile::lookup(path, section, key);
            if (!value.found && !value.text.isEmpty())
                abort();
            for (int bufferSize : {1, 2, 16}) {
                const QByteArray read =
                    PrivateProfile::readString(path, section, key, "default", bufferSize);
                if (read.size() > bufferSize - 1)
                    abort();
            }
        }
    }

    if (!PrivateProfile::writeString(path, "Fuzz", "Written", "v1"))
        abort();
    const PrivateProfile::Value back = PrivateProfile::lookup(path, "fuzz", "WRITTEN");
    if (!back.found || back.text != "v1")
        abort();
    const QByteArray once = readAll(path);
    if (!PrivateProfile::writeString(path, "Fuzz", "Written", "v1") || readAll(path) != once)
        abort();
    QFile::remove(path);
    return 0;
}

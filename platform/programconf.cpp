/*
 * Reads settings from the user's conf.ini, then the shared one, and writes only the user's; each
 * call goes to PrivateProfile, which rereads the file every time.
 */
#include "platform/programconf.h"

#include "platform/folders.h"
#include "platform/privateprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramConf::userPath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/DivazuDarozuizer/conf.ini");
}

QString ProgramConf::sharedPath()
{
    return programConfPath();
}

QByteArray ProgramConf::readString(QByteArrayView section, QByteArrayView key,
                                   const QByteArray& defaultValue, int bufferSize)
{
    // No room even for the terminator: the result is empty, not the default.
    if (bufferSize <= 0)
        return {};
    for (const QString& path : {userPath(), sharedPath()}) {
        const PrivateProfile::Value value = PrivateProfile::lookup(path, section, key);
        // A key present in the user's file wins even when its value is empty; with bufferSize 4,
        // abcdef gives abc.
        if (value.found)
            return value.text.left(bufferSize - 1);
    }
    return defaultValue.left(bufferSize - 1);
}

bool ProgramConf::writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value)
{
    const QString path = userPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    return PrivateProfile::writeString(path, section, key, value);
}

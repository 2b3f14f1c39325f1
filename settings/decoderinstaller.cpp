#include "settings/decoderinstaller.h"

#include "platform/folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

QString decoderInstallerPath()
{
    return programDirectory() + QStringLiteral("解码器");
}

QString startDecoderInstaller(const QString& path)
{
    // A silent failure would leave the user waiting for an installer that
    // never comes up, so both failures are told.
    if (!QFileInfo(path).isFile())
        return QCoreApplication::translate("DecoderInstaller", "找不到解码器安装程序:\n%1")
            .arg(path);
    if (!QProcess::startDetached(path, QStringList()))
        return QCoreApplication::translate("DecoderInstaller", "解码器安装程序无法启动:\n%1")
            .arg(path);
    return QString();
}

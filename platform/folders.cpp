/*
 * Derives the folders from Qt's application, standard and temporary paths.
 */
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

QString programDirectory()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString dataDirectory()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a Documents location, the data folder goes in the home folder.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/DivazuDarozuizer");
}

QString temporaryDirectory()
{
    return QDir::tempPath() + QLatin1Char('/');
}

QString programConfPath()
{
    // programDirectory already ends in "/", so the name is joined directly.
    return programDirectory() + QStringLiteral("conf.ini");
}

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The program's own conf.ini, in two files: the user's own
// ($XDG_CONFIG_HOME/DivazuDarozuizer/conf.ini) and the one beside the
// executable, which an administrator may prepare for every user. Reads take
// the user's value first; writes go to the user's file only, so an installed,
// read-only program folder works.
class ProgramConf
{
public:
    static QString userPath();
    static QString sharedPath();

    // The value from the user's file, else from the shared one, else
    // defaultValue; cut to bufferSize - 1 bytes as PrivateProfile does.
    static QByteArray readString(QByteArrayView section, QByteArrayView key,
                                 const QByteArray& defaultValue, int bufferSize);
    // Into the user's file, creating its folder. False when nothing could be written.
    static bool writeString(QByteArrayView section, QByteArrayView key, QByteArrayView value);
};

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// INI files with the semantics of the Windows private-profile functions:
// no cache (every call reads or rewrites the file), section and key names
// match case-insensitively (ASCII), values are trimmed and lose one pair of
// surrounding quotes, the first of duplicate sections or keys wins. Values
// are bytes in the local 8-bit encoding.
class PrivateProfile
{
public:
    // Files larger than this are treated as unreadable and never rewritten.
    static constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

    struct Value
    {
        bool found = false;
        QByteArray text; // the whole value, however long
    };

    // The value of key in section, or found == false when the file, the
    // section or the key is missing or the file cannot be read.
    static Value lookup(const QString& path, QByteArrayView section, QByteArrayView key);

    // GetPrivateProfileString: the value, or defaultValue when absent, cut to
    // bufferSize - 1 bytes.
    static QByteArray readString(const QString& path, QByteArrayView section, QByteArrayView key,
                                 const QByteArray& defaultValue, int bufferSize);

    // WritePrivateProfileString: sets key in section, creating the file, the
    // section or the key as needed and keeping every other line byte for byte.
    // The new content replaces the file in one step, so a crash leaves either
    // the old or the new file. Returns false when nothing could be written.
    static bool writeString(const QString& path, QByteArrayView section, QByteArrayView key,
                            QByteArrayView value);
};

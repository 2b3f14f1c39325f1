/*
 * Helpers that pick recording extensions and build capture failure messages.
 */
#include "capture/capturefiles.h"

QString recordingExtension(int formatIndex)
{
    // Index 1 gives asf and 2 gives mp4; any other value, negative included, gives wmv.
    switch (formatIndex) {
    case 1:
        return QStringLiteral("asf");
    case 2:
        return QStringLiteral("mp4");
    default:
        return QStringLiteral("wmv");
    }
}

QString captureFailureText(const QString& what, const QString& path, const QString& reason)
{
    QString text = what + QStringLiteral("：\n") + path;
    // An empty reason leaves just two lines: what and path.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    return text;
}

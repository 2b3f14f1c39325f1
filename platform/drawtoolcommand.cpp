/*
 * Thin wrappers that address the drawing program by its window title through the window-message
 * client.
 */
#include "platform/drawtoolcommand.h"

#include "platform/windowmessageclient.h"

namespace {
const QString kDrawToolTitle = QStringLiteral("DrawTool");
}

void SendDrawToolCommand(const QByteArray& command)
{
    sendWindowMessage(kDrawToolTitle, command);
}

bool drawToolRunning()
{
    return windowExists(kDrawToolTitle);
}

#pragma once

#include <QByteArray>

// The separate drawing program listens under the title "DrawTool".

// Sends one ASCII command ("ClearSrn", "Exit", "Switch", "Update") and waits
// until the drawing program has handled it. Nothing happens when it does not run.
void SendDrawToolCommand(const QByteArray& command);
bool drawToolRunning();

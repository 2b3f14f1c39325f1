#pragma once

#include "cameralib/camerafacts.h"

#include <QList>
#include <QString>

// What the fault guide says it found: a block per attached camera with its
// name, USB port and speed, whether it can be opened (and who holds it),
// the sizes in each format it offers and the frames a second it delivers.
QString cameraFactsText(const QList<CameraFacts>& cameras);

#include "resources/divazuresources.h"

#include <QtCore/qglobal.h>

void divazuInitResources()
{
    // Q_INIT_RESOURCE must be used outside any namespace.
    Q_INIT_RESOURCE(resources);
}

/*
 * Answers for a program without presenter or launcher: no presenter, no photo, rotation 0, camera
 * -1, no folder, viewer or frame. It also keeps the installed context, which compareContext()
 * looks up on every call.
 */
#include "compare/comparecontext.h"

namespace {

CompareContext* g_installed = nullptr;

} // namespace

CompareContext::~CompareContext() = default;

bool CompareContext::presenterExists() const
{
    return false;
}

QString CompareContext::takePhoto()
{
    return QString();
}

int CompareContext::presenterRotation() const
{
    return 0;
}

int CompareContext::presenterCamera() const
{
    return -1;
}

QString CompareContext::imageFolder() const
{
    return QString();
}

QImageViewWidget* CompareContext::imageView() const
{
    return nullptr;
}

QPixmap CompareContext::liveFrame() const
{
    return QPixmap();
}

CompareContext& compareContext()
{
    // Null falls back to this static default, so callers get a reference in both cases; the
    // installed object is never deleted here.
    static CompareContext none;
    return g_installed ? *g_installed : none;
}

void setCompareContext(CompareContext* context)
{
    g_installed = context;
}

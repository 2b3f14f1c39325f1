/*
 * Holds the single process-wide preview maker that the preview library registers; it stays null
 * until then.
 */
#include "cameralib/session/previewsurface.h"

namespace {

PreviewMaker g_maker = nullptr;

} // namespace

PreviewSurface::~PreviewSurface() = default;

void setPreviewMaker(PreviewMaker maker)
{
    g_maker = maker;
}

PreviewMaker previewMaker()
{
    return g_maker;
}

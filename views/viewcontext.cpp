/*
 * A default context that answers none, plus one process-wide slot that viewContext reads and
 * setViewContext writes.
 */
#include "views/viewcontext.h"

namespace {

ViewContext* g_installed = nullptr;

} // namespace

ViewContext::~ViewContext() = default;

QWidget* ViewContext::presenter() const
{
    return nullptr;
}

QThumbWidget* ViewContext::thumbWidget() const
{
    return nullptr;
}

void ViewContext::showZoom(float) {}

void ViewContext::lockScreen() {}

ViewContext& viewContext()
{
    static ViewContext none;
    // With nothing installed, the static default answers.
    return g_installed ? *g_installed : none;
}

void setViewContext(ViewContext* context)
{
    // Only the pointer is stored; null sends viewContext back to the default.
    g_installed = context;
}

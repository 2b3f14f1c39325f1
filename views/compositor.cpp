/*
 * Tells whether the desktop blends windows. On Wayland it always answers yes. On xcb it asks the X
 * server whether the compositing-manager selection of the current screen has an owner. Any other
 * platform, or no application object, answers no. overlayParent turns that answer into the parent
 * for spotlight overlays: null for top-level windows, or the presenter for child widgets.
 */
#include "views/compositor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> of the screen
// it composites.
bool x11CompositorRunning()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t* connection = x11->connection();
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // With a null name the function parses the DISPLAY variable. It returns nonzero on success,
    // and only then is host allocated. On failure screen stays 0.
    if (xcb_parse_display(nullptr, &host, &display, &screen))
        std::free(host);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    const bool owned = owner && owner->owner != XCB_NONE;
    // owner may be null here, and std::free ignores a null pointer.
    std::free(owner);
    std::free(atom);
    return owned;
}

} // namespace

bool compositorRunning()
{
    if (!qGuiApp)
        return false;
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11CompositorRunning();
    // Offscreen and the like blend nothing.
    return false;
}

QWidget* overlayParent(QWidget* presenter)
{
    return compositorRunning() ? nullptr : presenter;
}

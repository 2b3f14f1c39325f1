/*
 * Wraps the few raw XCB requests the board needs, all sent over Qt's own X connection. Each
 * function does nothing, or answers false or no window, when that connection is missing.
 * compositorRunning asks whether any window owns the compositing selection of screen 0.
 * setInputPassThrough switches a window's input shape between empty and the default. raiseAbove
 * restacks windows, and othersAbove inspects the root's children in stacking order.
 */
#include "drawtool/x11desktop.h"

#include <QGuiApplication>
#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>

xcb_connection_t* x11Connection()
{
    // qGuiApp is null before the application object exists, and nativeInterface gives null on a
    // non-X11 platform, so either case ends in nullptr.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t x11Root()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return XCB_WINDOW_NONE;
    // Only the first screen of the setup is used.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

bool compositorRunning()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    const char name[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!atom)
        return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    std::free(atom);
    return running;
}

void setInputPassThrough(WId window, bool passThrough)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window)
        return;
    // Setting zero rectangles leaves an empty input region that no click lands in; setting a mask
    // of no pixmap drops the input shape, so the whole window takes input again.
    if (passThrough)
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                             xcb_window_t(window), 0, 0, 0, nullptr);
    else
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, xcb_window_t(window), 0, 0,
                       XCB_PIXMAP_NONE);
    xcb_flush(c);
}

void raiseAbove(const QList<WId>& windows)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    // Each window in turn goes above all its siblings, so the last one in the list ends topmost;
    // null ids are skipped.
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    for (WId w : windows)
        if (w)
            xcb_configure_window(c, xcb_window_t(w), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(c);
}

bool othersAbove(const QList<WId>& windows)
{
    xcb_connection_t* c = x11Connection();
    if (!c || windows.isEmpty())
        return false;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x11Root()), nullptr);
    if (!tree)
        return false;
    // Children come bottom first; find our lowest, then any viewable stranger above it.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    int lowest = -1;
    // If none of ours is found, lowest stays -1, the next loop never runs and the answer is false.
    for (int i = 0; i < count && lowest < 0; ++i)
        if (windows.contains(WId(children[i])))
            lowest = i;
    // All attribute requests go out before any reply is awaited: one round trip instead of one per
    // window.
    QList<xcb_get_window_attributes_cookie_t> cookies;
    for (int i = lowest + 1; lowest >= 0 && i < count; ++i) {
        if (windows.contains(WId(children[i])))
            continue;
        cookies << xcb_get_window_attributes(c, children[i]);
    }
    bool found = false;
    for (const xcb_get_window_attributes_cookie_t& cookie : cookies) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, cookie, nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
            found = true;
        std::free(a);
    }
    std::free(tree);
    return found;
}

/*
 * Captures a rectangle of the X11 root window into one shared-memory segment that the X server
 * writes into directly. open connects, checks the screen, sets up the segment and probes XFixes,
 * XDamage and XComposite; grab must come after it and runs once a frame. Each grab takes back the
 * pointer drawn last time, reads the whole region the first time or only the damaged rectangles
 * later, fills the area under the excluded window from the windows beneath it, blends the pointer
 * in again and fills a ScreenPicture that points at the segment. Only the excluded rectangle and
 * window are guarded by a mutex; the rest is used without locking.
 */
#include "screencap/x11capturesource.h"

#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Beyond this many damaged rectangles one read of their bounding box is
// cheaper than a round trip for each.
constexpr int kMaxDamageRects = 16;
// What lies beneath our own window is read again when something was drawn
// this close to it, else at most this many grabs later when anything was.
constexpr int kNearExcluded = 32;
constexpr int kBeneathEveryGrabs = 15;

} // namespace

// Server-side objects are released while the connection is still open. Because open marked the
// segment for removal, detaching the last mapping here frees it.
X11CaptureSource::~X11CaptureSource()
{
    if (m_connection) {
        if (m_segment)
            xcb_shm_detach(m_connection, m_segment);
        if (m_damage)
            xcb_damage_destroy(m_connection, m_damage);
        if (m_damageRegion)
            xcb_xfixes_destroy_region(m_connection, m_damageRegion);
        xcb_disconnect(m_connection);
    }
    if (m_shm)
        shmdt(m_shm);
}

QString X11CaptureSource::open(const QRect& wanted)
{
    int screenNumber = 0;
    // A null display name means the DISPLAY environment variable; screenNumber receives the screen
    // it names.
    m_connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect returns a connection object even when it fails, so the error is read from that
    // object, and the destructor still disconnects it.
    if (xcb_connection_has_error(m_connection))
        return QStringLiteral("no X display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps the roots iterator to the chosen screen; rem reaching zero means there is no such
    // screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return QStringLiteral("no X screen");
    const xcb_screen_t* screen = screens.data;
    m_root = screen->root;
    const QRect whole(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // An empty wanted rectangle means the whole screen; any other is clipped to it.
    QRect region = wanted.isEmpty() ? whole : wanted.intersected(whole);
    // YUV 4:2:0 needs even sides.
    region.setWidth(region.width() & ~1);
    region.setHeight(region.height() & ~1);
    // A sliver one pixel wide rounds down to zero and ends up here.
    if (region.width() < 2 || region.height() < 2)
        return QStringLiteral("the chosen area is not on the screen");
    // Every copy below takes a pixel as four bytes, which holds only for these two depths.
    if (screen->root_depth != 24 && screen->root_depth != 32)
        return QStringLiteral("the screen has %1-bit colour; 24 is needed").arg(screen->root_depth);
    m_region = region;

    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(m_connection, &xcb_shm_id);
    if (!shm || !shm->present)
        return QStringLiteral("the X server offers no shared memory (MIT-SHM)");
    // The picture, then room for a damaged rectangle read apart from it.
    const size_t bytes = size_t(region.width()) * region.height() * 4;
    // Example: a 1920×1080 region needs 8,294,400 bytes, so the segment is twice that and the
    // scratch area starts at byte 8,294,400. Since the scratch area is as large as the picture,
    // any damaged rectangle inside the region fits in it.
    m_scratchOffset = bytes;
    m_shmId = shmget(IPC_PRIVATE, 2 * bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        return QStringLiteral("no shared memory: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    void* address = shmat(m_shmId, nullptr, 0);
    // shmat reports failure as (void*)-1, not null; the segment is removed at once so it does not
    // outlive the failure.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(m_shmId, IPC_RMID, nullptr);
        return QStringLiteral("no shared memory: %1").arg(QString::fromLocal8Bit(strerror(errno)));
    }
    m_shm = static_cast<uint8_t*>(address);
    m_segment = xcb_generate_id(m_connection);
    // The checked request waits for the server's answer, so a refused attach shows up here rather
    // than at the first read.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_shm_attach_checked(m_connection, m_segment, m_shmId, 0));
    // Once the server holds it the segment may be marked for removal: it then
    // goes with the last process that has it, however this one ends.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (error) {
        free(error);
        // Cleared so the destructor does not ask the server to detach a segment it never attached;
        // the local mapping is still detached there.
        m_segment = 0;
        return QStringLiteral("the X server cannot share memory with this program");
    }

    const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
    if (fixes && fixes->present) {
        // The reply is not used; the version query is sent because XFixes expects it before its
        // other requests.
        free(xcb_xfixes_query_version_reply(m_connection,
                                            xcb_xfixes_query_version(m_connection, 4, 0), nullptr));
        m_hasFixes = true;
    }
    const xcb_query_extension_reply_t* damage =
        xcb_get_extension_data(m_connection, &xcb_damage_id);
    // Damage needs XFixes as well, because the damaged area is fetched as an XFixes region.
    if (m_hasFixes && damage && damage->present) {
        free(xcb_damage_query_version_reply(m_connection,
                                            xcb_damage_query_version(m_connection, 1, 1), nullptr));
        m_damage = xcb_generate_id(m_connection);
        // NON_EMPTY sends one event when the damage becomes non-empty and no more until it is
        // subtracted, which is what takeDamage relies on.
        xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        m_damageRegion = xcb_generate_id(m_connection);
        xcb_xfixes_create_region(m_connection, m_damageRegion, 0, nullptr);
        // Extension events are numbered from first_event; takeDamage compares incoming events
        // against this number.
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        m_hasDamage = true;
    }
    const xcb_query_extension_reply_t* composite =
        xcb_get_extension_data(m_connection, &xcb_composite_id);
    if (composite && composite->present) {
        // The server may answer with a lower version than the one asked for; redirection is
        // requested only when it reports at least 0.2.
        xcb_composite_query_version_reply_t* version = xcb_composite_query_version_reply(
            m_connection, xcb_composite_query_version(m_connection, 0, 2), nullptr);
        // Every window on the screen, now and later, keeps its picture; the
        // server drops that again when this connection closes.
        if (version && (version->major_version > 0 || version->minor_version >= 2)) {
            xcb_generic_error_t* refused = xcb_request_check(
                m_connection, xcb_composite_redirect_subwindows_checked(
                                  m_connection, m_root, XCB_COMPOSITE_REDIRECT_AUTOMATIC));
            // If the redirection is refused, m_hasComposite stays false and readBeneath does
            // nothing.
            m_hasComposite = !refused;
            free(refused);
        }
        free(version);
    }
    // Sends the unchecked damage and region requests now instead of at the next wait for a reply.
    xcb_flush(m_connection);
    // Only the picture half is zeroed; the scratch half is always written by the server before
    // anything is copied from it.
    std::memset(m_shm, 0, bytes);
    m_first = true;
    return {};
}

void X11CaptureSource::setExcludedWindow(const QRect& rect, quint64 window)
{
    std::lock_guard<std::mutex> guard(m_excludedLock);
    m_excluded = rect;
    m_excludedWindow = uint32_t(window);
}

// Climbs from window toward the root, one query_tree round trip per step, and keeps the ancestor
// whose parent is the root; a client window inside a window manager's frame yields the frame. The
// result is cached by the window asked for, so later calls for it cost nothing, and clearing
// m_excludedTopOf forces a new walk. A window that is gone, or 0, gives 0.
uint32_t X11CaptureSource::topLevelOf(uint32_t window)
{
    if (window == m_excludedTopOf)
        return m_excludedTop;
    m_excludedTopOf = window;
    m_excludedTop = 0;
    for (uint32_t at = window; at && at != m_root;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, at), nullptr);
        if (!tree)
            break;
        const uint32_t parent = tree->parent;
        free(tree);
        if (parent == m_root)
            m_excludedTop = at;
        at = parent;
    }
    return m_excludedTop;
}

bool X11CaptureSource::readBeneath(const QRect& rect, uint32_t excludedWindow)
{
    // Without redirection, hidden windows keep no picture that could be read.
    if (!m_hasComposite)
        return false;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr);
    if (!tree)
        return false;
    // query_tree lists the children bottom first, the order the painting below relies on.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    uint32_t excludedTop = topLevelOf(excludedWindow);
    // A window manager may have put it in a frame since.
    if (std::find(children, children + count, excludedTop) == children + count) {
        // The cached top-level is no longer a direct child of the root, so the walk is done again.
        m_excludedTopOf = 0;
        excludedTop = topLevelOf(excludedWindow);
    }
    // All questions first, then the answers: one round trip, not two a window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes(static_cast<size_t>(count));
    // The cookies come back in the same order as the children, so index i pairs each reply with
    // its window.
    std::vector<xcb_get_geometry_cookie_t> geometries(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        attributes[size_t(i)] = xcb_get_window_attributes(m_connection, children[i]);
        geometries[size_t(i)] = xcb_get_geometry(m_connection, children[i]);
    }
    struct Part
    {
        QRect onScreen;
        xcb_get_image_cookie_t cookie;
    };
    std::vector<Part> parts;
    for (int i = 0; i < count; ++i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(m_connection, attributes[size_t(i)], nullptr);
        xcb_get_geometry_reply_t* g =
            xcb_get_geometry_reply(m_connection, geometries[size_t(i)], nullptr);
        // Only viewable input-output windows of depth 24 or 32 are read: input-only windows have
        // no pixels, and other depths would not match the four-byte layout. The excluded window's
        // top-level is skipped so it cannot cover what it hides.
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && children[i] != excludedTop &&
            (g->depth == 24 || g->depth == 32)) {
            // Geometry gives the outer corner; adding the border width gives the inside's top-left
            // in root coordinates.
            const QRect inside(g->x + g->border_width, g->y + g->border_width, g->width, g->height);
            const QRect part = inside.intersected(rect);
            // The image is read relative to the window's inside: an inside starting at (100, 50)
            // with a part at (120, 60) is read from (20, 10).
            if (!part.isEmpty())
                parts.push_back(
                    {part,
                     xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, children[i],
                                   int16_t(part.x() - inside.x()), int16_t(part.y() - inside.y()),
                                   uint16_t(part.width()), uint16_t(part.height()), ~0u)});
        }
        // free of a null reply does nothing, so a failed reply needs no path of its own.
        free(a);
        free(g);
    }
    free(tree);
    // Bottom to top, as the server stacks them: the upper ones cover.
    const int stride = m_region.width() * 4;
    // Rows are read as four packed bytes a pixel; a reply shorter than that is skipped as a whole.
    bool changed = false;
    for (const Part& part : parts) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(m_connection, part.cookie, nullptr);
        if (!image)
            continue; // the window went away meanwhile
        const int rowBytes = part.onScreen.width() * 4;
        if (xcb_get_image_data_length(image) >= rowBytes * part.onScreen.height()) {
            const uint8_t* data = xcb_get_image_data(image);
            // From screen to picture coordinates: the region's top-left becomes (0, 0).
            const QRect at = part.onScreen.translated(-m_region.topLeft());
            for (int row = 0; row < at.height(); ++row) {
                uint8_t* line = m_shm + size_t(at.y() + row) * stride + size_t(at.x()) * 4;
                const uint8_t* read = data + size_t(row) * rowBytes;
                // Comparing first leaves changed false when the windows beneath still show what
                // the picture holds, so grab then reports no change.
                if (std::memcmp(line, read, size_t(rowBytes)) != 0) {
                    std::memcpy(line, read, size_t(rowBytes));
                    changed = true;
                }
            }
        }
        free(image);
    }
    return changed;
}

// Reads rect (screen pixels) of the root window straight into the segment. With region (0, 0,
// 1920, 1080) and rect (100, 200, 50, 10), the server packs 10 rows of 200 bytes into the scratch
// area; each row is then copied to byte (200 + row) × 7680 + 400 of the picture.
QString X11CaptureSource::readRect(const QRect& rect)
{
    const int stride = m_region.width() * 4;
    const int dx = rect.x() - m_region.x();
    const int dy = rect.y() - m_region.y();
    // Whole lines land in the picture where they belong; a narrower
    // rectangle comes in its own lines and is copied into place.
    const bool wholeLines = rect.x() == m_region.x() && rect.width() == m_region.width();
    // Full-width lines are written by the server at their own place, dy lines down.
    const size_t offset = wholeLines ? size_t(dy) * stride : m_scratchOffset;
    xcb_shm_get_image_cookie_t cookie = xcb_shm_get_image(
        m_connection, m_root, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
        uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, uint32_t(offset));
    xcb_generic_error_t* error = nullptr;
    // The reply carries no pixels; waiting for it makes sure the server has written them into the
    // segment before they are copied or handed out.
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(m_connection, cookie, &error);
    if (!reply) {
        free(error);
        // A broken connection ends the grab; any other failure only means this rectangle could not
        // be read this time.
        if (xcb_connection_has_error(m_connection))
            return QStringLiteral("the X display went away");
        // A window resized away under a damaged rectangle: nothing to read.
        return {};
    }
    free(reply);
    if (!wholeLines) {
        const int rowBytes = rect.width() * 4;
        for (int row = 0; row < rect.height(); ++row)
            std::memcpy(m_shm + size_t(dy + row) * stride + size_t(dx) * 4,
                        m_shm + m_scratchOffset + size_t(row) * rowBytes, size_t(rowBytes));
    }
    // Counts the pixels asked for, including those of lines widened from narrower rectangles.
    m_pixelsRead += quint64(rect.width()) * rect.height();
    return {};
}

// Without XDamage, every grab reads the whole region. Otherwise the pending events are drained
// without blocking and only damage notifications count; the high bit of response_type, set on
// events sent by other clients, is masked off. Subtracting all damage into m_damageRegion resets
// it, so the next drawing sends a new notification. The region returned is in screen coordinates.
QRegion X11CaptureSource::takeDamage()
{
    if (!m_hasDamage)
        return QRegion(m_region);
    bool notified = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == m_damageEvent)
            notified = true;
        free(event);
    }
    // No notification since the last subtract means nothing was drawn, and no round trip is made.
    if (!notified)
        return {};
    xcb_damage_subtract(m_connection, m_damage, XCB_NONE, m_damageRegion);
    xcb_xfixes_fetch_region_reply_t* reply = xcb_xfixes_fetch_region_reply(
        m_connection, xcb_xfixes_fetch_region(m_connection, m_damageRegion), nullptr);
    // When the fetch fails, the whole region is read again.
    if (!reply)
        return QRegion(m_region);
    QRegion damaged;
    const xcb_rectangle_t* rects = xcb_xfixes_fetch_region_rectangles(reply);
    const int count = xcb_xfixes_fetch_region_rectangles_length(reply);
    for (int i = 0; i < count; ++i)
        damaged += QRect(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    free(reply);
    return damaged;
}

// Copies the saved pixels back over the pointer. grab does this before reading damage, because
// restoring afterwards would put stale pixels over freshly read ones.
void X11CaptureSource::restoreUnderPointer()
{
    if (m_pointerRect.isEmpty())
        return;
    const int stride = m_region.width() * 4;
    const int rowBytes = m_pointerRect.width() * 4;
    for (int row = 0; row < m_pointerRect.height(); ++row)
        std::memcpy(m_shm + size_t(m_pointerRect.y() + row) * stride +
                        size_t(m_pointerRect.x()) * 4,
                    m_underPointer.data() + size_t(row) * rowBytes, size_t(rowBytes));
    // Emptied so a later call, or a grab with the pointer outside the region, restores nothing.
    m_pointerRect = QRect();
}

// Fetches the cursor's image and position through XFixes, saves the pixels it will cover and
// blends it in. It returns true when the position or the cursor serial (which changes with the
// shape) differs from the last call.
bool X11CaptureSource::drawPointer()
{
    if (!m_hasFixes)
        return false;
    xcb_xfixes_get_cursor_image_reply_t* cursor = xcb_xfixes_get_cursor_image_reply(
        m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr);
    if (!cursor)
        return false;
    const QPoint position(cursor->x, cursor->y);
    const bool moved = position != m_pointerPos || cursor->cursor_serial != m_pointerSerial;
    m_pointerPos = position;
    m_pointerSerial = cursor->cursor_serial;
    // The top-left is the pointer position less the hotspot.
    const QRect onScreen(cursor->x - cursor->xhot, cursor->y - cursor->yhot, cursor->width,
                         cursor->height);
    const QRect drawn = onScreen.intersected(m_region);
    if (!drawn.isEmpty()) {
        m_pointerRect = drawn.translated(-m_region.topLeft());
        const int stride = m_region.width() * 4;
        const int rowBytes = m_pointerRect.width() * 4;
        m_underPointer.resize(size_t(rowBytes) * m_pointerRect.height());
        const uint32_t* image = xcb_xfixes_get_cursor_image_cursor_image(cursor);
        for (int row = 0; row < m_pointerRect.height(); ++row) {
            uint8_t* line =
                m_shm + size_t(m_pointerRect.y() + row) * stride + size_t(m_pointerRect.x()) * 4;
            // Saved before blending, so restoreUnderPointer puts back exactly the screen's pixels.
            std::memcpy(m_underPointer.data() + size_t(row) * rowBytes, line, size_t(rowBytes));
            // Offsets into the unclipped cursor image: a cursor that starts 3 pixels left of the
            // region is read from column 3.
            const uint32_t* source = image +
                                     size_t(drawn.y() - onScreen.y() + row) * cursor->width +
                                     (drawn.x() - onScreen.x());
            for (int col = 0; col < m_pointerRect.width(); ++col) {
                // Premultiplied ARGB over the screen's B, G, R, X.
                const uint32_t argb = source[col];
                const uint32_t alpha = argb >> 24;
                // Fully transparent pixels are left untouched.
                if (!alpha)
                    continue;
                uint8_t* pixel = line + col * 4;
                // Each channel becomes colour + screen × (255 − alpha) / 255, rounded. With alpha
                // 128, colour 128 over screen 200: 128 + (200 × 127 + 127) / 255 = 128 + 100 =
                // 228.
                const uint32_t keep = 255 - alpha;
                pixel[0] = uint8_t((argb & 0xff) + (pixel[0] * keep + 127) / 255);
                pixel[1] = uint8_t(((argb >> 8) & 0xff) + (pixel[1] * keep + 127) / 255);
                pixel[2] = uint8_t(((argb >> 16) & 0xff) + (pixel[2] * keep + 127) / 255);
            }
        }
    }
    free(cursor);
    return moved;
}

QString X11CaptureSource::grab(ScreenPicture* picture)
{
    // A lost display is reported at once, with no attempt to reconnect.
    if (xcb_connection_has_error(m_connection))
        return QStringLiteral("the X display went away");
    // In the picture's pixels: where the pointer was, what was read anew and
    // where the pointer is now.
    QRect dirty = m_pointerRect;
    // The old pointer is taken out first, so damage and the beneath read see the screen's own
    // pixels and the pointer is drawn once, at its new place.
    restoreUnderPointer();
    bool changed = false;
    if (m_first) {
        const QString error = readRect(m_region);
        if (!error.isEmpty())
            return error;
        m_first = false;
        changed = true;
        // The first grab marks the whole picture dirty.
        dirty = QRect(QPoint(0, 0), m_region.size());
    } else {
        QRegion damaged = takeDamage().intersected(m_region);
        // Beyond the limit, 40 scattered rectangles become one read of their bounding box instead
        // of 40 round trips.
        if (damaged.rectCount() > kMaxDamageRects)
            damaged = QRegion(damaged.boundingRect());
        QRect excluded;
        uint32_t excludedWindow = 0;
        {
            // Both fields are copied under the lock and used without it, so setExcludedWindow
            // never waits on server round trips.
            std::lock_guard<std::mutex> guard(m_excludedLock);
            excluded = m_excluded;
            excludedWindow = m_excludedWindow;
        }
        if (!excluded.isEmpty()) {
            // Beneath our own window: from the windows there. The screen
            // reports no damage where our window covers them: they are looked
            // at when something was drawn near it, or now and then.
            const QRect beneath = excluded.intersected(m_region);
            const bool near = damaged.intersects(
                excluded.adjusted(-kNearExcluded, -kNearExcluded, kNearExcluded, kNearExcluded));
            // The counter is reset only on a grab with damage: the fifteenth grab after the last
            // reset triggers a beneath read if anything was drawn, and on a still screen the count
            // keeps rising until something is.
            if (++m_grabsSinceBeneath >= kBeneathEveryGrabs && !damaged.isEmpty())
                m_grabsSinceBeneath = 0;
            // The beneath read is made only when the excluded rectangle meets the region and is
            // either near damage or due.
            if ((near || m_grabsSinceBeneath == 0) && !beneath.isEmpty() &&
                readBeneath(beneath, excludedWindow)) {
                dirty |= beneath.translated(-m_region.topLeft());
                changed = true;
            }
            // Damage under the excluded rectangle is dropped: there the screen shows the excluded
            // window, which the beneath read replaces.
            damaged -= excluded;
        }
        // A rectangle of most of the width is read as whole lines, which the
        // server puts in place: no copy here.
        // What else those lines hold is as it was, and is not converted anew.
        QRegion toRead;
        for (const QRect& rect : damaged) {
            const QRect lines(m_region.x(), rect.y(), m_region.width(), rect.height());
            // In a 1920-wide region, a 1000-wide rectangle (2000 ≥ 1920) is read as whole lines in
            // place, while a 900-wide one goes through the scratch area. Whole lines are not used
            // when they would cross the excluded rectangle, since they would cover the beneath
            // read with the excluded window.
            toRead +=
                rect.width() * 2 >= m_region.width() && !lines.intersects(excluded) ? lines : rect;
            dirty |= rect.translated(-m_region.topLeft());
            changed = true;
        }
        // Iterating a QRegion yields rectangles that do not overlap, so no pixel is read twice.
        for (const QRect& rect : toRead) {
            const QString error = readRect(rect);
            if (!error.isEmpty())
                return error;
        }
    }
    // The pointer is drawn on every grab, but counts as a change only when it moved or changed
    // shape.
    if (drawPointer()) {
        changed = true;
        dirty |= m_pointerRect;
    }

    // The picture points into the segment itself, so its pixels change at the next grab.
    picture->data = m_shm;
    picture->width = m_region.width();
    picture->height = m_region.height();
    picture->bytesPerLine = m_region.width() * 4;
    picture->changed = changed;
    // A dirty rectangle is reported only when something changed.
    picture->dirty = changed ? dirty : QRect();
    return {};
}

/*
 * Grabs Ctrl+Shift plus one key on the X11 root window for every keycode the keysym maps to, in
 * each combination of Caps Lock and Num Lock. It then watches Qt's native event stream for
 * matching presses and emits activated. Only keycodes whose grabs all succeed are kept. They
 * decide isActive and whether the filter is installed, and release drops the grabs and the filter
 * once, from the destructor.
 */
#include "platform/globalhotkey.h"

#include <QGuiApplication>
#include <QList>

#include <iterator>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr quint16 kModifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
// Caps Lock and Num Lock must not stop the key from working.
constexpr quint16 kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                     XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Mod1 and Mod4 (usually Alt and Super) count too, so adding either stops the match. The lock bits
// are left out of the comparison.
constexpr quint16 kRelevantModifiers =
    XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

xcb_connection_t* x11Connection()
{
    // Null outside an X11 session or before the application object exists; the hotkey then stays
    // inactive.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

GlobalHotKey::GlobalHotKey(unsigned int keysym, QObject* parent) : QObject(parent)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (!screens.data)
        return;
    m_connection = connection;
    // Only the first screen's root window is used.
    m_root = screens.data->root;

    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols)
        return;
    // A list of every keycode that produces the keysym, ended by XCB_NO_SYMBOL and freed below. It
    // may be null, and the loop then grabs nothing.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    // Every grab is sent before any answer is awaited: one round trip to the
    // X server instead of one per grab, while the program starts.
    struct Grab
    {
        xcb_keycode_t code;
        xcb_void_cookie_t cookies[std::size(kLockVariants)];
    };
    QList<Grab> grabs;
    for (xcb_keycode_t* code = codes; code && *code != XCB_NO_SYMBOL; ++code) {
        Grab grab{*code, {}};
        for (std::size_t i = 0; i < std::size(kLockVariants); ++i)
            grab.cookies[i] =
                xcb_grab_key_checked(connection, 1, m_root, kModifiers | kLockVariants[i], *code,
                                     XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        grabs.append(grab);
    }
    for (const Grab& grab : std::as_const(grabs)) {
        bool grabbed = true;
        for (const xcb_void_cookie_t& cookie : grab.cookies) {
            // xcb_request_check waits for this request's outcome; an error means that combination
            // could not be grabbed.
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                free(error);
                // One failed lock variant rejects the whole keycode, so the key works in every
                // lock state or in none.
                grabbed = false;
            }
        }
        if (grabbed) {
            m_keycodes.append(grab.code);
        } else {
            // Taken by another program: leave its grab alone and ours out.
            for (quint16 locks : kLockVariants)
                xcb_ungrab_key(connection, grab.code, m_root, kModifiers | locks);
        }
    }
    free(codes);
    xcb_key_symbols_free(symbols);
    // Sends the queued ungrabs, which have no reply to wait for.
    xcb_flush(connection);
    if (!m_keycodes.isEmpty())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    release();
}

void GlobalHotKey::release()
{
    // Nothing was grabbed, or release already ran; a second call does nothing.
    if (m_keycodes.isEmpty())
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    auto* connection = static_cast<xcb_connection_t*>(m_connection);
    // The grabs are undone only on the connection they were made on; when Qt's connection has gone
    // or changed, nothing is sent.
    if (connection == x11Connection()) {
        for (quint8 code : std::as_const(m_keycodes)) {
            for (quint16 locks : kLockVariants)
                xcb_ungrab_key(connection, code, m_root, kModifiers | locks);
        }
        xcb_flush(connection);
    }
    m_keycodes.clear();
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result)
{
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off, so those count as presses
    // too.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    // The press must come on our root window, use one of our keycodes, and carry exactly Ctrl and
    // Shift among the relevant modifiers. For example, Ctrl+Shift+CapsLock+key passes, because the
    // lock bit is outside kRelevantModifiers.
    if (key->root != m_root || !m_keycodes.contains(key->detail) ||
        (key->state & kRelevantModifiers) != kModifiers)
        return false;
    emit activated();
    // Returning true swallows the press, so Qt does not deliver it to a window.
    return true;
}

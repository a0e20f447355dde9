/*
 * Registers global hot keys on the root window of an X11 display. Grab turns a character into a
 * keycode through the keyboard map and the modifier flags into an X mask. It then asks the server
 * for that combination once per lock variant and keeps it in FGrabbed under the caller's id only
 * if every variant was granted. NumLockMask is read once at construction and decides whether there
 * are two or four variants. The native event filter matches key presses against FGrabbed and
 * reports the id through Pressed, queued on FContext. Release and the destructor ungrab every
 * variant.
 */
#include "platform/XcbKeyGrabs.h"

#include <QCoreApplication>
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;
// Only these bits take part in matching a press. Lock, NumLock and any other bits in the event
// state are ignored.
constexpr quint16 kRelevantMods =
    XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;

quint16 ToXMask(unsigned modifiers) {
    quint16 mask = 0;
    if (modifiers & kModAlt) mask |= XCB_MOD_MASK_1;
    if (modifiers & kModControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & kModShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & kModSuper) mask |= XCB_MOD_MASK_4;
    return mask;
}

// Letters name their key in upper case; the key itself carries the lower-case symbol.
xcb_keysym_t KeysymOf(char16_t key) {
    // For example, u'Q' gives 'q'.
    if (key >= u'A' && key <= u'Z') return key - u'A' + u'a';
    if (key < 0x100) return key; // Latin-1 symbols equal their code
    return 0x01000000 | key;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbReply = std::unique_ptr<T, FreeDeleter>;

} // namespace

XcbKeyGrabs::XcbKeyGrabs(xcb_connection_t* connection) : FConnection(connection) {
    // Grabs are made on the root of the first screen the setup lists.
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    FNumLockMask = NumLockMask();
    // A QCoreApplication must exist before construction, since the filter is installed on it.
    QCoreApplication::instance()->installNativeEventFilter(this);
}

XcbKeyGrabs::~XcbKeyGrabs() {
    if (auto* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    // Like a window that goes away, the layer gives back what it still holds.
    for (const auto& [id, combination] : FGrabbed)
        Ungrab(combination);
    // xcb only queues the ungrab requests; the flush sends them.
    xcb_flush(FConnection);
}

bool XcbKeyGrabs::Grab(quint32 id, unsigned modifiers, char16_t key) {
    const Combination combination{KeycodeOf(key), ToXMask(modifiers)};
    // A key with no keycode, an id already in use, or a combination this layer already holds fails
    // without any request to the server.
    if (combination.keycode == 0 || FGrabbed.count(id) || InUse(combination)) return false;
    if (!GrabAllVariants(combination)) return false;
    FGrabbed.emplace(id, combination);
    return true;
}

void XcbKeyGrabs::Release(quint32 id) {
    auto it = FGrabbed.find(id);
    if (it == FGrabbed.end()) return;
    Ungrab(it->second);
    xcb_flush(FConnection);
    FGrabbed.erase(it);
}

std::vector<quint16> XcbKeyGrabs::LockVariants() const {
    // The variants are none and CapsLock, plus NumLock and NumLock with CapsLock when the map has
    // a NumLock bit. With NumLock on Mod2, a Ctrl grab is made for Ctrl, Ctrl+Lock, Ctrl+Mod2 and
    // Ctrl+Mod2+Lock.
    std::vector<quint16> variants{0, XCB_MOD_MASK_LOCK};
    if (FNumLockMask) {
        variants.push_back(FNumLockMask);
        variants.push_back(FNumLockMask | XCB_MOD_MASK_LOCK);
    }
    return variants;
}

// A grab another client holds fails with BadAccess. All or nothing: a combination another
// program holds in any lock state stays its own.
bool XcbKeyGrabs::GrabAllVariants(const Combination& combination) {
    std::vector<xcb_void_cookie_t> cookies;
    for (quint16 lock : LockVariants())
        cookies.push_back(xcb_grab_key_checked(FConnection, 1, FRoot, combination.mask | lock,
                                               combination.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    bool granted = true;
    for (const auto& cookie : cookies) {
        XcbReply<xcb_generic_error_t> error(xcb_request_check(FConnection, cookie));
        if (error) granted = false;
    }
    if (!granted) {
        // This also releases the variants that were granted. X releases only this client's grabs,
        // so another program's grab is left as it was.
        Ungrab(combination);
        xcb_flush(FConnection);
    }
    return granted;
}

void XcbKeyGrabs::Ungrab(const Combination& combination) {
    for (quint16 lock : LockVariants())
        xcb_ungrab_key(FConnection, combination.keycode, FRoot, combination.mask | lock);
}

bool XcbKeyGrabs::InUse(const Combination& combination) const {
    for (const auto& [id, held] : FGrabbed)
        if (held.keycode == combination.keycode && held.mask == combination.mask) return true;
    return false;
}

quint8 XcbKeyGrabs::KeycodeOf(char16_t key) const {
    // The key symbol table is built fresh on each call, so it follows the current keyboard map.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(FConnection);
    if (!symbols) return 0;
    XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, KeysymOf(key)));
    xcb_key_symbols_free(symbols);
    return codes ? codes.get()[0] : 0; // the list ends with 0 (no symbol)
}

// The modifier bit the keyboard map gives NumLock (usually Mod2); 0 when it has none.
quint16 XcbKeyGrabs::NumLockMask() const {
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(FConnection);
    if (!symbols) return 0;
    XcbReply<xcb_keycode_t> numLock(xcb_key_symbols_get_keycode(symbols, kNumLock));
    xcb_key_symbols_free(symbols);
    XcbReply<xcb_get_modifier_mapping_reply_t> map(xcb_get_modifier_mapping_reply(
        FConnection, xcb_get_modifier_mapping(FConnection), nullptr));
    // With no NumLock key or no modifier map, only the two CapsLock variants are used.
    if (!numLock || !map) return 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    // The map lists keycodes_per_modifier keycodes for each of the eight modifiers in the order
    // Shift, Lock, Control, Mod1 to Mod5. A NumLock keycode in row 4 gives 1 << 4, the Mod2 bit.
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            for (const xcb_keycode_t* n = numLock.get(); *n; ++n)
                if (codes[modifier * perModifier + i] == *n) return quint16(1 << modifier);
    return 0;
}

bool XcbKeyGrabs::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client. Masking it lets such presses match too.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    // The lock bits are dropped here, so a press matches whatever lock state it came in.
    const quint16 mask = press->state & kRelevantMods;
    for (const auto& [id, combination] : FGrabbed) {
        if (combination.keycode != press->detail || combination.mask != mask) continue;
        // Queued: a handler may open a modal window, which must not run inside the filter.
        QMetaObject::invokeMethod(
            &FContext, [this, id = id] { Pressed(id); }, Qt::QueuedConnection);
        // Returning true keeps the matched press from going on to Qt.
        return true;
    }
    return false;
}

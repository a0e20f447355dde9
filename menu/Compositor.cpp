/*
 * Tells whether a compositing manager runs by asking the X server who owns the compositing
 * selection of the first screen. Builds without XCB, and sessions with no X connection, answer
 * true.
 */
#include "menu/Compositor.h"

#include <QGuiApplication>

#ifdef TOLLVANE_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>

bool CompositorRunning() {
    const auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return true;
    xcb_connection_t* connection = x11->connection();
    // A compositing manager owns the selection _NET_WM_CM_S<screen>; ours is the first.
    static const char kName[] = "_NET_WM_CM_S0";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    // A failed atom request counts as no compositor.
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    std::free(atom);
    // With only_if_exists set, the server answers NONE for an atom no client has created, so no
    // owner can exist.
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr);
    // No reply, or an owner of XCB_WINDOW_NONE, means no compositor; xcb allocates both replies
    // and they are released with free.
    const bool running = owner && owner->owner != XCB_WINDOW_NONE;
    std::free(owner);
    return running;
}
#else
bool CompositorRunning() {
    return true;
}
#endif

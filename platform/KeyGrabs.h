#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

// Modifier bits of a key combination; they add up like the program's stored hotkey flags.
enum KeyModifier : unsigned {
    kModAlt = 1,
    kModControl = 2,
    kModShift = 4,
    kModSuper = 8,
};

// System-wide key combinations, each known by an identifier, reported when pressed whatever
// window has the focus. Presses reach the handler on the main thread, between other events.
class KeyGrabs {
public:
    using PressHandler = std::function<void(quint32 id)>;

    virtual ~KeyGrabs() = default;

    // False when the combination cannot be had: held by another program or under another
    // identifier, the identifier already in use, or a key the keyboard does not have.
    virtual bool Grab(quint32 id, unsigned modifiers, char16_t key) = 0;
    virtual void Release(quint32 id) = 0;

    void SetOnPress(PressHandler handler) { FOnPress = std::move(handler); }

protected:
    void Pressed(quint32 id) const {
        if (FOnPress) FOnPress(id);
    }

private:
    PressHandler FOnPress;
};

// The grabs of the desktop the program runs on: X11 key grabs under an X11 session, and
// a layer that grabs nothing anywhere else (Wayland, offscreen), where no program may.
std::unique_ptr<KeyGrabs> CreateKeyGrabs();

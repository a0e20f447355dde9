#pragma once

#include "platform/KeyGrabs.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <map>
#include <vector>

struct xcb_connection_t;

// Key grabs on the root window of an X11 display, on the connection the application already
// has. Each combination is grabbed four times (with and without CapsLock and NumLock), so the
// lock keys do not disable it; key presses come in through a native event filter.
class XcbKeyGrabs final : public KeyGrabs, private QAbstractNativeEventFilter {
public:
    explicit XcbKeyGrabs(xcb_connection_t* connection);
    ~XcbKeyGrabs() override;

    bool Grab(quint32 id, unsigned modifiers, char16_t key) override;
    void Release(quint32 id) override;

private:
    struct Combination {
        quint8 keycode;
        quint16 mask; // X modifier mask without the lock keys
    };

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    std::vector<quint16> LockVariants() const;
    bool GrabAllVariants(const Combination& combination);
    void Ungrab(const Combination& combination);
    bool InUse(const Combination& combination) const;
    quint8 KeycodeOf(char16_t key) const;
    quint16 NumLockMask() const;

    xcb_connection_t* FConnection;
    quint32 FRoot = 0;
    quint16 FNumLockMask = 0;
    std::map<quint32, Combination> FGrabbed;
    QObject FContext; // queued presses die with the layer
};

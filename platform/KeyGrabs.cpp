#include "platform/KeyGrabs.h"
#include "platform/XcbKeyGrabs.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace {

// Where keys cannot be grabbed nothing is registered and nothing is said about it.
class NoKeyGrabs final : public KeyGrabs {
public:
    bool Grab(quint32, unsigned, char16_t) override { return false; }
    void Release(quint32) override {}
};

} // namespace

std::unique_ptr<KeyGrabs> CreateKeyGrabs() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>())
            if (x11->connection()) return std::make_unique<XcbKeyGrabs>(x11->connection());
    }
    return std::make_unique<NoKeyGrabs>();
}

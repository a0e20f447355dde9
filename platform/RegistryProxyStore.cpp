/*
 * Keeps three string values under one fixed key of TRegistry. Each call opens its own TRegistry on
 * the same file. Snapshot stores null for absent values, and Enable is Restore given a fixed
 * snapshot: the server, "1" and "local".
 */
#include "platform/RegistryProxyStore.h"

#include "platform/Exception.h"
#include "platform/Registry.h"
#include "platform/SavedState.h"

namespace {

const QString kKey =
    QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
const QString kServer = QStringLiteral("ProxyServer");
const QString kEnable = QStringLiteral("ProxyEnable");
const QString kOverride = QStringLiteral("ProxyOverride");

} // namespace

TRegistryProxyStore::TRegistryProxyStore(QString registryFile)
    : FRegistryFile(std::move(registryFile)) {}

QJsonObject TRegistryProxyStore::Snapshot() const {
    TRegistry reg(FRegistryFile);
    QJsonObject s;
    // When the key is missing, all three values are null.
    const bool open = reg.OpenKey(kKey, false);
    for (const QString& name : {kServer, kEnable, kOverride})
        s.insert(name, saved_state::Optional(open && reg.ValueExists(name),
                                             open ? reg.ReadString(name) : QString()));
    return s;
}

QString TRegistryProxyStore::ServerOf(const QJsonObject& s) const {
    return s.value(kServer).toString();
}

bool TRegistryProxyStore::StateOf(const QJsonObject& s) const {
    // ProxyEnable is written as an integer and read back as text, so only "1" is on.
    return s.value(kEnable).toString() == QLatin1String("1");
}

bool TRegistryProxyStore::Enable(const QString& server) {
    return Restore(
        {{kServer, server}, {kEnable, QStringLiteral("1")}, {kOverride, QStringLiteral("local")}});
}

// A value that did not exist before comes back empty: the store has no removal, and an
// empty value reads the same as a missing one.
bool TRegistryProxyStore::Restore(const QJsonObject& s) {
    return Guarded([&] {
        TRegistry reg(FRegistryFile);
        // With canCreate, OpenKey always succeeds, so its result is not checked.
        reg.OpenKey(kKey, true);
        reg.WriteString(kServer, s.value(kServer).toString());
        reg.WriteString(kOverride, s.value(kOverride).toString());
        // A null or empty enable text becomes 0 through toInt, and "1" becomes 1.
        reg.WriteInteger(kEnable, s.value(kEnable).toString().toInt());
    });
}

bool TRegistryProxyStore::Disable() {
    return Guarded([&] {
        TRegistry reg(FRegistryFile);
        reg.OpenKey(kKey, true);
        // The server and bypass values are left as they are.
        reg.WriteInteger(kEnable, 0);
    });
}

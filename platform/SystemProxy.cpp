/*
 * Saves, sets and restores the desktop proxy setting across a list of stores. The default
 * constructor takes the GNOME and KDE stores that report themselves available, and falls back to
 * the registry store when neither does. Get snapshots every store into one JSON object keyed by
 * store name and encodes it through saved_state; the first store supplies the on/off state and the
 * server text. Enable restores each store from such a text, and otherwise enables every store with
 * a rollback if one fails. Disable and LastError act on all stores.
 */
#include "platform/SystemProxy.h"

#include "platform/GnomeProxyStore.h"
#include "platform/KdeProxyStore.h"
#include "platform/RegistryProxyStore.h"
#include "platform/SavedState.h"

#include <QStringList>

TSystemProxy::TSystemProxy() {
    if (TGnomeProxyStore::Available()) FStores.push_back(std::make_unique<TGnomeProxyStore>());
    if (TKdeProxyStore::Available()) FStores.push_back(std::make_unique<TKdeProxyStore>());
    // Both desktop stores may be taken together; the registry store is never mixed with them.
    if (FStores.empty()) FStores.push_back(std::make_unique<TRegistryProxyStore>());
}

TSystemProxy::TSystemProxy(std::vector<std::unique_ptr<TProxyStore>> stores)
    : FStores(std::move(stores)) {}

TSystemProxy::~TSystemProxy() = default;

// The first store speaks for the server text and the state; the saved text holds them all.
bool TSystemProxy::Get(QString& proxyServer, bool& proxyState) const {
    QJsonObject all;
    for (std::size_t i = 0; i < FStores.size(); ++i) {
        const QJsonObject snapshot = FStores[i]->Snapshot();
        if (i == 0) {
            proxyState = FStores[i]->StateOf(snapshot);
            all.insert(QStringLiteral("server"), FStores[i]->ServerOf(snapshot));
        }
        all.insert(FStores[i]->Name(), snapshot);
    }
    // Get always returns true. A store's failure to snapshot only shows in what it returns.
    proxyServer = saved_state::Encode(all);
    return true;
}

bool TSystemProxy::Enable(const QString& proxyServer) {
    const std::optional<QJsonObject> saved = saved_state::Decode(proxyServer);
    if (saved) return RestoreAll(*saved);
    // Every store or none: the caller keeps no backup of a set-up that failed, so a store
    // changed before another one failed would stay pointed at the server.
    std::vector<QJsonObject> before;
    for (const auto& store : FStores)
        before.push_back(store->Snapshot());
    for (std::size_t i = 0; i < FStores.size(); ++i) {
        if (FStores[i]->Enable(proxyServer)) continue;
        // Only the stores before i are put back: store i failed by itself, and the later stores
        // were never touched.
        for (std::size_t j = 0; j < i; ++j)
            FStores[j]->Restore(before[j]);
        return false;
    }
    return true;
}

bool TSystemProxy::RestoreAll(const QJsonObject& saved) {
    bool ok = true;
    for (auto& store : FStores)
        if (saved.contains(store->Name()))
            ok = store->Restore(saved.value(store->Name()).toObject()) && ok;
    return ok;
}

bool TSystemProxy::Disable() {
    bool ok = true;
    for (auto& store : FStores)
        ok = store->Disable() && ok;
    return ok;
}

bool TSystemProxy::IsSavedState(const QString& proxyServer) {
    return saved_state::Decode(proxyServer).has_value();
}

QString TSystemProxy::LastError() const {
    QStringList errors;
    for (const auto& store : FStores)
        if (!store->LastError().isEmpty()) errors << store->LastError();
    return errors.join(QLatin1Char('\n'));
}

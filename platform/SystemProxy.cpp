#include "platform/SystemProxy.h"

#include "platform/GnomeProxyStore.h"
#include "platform/KdeProxyStore.h"
#include "platform/RegistryProxyStore.h"
#include "platform/SavedState.h"

TSystemProxy::TSystemProxy() {
    if (TGnomeProxyStore::Available()) FStores.push_back(std::make_unique<TGnomeProxyStore>());
    if (TKdeProxyStore::Available()) FStores.push_back(std::make_unique<TKdeProxyStore>());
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
    proxyServer = saved_state::Encode(all);
    return true;
}

bool TSystemProxy::Enable(const QString& proxyServer) {
    const std::optional<QJsonObject> saved = saved_state::Decode(proxyServer);
    bool ok = true;
    for (auto& store : FStores) {
        if (!saved)
            ok = store->Enable(proxyServer) && ok;
        else if (saved->contains(store->Name()))
            ok = store->Restore(saved->value(store->Name()).toObject()) && ok;
    }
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

#pragma once

#include "platform/ProxyStore.h"

#include <QString>

// Where the proxy setting lives when the desktop keeps none we know: the registry layer's
// own "Internet Settings" values, so that the hand-over still runs and gives it back.
class TRegistryProxyStore : public TProxyStore {
public:
    explicit TRegistryProxyStore(QString registryFile = QString());

    QString Name() const override { return QStringLiteral("registry"); }
    QJsonObject Snapshot() const override;
    QString ServerOf(const QJsonObject& snapshot) const override;
    bool StateOf(const QJsonObject& snapshot) const override;
    bool Enable(const QString& server) override;
    bool Restore(const QJsonObject& snapshot) override;
    bool Disable() override;

private:
    QString FRegistryFile;
};

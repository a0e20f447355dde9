#pragma once

#include "platform/ProxyStore.h"

// The GSettings schema org.gnome.system.proxy, followed by GNOME and the Chromium family.
class TGnomeProxyStore : public TProxyStore {
public:
    // Whether the schemas are installed; opening a missing schema aborts the process.
    static bool Available();

    QString Name() const override { return QStringLiteral("gnome"); }
    QJsonObject Snapshot() const override;
    QString ServerOf(const QJsonObject& snapshot) const override;
    bool StateOf(const QJsonObject& snapshot) const override;
    bool Enable(const QString& server) override;
    bool Restore(const QJsonObject& snapshot) override;
    bool Disable() override;
};

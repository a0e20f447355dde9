#pragma once

#include "platform/ProxyStore.h"

// KDE Plasma's kioslaverc, group [Proxy Settings]; KIO is told over D-Bus to re-read it.
class TKdeProxyStore : public TProxyStore {
public:
    // fileName empty: $XDG_CONFIG_HOME/kioslaverc.
    explicit TKdeProxyStore(QString fileName = QString());

    // Whether the session is a KDE one (XDG_CURRENT_DESKTOP names KDE).
    static bool Available();

    QString Name() const override { return QStringLiteral("kde"); }
    QJsonObject Snapshot() const override;
    QString ServerOf(const QJsonObject& snapshot) const override;
    bool StateOf(const QJsonObject& snapshot) const override;
    bool Enable(const QString& server) override;
    bool Restore(const QJsonObject& snapshot) override;
    bool Disable() override;

private:
    void Write(const QString& key, const QJsonValue& value);
    void RemoveIfOnlyTheGroup() const;
    static void NotifyKio();

    QString FFileName;
};

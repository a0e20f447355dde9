#pragma once

#include "platform/ProxyStore.h"

#include <QString>
#include <memory>
#include <vector>

// The desktop's proxy setting, in every store the session has: GSettings where its schema is
// installed, kioslaverc on KDE, and the registry layer's values when there is neither.
// Get hands out the whole prior state as a text of our own; Enable given that text writes it
// all back exactly, and given a plain server text points the desktop at that server.
class TSystemProxy {
public:
    TSystemProxy(); // the stores of this session
    explicit TSystemProxy(std::vector<std::unique_ptr<TProxyStore>> stores);
    ~TSystemProxy();

    bool Get(QString& proxyServer, bool& proxyState) const;
    bool Enable(const QString& proxyServer);
    bool Disable();
    // Why the last Enable or Disable failed, one line per store that failed.
    QString LastError() const;

    // Whether a text came from Get and so carries the on/off state itself.
    static bool IsSavedState(const QString& proxyServer);

private:
    bool RestoreAll(const QJsonObject& saved);

    std::vector<std::unique_ptr<TProxyStore>> FStores;
};

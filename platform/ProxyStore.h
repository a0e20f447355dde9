#pragma once

#include "platform/Exception.h"

#include <QJsonObject>
#include <QString>
#include <functional>

// One place where the desktop keeps its proxy setting.
class TProxyStore {
public:
    virtual ~TProxyStore() = default;

    // The store's name in a saved state.
    virtual QString Name() const = 0;

    // Every value that Enable changes, as it is now.
    virtual QJsonObject Snapshot() const = 0;
    // The server text and the on/off state that a snapshot describes.
    virtual QString ServerOf(const QJsonObject& snapshot) const = 0;
    virtual bool StateOf(const QJsonObject& snapshot) const = 0;

    // Points the desktop at server (a "host:port" or per-protocol text), bypassing local names.
    virtual bool Enable(const QString& server) = 0;
    // Writes a snapshot back exactly.
    virtual bool Restore(const QJsonObject& snapshot) = 0;
    // Switches the proxy off, leaving the servers as they are.
    virtual bool Disable() = 0;

    // Why the last Enable, Restore or Disable failed; empty after one that succeeded.
    const QString& LastError() const { return FLastError; }

protected:
    // Runs a write; an error is kept for LastError and reported as false.
    bool Guarded(const std::function<void()>& write) {
        try {
            write();
            FLastError.clear();
            return true;
        } catch (const Exception& e) {
            FLastError = e.Message();
            return false;
        }
    }

private:
    QString FLastError;
};

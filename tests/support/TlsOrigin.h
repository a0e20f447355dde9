#pragma once

#include "support/LoopbackSocket.h"

#include <QByteArray>
#include <memory>

namespace fixture {

// An https origin on 127.0.0.1 with a certificate made at start-up for 127.0.0.1. Every
// request gets `body` (status 200) and the connection is closed. CaFile() names a private
// PEM file holding the certificate, for the client to trust.
class TlsOrigin {
public:
    explicit TlsOrigin(QByteArray body = "tls origin");
    ~TlsOrigin();
    int Start();
    void Stop() { FListener.Stop(); }
    int Port() const { return FListener.Port(); }
    int Accepted() const { return FListener.Accepted(); }
    QByteArray CaFile() const;

private:
    struct TKeys;
    void Serve(Socket& client);

    std::unique_ptr<TKeys> FKeys;
    QByteArray FBody;
    Listener FListener;
};

} // namespace fixture

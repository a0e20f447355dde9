#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <functional>

// One request to the proxy-type script, as the HTTP server received it.
struct TTypeRequest {
    QByteArray Method;
    QByteArray Target; // path and query
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    QByteArray Peer; // the address the request came from
};

struct TTypeReply {
    int Status = 200;
    QByteArray Body;
};

// The proxy-type script. "?showip=" answers the caller's address and the script's clock;
// "?userip=..." (sent through a proxy under test) answers the marker, the proxy's type
// letter from the forwarding headers it added, the botnet answer when asked about a proxy,
// the ping worked out from the caller's clock and "y" when the POST body came through.
class TTypeScript {
public:
    static const QByteArray Marker;
    // Seconds since 1970-01-01 with a fraction.
    using TClock = std::function<double()>;
    // Whether the proxy ("ip:port") is known to belong to a botnet.
    using TBotnetList = std::function<bool(const QByteArray& proxy)>;

    explicit TTypeScript(TClock clock = {});
    void SetBotnetList(TBotnetList list) { FBotnet = std::move(list); }

    TTypeReply Answer(const TTypeRequest& request) const;

    // "t" when a forwarding header carries realAddress, "a" when there are forwarding
    // headers without it, "e" when there are none.
    static QByteArray TypeLetter(const QList<QPair<QByteArray, QByteArray>>& headers,
                                 const QByteArray& realAddress);

private:
    TTypeReply ShowIp(const TTypeRequest& request) const;
    TTypeReply Type(const TTypeRequest& request) const;

    TClock FClock;
    TBotnetList FBotnet;
};

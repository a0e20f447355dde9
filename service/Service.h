#pragma once

#include "service/ProxyListReplies.h"
#include "service/TypeScript.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct TServiceReply {
    int Status = 200;
    QByteArray ContentType = "text/plain; charset=utf-8";
    QByteArray Body;
};

struct TServiceConfig {
    QString ProxyFile;
    // "MAJOR.MINOR.BUILD|message|link"; empty announces the program's own version.
    QByteArray Announce;
    // Scheme, host and port the service is reached at; the links it hands out point there.
    QByteArray BaseUrl;
};

// Every exchange of the proxy-list service, without the HTTP transport: the list, the
// country and port choices, the version notice, the proxy-type script and two small pages.
// Bad input gets a 400 reply, never an exception.
class TService {
public:
    static constexpr qsizetype kMaxBody = 64 * 1024;

    explicit TService(TServiceConfig config, TTypeScript::TClock clock = {});

    // Before serving: where the service is reached, for the links it hands out.
    void SetBaseUrl(const QByteArray& baseUrl);

    TServiceReply Handle(const TTypeRequest& request);
    // Before serving: proxies ("ip:port") the type script calls botnet members.
    void SetBotnetList(TTypeScript::TBotnetList list) { FScript.SetBotnetList(std::move(list)); }
    // Before serving: sees every request before it is answered (on the server's threads).
    void SetObserver(std::function<void(const TTypeRequest&)> observer) {
        FObserver = std::move(observer);
    }
    // "3|1|0|message|link", or empty when the announcement is malformed.
    static QByteArray VersionReply(const QByteArray& announce, const QByteArray& baseUrl);

private:
    TServiceReply Engine(const TTypeRequest& request, const QByteArray& query);
    TServiceReply ProxyList(const TTypeRequest& request);

    TServiceConfig FConfig;
    TProxyListReplies FLists;
    TTypeScript FScript;
    QByteArray FVersion;
    std::function<void(const TTypeRequest&)> FObserver;
};

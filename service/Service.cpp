/*
 * Routes each request of the proxy-list service, already stripped of HTTP transport, to its answer
 * by path, query and method. Handle splits the target at "?", passes the type-script paths to
 * TTypeScript with any method, and sends "/engine/index2.php" to Engine, which picks the list, the
 * country and port choices or the version notice by query key. The list error link and the stored
 * version reply both derive from the base URL, so SetBaseUrl refreshes them together.
 */
#include "service/Service.h"

#include "service/FormData.h"

#include <QByteArrayList>
#include <QUrlQuery>

namespace {

const QByteArray kOwnVersion = "3.1.0";

TServiceReply BadRequest(const QByteArray& why) {
    return {400, "text/plain; charset=utf-8", why + '\n'};
}

// The name argument must already be lower case, because header names are trimmed and lowered
// before comparing. The first match wins.
QByteArray HeaderValue(const TTypeRequest& request, const QByteArray& name) {
    for (const auto& [n, v] : request.Headers)
        if (n.trimmed().toLower() == name) return v.trimmed();
    return {};
}

QByteArray Page(const char* title, const QByteArray& body) {
    return QByteArray("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title +
           "</title></head><body><h1>" + title + "</h1>\n" + body + "</body></html>\n";
}

const QByteArray kFaqBody =
    "<p>Tollvane downloads its proxy list from this service. When a download fails, check that "
    "the service runs and that the program points at it: the environment variable "
    "TOLLVANE_SERVICE_URL, or your own list address in Preferences.</p>\n"
    "<p>A proxy the checker cannot reach is shown as dead; check the list again later.</p>\n";

} // namespace

TService::TService(TServiceConfig config, TTypeScript::TClock clock)
    : FConfig(std::move(config)), FLists(FConfig.ProxyFile, FConfig.BaseUrl + "/faq.php"),
      FScript(std::move(clock)) {
    // Computes FVersion, which the member initialisers leave empty.
    SetBaseUrl(FConfig.BaseUrl);
}

void TService::SetBaseUrl(const QByteArray& baseUrl) {
    FConfig.BaseUrl = baseUrl;
    FLists.SetErrorLink(baseUrl + "/faq.php");
    FVersion = VersionReply(FConfig.Announce, baseUrl);
}

QByteArray TService::VersionReply(const QByteArray& announce, const QByteArray& baseUrl) {
    // Without an announcement, the program's own version is announced, with the base URL plus a
    // trailing slash as its link.
    const QByteArray text = announce.isEmpty() ? kOwnVersion + "|Tollvane " + kOwnVersion +
                                                     " is the newest version.|" + baseUrl + '/'
                                               : announce;
    const QByteArrayList parts = text.split('|');
    const QByteArrayList numbers = parts.value(0).split('.');
    // Exactly three "|" parts and three dotted numbers are required, so the message cannot itself
    // contain "|". For example, "3.1.0|msg|link" becomes "3|1|0|msg|link".
    if (parts.size() != 3 || numbers.size() != 3) return {};
    for (const QByteArray& n : numbers) {
        bool ok = false;
        n.toUInt(&ok);
        if (!ok) return {};
    }
    return numbers.join('|') + '|' + parts[1] + '|' + parts[2];
}

TServiceReply TService::Handle(const TTypeRequest& request) {
    // The observer sees every request before any check, oversized ones included.
    if (FObserver) FObserver(request);
    if (request.Body.size() > kMaxBody) return {413, "text/plain", "request body too large\n"};
    const qsizetype question = request.Target.indexOf('?');
    const QByteArray path = question < 0 ? request.Target : request.Target.left(question);
    const QByteArray query = question < 0 ? QByteArray() : request.Target.mid(question + 1);
    if (path == "/engine/index2.php") return Engine(request, query);
    // The type script is reached with any method, because its POST check needs a POST to arrive.
    if (path == "/engine/type.php" || path == "/type.php") {
        const TTypeReply reply = FScript.Answer(request);
        return {reply.Status, "text/plain; charset=utf-8", reply.Body};
    }
    if (request.Method != "GET" && request.Method != "HEAD") return BadRequest("unknown request");
    if (path == "/faq.php")
        return {200, "text/html; charset=utf-8", Page("Tollvane FAQ", kFaqBody)};
    if (path == "/" || path == "/index.html")
        return {200, "text/html; charset=utf-8",
                Page("Tollvane", "<p>The proxy-list service of Tollvane. <a href=\"/faq.php\">"
                                 "FAQ</a></p>\n")};
    return {404, "text/plain", "not found\n"};
}

TServiceReply TService::Engine(const TTypeRequest& request, const QByteArray& query) {
    const QUrlQuery items(QString::fromUtf8(query));
    if (items.hasQueryItem(QStringLiteral("proxylist"))) {
        // Only the list must be a POST. The other engine queries accept only GET, not HEAD.
        if (request.Method != "POST") return BadRequest("the list is asked for with a POST");
        return ProxyList(request);
    }
    if (request.Method != "GET") return BadRequest("unknown request");
    if (items.hasQueryItem(QStringLiteral("countryportlist")))
        return {200, "text/plain; charset=utf-8", FLists.CountryPortReply()};
    if (items.hasQueryItem(QStringLiteral("version"))) {
        if (FVersion.isEmpty()) return {503, "text/plain", "no version announced\n"};
        return {200, "text/plain; charset=utf-8", FVersion};
    }
    return BadRequest("unknown request");
}

TServiceReply TService::ProxyList(const TTypeRequest& request) {
    const QHash<QByteArray, QByteArray> fields =
        FormDataFields(HeaderValue(request, "content-type"), request.Body);
    // A field missing from the form reads as empty, which the filter takes as no requirement.
    const auto parsed =
        TListRequest::FromFields([&](const QByteArray& name) { return fields.value(name); });
    if (!parsed) return BadRequest("bad filter field");
    return {200, "application/octet-stream", FLists.ListReply(*parsed)};
}

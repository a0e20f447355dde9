/*
 * Answers the two requests of the proxy-type script, choosing by query key. showip returns the
 * peer address and the script clock. userip, sent through the proxy under test, gets a line-based
 * report from Type. TypeLetter classifies the proxy by the forwarding headers present and whether
 * any of them holds the caller's real address as a whole word. Type adds the botnet answer, a ping
 * measured against the injected clock, and whether a POST field came through.
 */
#include "service/TypeScript.h"

#include "service/FormData.h"

#include <QDateTime>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>

namespace {

// Headers by which a proxy tells that it forwarded a request (and maybe for whom).
const char* const kForwardingHeaders[] = {"via",       "x-forwarded-for", "forwarded", "x-real-ip",
                                          "client-ip", "x-client-ip",     "x-proxy-id"};

bool IsForwardingHeader(const QByteArray& name) {
    const QByteArray lower = name.trimmed().toLower();
    return std::any_of(std::begin(kForwardingHeaders), std::end(kForwardingHeaders),
                       [&](const char* h) { return lower == h; });
}

// Whether the address appears in the value as a whole word ("for=1.2.3.4", "1.2.3.4:80",
// "1.2.3.4, 5.6.7.8"), so that 1.2.3.4 does not match 1.2.3.45.
bool CarriesAddress(const QByteArray& value, const QByteArray& address) {
    if (address.isEmpty()) return false;
    const auto boundary = [](char c) {
        return !(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-');
    };
    for (qsizetype at = value.indexOf(address); at >= 0; at = value.indexOf(address, at + 1)) {
        const qsizetype end = at + address.size();
        if ((at == 0 || boundary(value[at - 1])) && (end == value.size() || boundary(value[end])))
            return true;
    }
    return false;
}

QByteArray HeaderValue(const QList<QPair<QByteArray, QByteArray>>& headers,
                       const QByteArray& name) {
    for (const auto& [n, v] : headers)
        if (n.trimmed().toLower() == name) return v.trimmed();
    return {};
}

double SystemClock() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

const QByteArray TTypeScript::Marker = "Qm7rTz2KpLw9VxNa";

// An empty clock falls back to wall-clock seconds with millisecond resolution.
TTypeScript::TTypeScript(TClock clock) : FClock(clock ? std::move(clock) : SystemClock) {}

QByteArray TTypeScript::TypeLetter(const QList<QPair<QByteArray, QByteArray>>& headers,
                                   const QByteArray& realAddress) {
    bool forwarded = false;
    for (const auto& [name, value] : headers) {
        if (!IsForwardingHeader(name)) continue;
        // One header carrying the address settles "t" at once. Otherwise, a single forwarding
        // header with any value makes the result "a".
        if (CarriesAddress(value, realAddress)) return "t";
        forwarded = true;
    }
    return forwarded ? "a" : "e";
}

TTypeReply TTypeScript::Answer(const TTypeRequest& request) const {
    const qsizetype question = request.Target.indexOf('?');
    const QUrlQuery query(
        QString::fromUtf8(question < 0 ? QByteArray() : request.Target.mid(question + 1)));
    if (query.hasQueryItem(QStringLiteral("showip"))) return ShowIp(request);
    if (query.hasQueryItem(QStringLiteral("userip"))) return Type(request);
    return {400, "unknown request\n"};
}

TTypeReply TTypeScript::ShowIp(const TTypeRequest& request) const {
    return {200, request.Peer + '\n' + QByteArray::number(FClock(), 'f', 3) + '\n'};
}

TTypeReply TTypeScript::Type(const TTypeRequest& request) const {
    const qsizetype question = request.Target.indexOf('?');
    const QUrlQuery query(QString::fromUtf8(request.Target.mid(question + 1)));
    const auto item = [&](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded).toUtf8();
    };
    const QByteArray realAddress = item("userip");
    QByteArray botnet;
    // The botnet line stays empty when no proxy is named. It is "b" for a listed proxy and "p"
    // otherwise, including when no list was set.
    if (query.hasQueryItem(QStringLiteral("proxy")))
        botnet = FBotnet && FBotnet(item("proxy")) ? "b" : "p";
    // The caller sends its estimate of our clock when it sent the request.
    bool timeOk = false;
    const double sent = item("time").toDouble(&timeOk);
    // A sent time of 100.0 read at 100.25 gives "0.250". A sent time in the future, or a missing
    // one, gives 0.
    const double ping = timeOk ? std::max(0.0, FClock() - sent) : 0.0;
    const QByteArray field1 = item("field1");
    const QByteArray field2 =
        FormDataField(HeaderValue(request.Headers, "content-type"), request.Body, "field2");
    // field1 travels in the query and field2 in the body, so equal non-empty values show that the
    // proxy passed the POST body through.
    const bool postArrived = request.Method == "POST" && !field1.isEmpty() && field2 == field1;
    return {200, Marker + '\n' + TypeLetter(request.Headers, realAddress) + '\n' + botnet + '\n' +
                     QByteArray::number(ping, 'f', 3) + '\n' + (postArrived ? "y" : "n") + '\n'};
}

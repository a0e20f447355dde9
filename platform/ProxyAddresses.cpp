/*
 * Parse splits the server text on ';'. Each part is either "protocol=host:port", which sets only
 * that protocol, or a bare "host:port", which sets both. Later parts overwrite earlier ones.
 * ToText rebuilds the shortest text that Parse reads back to the same fields.
 */
#include "platform/ProxyAddresses.h"

#include <QStringList>

namespace {

void SplitHostPort(const QString& text, QString& host, int& port) {
    const int colon = text.indexOf(QLatin1Char(':'));
    host = (colon < 0 ? text : text.left(colon)).trimmed();
    // A missing or non-numeric port becomes 0.
    port = colon < 0 ? 0 : text.mid(colon + 1).trimmed().toInt();
}

QString HostPort(const QString& host, int port) {
    // Only an empty host with port 0 gives empty text; an empty host with port 80 gives ":80".
    return host.isEmpty() && port == 0 ? QString()
                                       : host + QLatin1Char(':') + QString::number(port);
}

} // namespace

TProxyAddresses TProxyAddresses::Parse(const QString& server) {
    TProxyAddresses a;
    // "a:1" sets both protocols to a and 1, while "http=a:1;https=b:2" sets each one apart. A
    // protocol other than http or https is ignored.
    for (const QString& part : server.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        const QString protocol = eq < 0 ? QString() : part.left(eq).trimmed().toLower();
        const QString address = eq < 0 ? part : part.mid(eq + 1);
        if (protocol.isEmpty() || protocol == QLatin1String("http"))
            SplitHostPort(address, a.httpHost, a.httpPort);
        if (protocol.isEmpty() || protocol == QLatin1String("https"))
            SplitHostPort(address, a.httpsHost, a.httpsPort);
    }
    return a;
}

QString TProxyAddresses::ToText() const {
    const QString http = HostPort(httpHost, httpPort);
    const QString https = HostPort(httpsHost, httpsPort);
    // When both sides agree, even when both are empty, the single form is returned.
    if (http == https) return http;
    QStringList parts;
    if (!http.isEmpty()) parts << QStringLiteral("http=") + http;
    if (!https.isEmpty()) parts << QStringLiteral("https=") + https;
    return parts.join(QLatin1Char(';'));
}

/*
 * Parses lines of the proxy file into TServiceProxy records and writes a record back as a line of
 * the client's list format. ParseServiceProxy checks all ten "|" fields and fills out only when
 * every check passes. ReadServiceProxies therefore simply drops the lines it rejects.
 */
#include "service/ServiceProxy.h"

#include <QByteArrayList>
#include <QFile>

namespace {

constexpr int kFields = 10;

bool ReadNumber(const QByteArray& text, double& out) {
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && out >= 0;
}

bool ReadFlag(const QByteArray& text, bool& out) {
    const QByteArray t = text.trimmed().toLower();
    if (t != "y" && t != "n") return false;
    out = t == "y";
    return true;
}

bool ValidTypes(const QByteArray& types) {
    for (char c : types)
        if (c != 't' && c != 'a' && c != 'e') return false;
    return true;
}

// The list parser splits at blanks and "|" too, so text fields must not carry them unquoted.
bool PlainField(const QByteArray& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 32 || c == '|' || c == ':' || c == '"') return false;
    return !text.isEmpty();
}

} // namespace

bool ParseServiceProxy(const QByteArray& line, TServiceProxy& out) {
    const QByteArray text = line.trimmed();
    if (text.isEmpty() || text.startsWith('#')) return false;
    const QByteArrayList f = text.split('|');
    if (f.size() != kFields) return false;
    TServiceProxy p;
    const QByteArray hostPort = f[0].trimmed();
    // The last colon splits host from port, and colon > 0 demands a non-empty host. A line without
    // a colon keeps portOk false and fails.
    const qsizetype colon = hostPort.lastIndexOf(':');
    bool portOk = false;
    p.Address = hostPort.left(colon);
    p.Port = colon > 0 ? hostPort.mid(colon + 1).toInt(&portOk) : 0;
    if (!portOk || p.Port <= 0 || p.Port > 65535 || !PlainField(p.Address)) return false;
    p.CountryCode = f[1].trimmed().toUpper();
    p.CountryName = f[2].trimmed();
    p.Types = f[4].trimmed().toLower();
    // Country names may hold blanks but not a quote or a colon, because the list line wraps the
    // name in quotes and the country reply separates code and name with ":".
    if (!PlainField(p.CountryCode) || p.CountryName.contains('"') || p.CountryName.contains(':') ||
        !ValidTypes(p.Types))
        return false;
    if (!ReadNumber(f[3], p.Rating) || p.Rating > 10 || !ReadFlag(f[5], p.Ssl) ||
        !ReadFlag(f[6], p.Post) || !ReadNumber(f[7], p.Speed) || !ReadNumber(f[8], p.Ping) ||
        !ReadNumber(f[9], p.Uptime))
        return false;
    out = p;
    return true;
}

QList<TServiceProxy> ReadServiceProxies(const QString& fileName) {
    QList<TServiceProxy> result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return result;
    while (!file.atEnd()) {
        TServiceProxy proxy;
        if (ParseServiceProxy(file.readLine(), proxy)) result.append(proxy);
    }
    return result;
}

QByteArray ServiceListLine(const TServiceProxy& proxy) {
    // The rating prints with up to six significant digits, so 7.25 gives "7.25" and 10 gives "10".
    return proxy.Address + ':' + QByteArray::number(proxy.Port) + '|' + proxy.CountryCode + "|\"" +
           proxy.CountryName + "\"|" + QByteArray::number(proxy.Rating, 'g', 6);
}

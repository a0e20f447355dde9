/*
 * Produces the proxy file's answers, with list replies cached by the filter's Key. Records reloads
 * the parsed file when its modification time or size changes and clears the cache at that point.
 * It hands out a shared pointer, so a list being filtered outside the lock stays alive across a
 * reload. ListReply looks up the cache under FLock, builds a missed reply without holding the
 * lock, and stores it only if the records did not change meanwhile.
 */
#include "service/ProxyListReplies.h"

#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <zlib.h>

namespace {

// Distinct filters are few in practice; the cap only keeps a hostile caller from growing it.
constexpr qsizetype kMaxCachedReplies = 4096;

QByteArray ErrorLine(const char* message, const QByteArray& link) {
    return QByteArray("error|") + message + '|' + link + "\r\n";
}

} // namespace

// compressBound gives the worst-case output size, and compress2 rewrites size to the bytes
// actually written, to which the buffer is then cut. Any zlib failure yields an empty array.
QByteArray ZlibCompress(const QByteArray& data) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

TProxyListReplies::TProxyListReplies(QString fileName, QByteArray errorLink)
    : FFileName(std::move(fileName)), FErrorLink(std::move(errorLink)) {}

void TProxyListReplies::SetErrorLink(const QByteArray& link) {
    std::lock_guard lock(FLock);
    FErrorLink = link;
    FCache.clear();
}

TProxyListReplies::TRecords TProxyListReplies::Records() {
    // Called with FLock held.
    const QFileInfo info(FFileName);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // A missing file compares as an invalid time and size -1, so it is read once and again only
    // after it appears. A null FRecords forces the first read.
    if (!FRecords || modified != FModified || size != FSize) {
        FRecords = std::make_shared<const QList<TServiceProxy>>(ReadServiceProxies(FFileName));
        FModified = modified;
        FSize = size;
        FCache.clear();
    }
    return FRecords;
}

QByteArray TProxyListReplies::ListReply(const TListRequest& request) {
    const QByteArray key = request.Key();
    TRecords records;
    {
        std::lock_guard lock(FLock);
        records = Records();
        const auto hit = FCache.constFind(key);
        if (hit != FCache.cend()) return *hit;
    }
    const QByteArray reply = BuildListReply(*records, request);
    std::lock_guard lock(FLock);
    // A different pointer means the file was reloaded while this reply was built from the old
    // list, so caching it would serve stale data after the reload.
    if (FRecords == records) {
        // Reaching the cap drops every entry at once instead of evicting one.
        if (FCache.size() >= kMaxCachedReplies) FCache.clear();
        FCache.insert(key, reply);
    }
    return reply;
}

QByteArray TProxyListReplies::BuildListReply(const QList<TServiceProxy>& records,
                                             const TListRequest& request) const {
    if (records.isEmpty())
        return ZlibCompress(ErrorLine("The proxy list is empty at the moment", FErrorLink));
    QByteArray text;
    for (const TServiceProxy& p : records)
        if (request.Matches(p)) text += ServiceListLine(p) + "\r\n";
    if (text.isEmpty())
        return ZlibCompress(ErrorLine("No proxy server matches your filter", FErrorLink));
    return ZlibCompress(text);
}

QByteArray TProxyListReplies::CountryPortReply() {
    TRecords records;
    {
        std::lock_guard lock(FLock);
        records = Records();
    }
    QMap<QByteArray, QByteArray> countries; // by name, so the dialog lists them in order
    QSet<int> portSet;
    for (const TServiceProxy& p : *records) {
        // The code follows a NUL in the key, so countries sharing a name stay apart and sort by
        // name, then code. For example, "Germany\0DE" becomes the line "DE:Germany".
        countries.insert(p.CountryName + '\0' + p.CountryCode, p.CountryCode);
        portSet.insert(p.Port);
    }
    QByteArray text;
    for (auto it = countries.cbegin(); it != countries.cend(); ++it)
        text += it.value() + ':' + it.key().left(it.key().indexOf('\0')) + "\r\n";
    text += "\r\n";
    QList<int> ports(portSet.cbegin(), portSet.cend());
    std::sort(ports.begin(), ports.end());
    // Each distinct port appears once in ascending order, as in "8080:8080".
    for (int port : ports)
        text += QByteArray::number(port) + ':' + QByteArray::number(port) + "\r\n";
    return text;
}

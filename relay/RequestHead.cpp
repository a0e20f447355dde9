/*
 * Reads and rewrites a browser's request head byte by byte. ParseRequestHead first requires
 * StartsWithRequestLine, then lowers the head up to its first blank line. It takes the host from a
 * CONNECT target or from the Host header, with 443 or 80 as the default port. AddProxyCredentials
 * and StripAbsoluteUrl edit the first head in place and leave the bytes after it unchanged.
 */
#include "relay/RequestHead.h"

#include "platform/Format.h"

#include <cstring>

namespace {

constexpr QByteArrayView kBlankLine("\r\n\r\n");
constexpr QByteArrayView kLineEnd("\r\n");

// Characters of a method token.
bool IsTokenChar(char c) {
    // The c != 0 test is needed because strchr also finds the terminating null, which would make a
    // zero byte count as a token character.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Blanks and control characters, as a text trim treats them.
QByteArray TrimControls(const QByteArray& text) {
    // The quint8 casts stop bytes of 0x80 and above, which are negative as char, from counting as
    // controls; every byte up to the space, tab and CR included, is cut.
    qsizetype start = 0, end = text.size();
    while (start < end && quint8(text[start]) <= ' ')
        ++start;
    while (end > start && quint8(text[end - 1]) <= ' ')
        --end;
    return text.mid(start, end - start);
}

} // namespace

QByteArray AsciiLower(QByteArray text) {
    char* p = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z') p[i] = char(p[i] + ('a' - 'A'));
    return text;
}

// For "GET /x HTTP/1.1\r\n" the first space is at 3 and the second at 6, and " HTTP/1.1" follows
// it. A leading blank, an empty target, a target holding a blank, or a first line that has no CRLF
// yet all give false.
bool StartsWithRequestLine(QByteArrayView chunk) {
    const qsizetype lineEnd = chunk.indexOf(kLineEnd);
    if (lineEnd < 0) return false;
    const QByteArrayView line = chunk.first(lineEnd);
    const qsizetype space = line.indexOf(' ');
    if (space <= 0) return false;
    for (char c : line.first(space))
        if (!IsTokenChar(c)) return false;
    const qsizetype next = line.indexOf(' ', space + 1);
    return next > space + 1 && line.sliced(next).startsWith(" HTTP/1.");
}

bool ParseRequestHead(const QByteArray& chunk, TRequestHead& head) {
    head = {};
    if (!StartsWithRequestLine(chunk)) return false;
    const qsizetype marker = chunk.indexOf(kBlankLine);
    if (marker < 0) return false;
    // Keeping the last header's CRLF means every header line, the last one too, ends in CRLF, so
    // the end of the Host line is found below.
    const QByteArray text = AsciiLower(chunk.left(marker + kLineEnd.size()));
    const qsizetype space = text.indexOf(' ');
    if (space >= 0) head.Method = text.left(space);
    if (head.Method == "connect") {
        const qsizetype next = text.indexOf(' ', space + 1);
        if (next < 0) return false;
        head.Host = text.mid(space + 1, next - space - 1);
        head.Port = 443;
    } else {
        // The Host header: a line of its own, never a "host:" inside the request line.
        constexpr QByteArrayView kHostLine("\r\nhost:");
        const qsizetype at = text.indexOf(kHostLine);
        if (at < 0) return false;
        const qsizetype from = at + kHostLine.size();
        head.Host = TrimControls(text.mid(from, text.indexOf(kLineEnd, from) - from));
        head.Port = 80;
    }
    // Splits at the first colon: the Host "example.com:8080" gives host "example.com" and port
    // 8080, which replaces the default.
    const qsizetype colon = head.Host.indexOf(':');
    if (colon >= 0) {
        head.Port = fmt::ToInt(QString::fromLatin1(head.Host.mid(colon + 1)));
        head.Host.truncate(colon);
    }
    return true;
}

// A host from ParseRequestHead is already lower case, while this match is case-sensitive, so only
// lines in lower case can match such a host.
bool IsGatewayHost(const QByteArray& host, const QStringList& gatewayHosts) {
    if (gatewayHosts.isEmpty()) return false;
    const QString text = QString::fromLatin1(host);
    for (const QString& line : gatewayHosts)
        if (text.contains(line, Qt::CaseSensitive)) return true;
    return false;
}

// Inserting just before the blank line puts the new header after the last one: "Host: a\r\n\r\n"
// becomes "Host: a\r\nProxy-Authorization: Basic X\r\n\r\n". Without a complete head the chunk is
// left unchanged.
void AddProxyCredentials(QByteArray& chunk, const QByteArray& base64Credentials) {
    const qsizetype marker = chunk.indexOf(kBlankLine);
    if (marker < 0) return;
    chunk.insert(marker, "\r\nProxy-Authorization: Basic " + base64Credentials);
}

void StripAbsoluteUrl(QByteArray& chunk) {
    const qsizetype lineEnd = chunk.indexOf(kLineEnd);
    if (lineEnd < 0) return;
    const QByteArrayView line = QByteArrayView(chunk).first(lineEnd);
    const qsizetype targetStart = line.indexOf(' ') + 1;
    if (targetStart <= 0) return;
    qsizetype targetEnd = line.indexOf(' ', targetStart);
    if (targetEnd < 0) targetEnd = lineEnd;
    const QByteArrayView target = line.sliced(targetStart, targetEnd - targetStart);
    constexpr QByteArrayView kScheme("http://");
    if (!target.startsWith(kScheme)) return;
    qsizetype pathStart = kScheme.size();
    while (pathStart < target.size() && !std::strchr("/?#", target[pathStart]))
        ++pathStart;
    const QByteArray prefix = target.first(pathStart).toByteArray();
    const bool hasPath = pathStart < target.size() && target[pathStart] == '/';
    // Only the head is rewritten: a body may carry the same text and must arrive intact.
    qsizetype headEnd = chunk.indexOf(kBlankLine);
    if (headEnd < 0) headEnd = chunk.size();
    QByteArray head = chunk.left(headEnd);
    head.replace(targetStart, prefix.size(), hasPath ? QByteArray() : QByteArray("/"));
    const qsizetype rest = head.indexOf(kLineEnd);
    // The request line is already rewritten, so the prefix is removed only from the text that
    // follows its CRLF.
    head = head.left(rest) + head.mid(rest).replace(prefix, QByteArrayView());
    chunk.replace(0, headEnd, head);
}

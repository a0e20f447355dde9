// libFuzzer target for the request-head parse and the head rewrites of the relay.
// Any input may fail to parse; none may crash, and rewrites must keep the body intact.
#include "platform/Exception.h"
#include "relay/RequestHead.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

// Everything from the first blank line on, which no rewrite may touch.
QByteArray Tail(const QByteArray& chunk) {
    const qsizetype marker = chunk.indexOf("\r\n\r\n");
    return marker < 0 ? QByteArray() : chunk.mid(marker);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray chunk(reinterpret_cast<const char*>(data), qsizetype(size));
    TRequestHead head;
    bool parsed = false;
    try {
        parsed = ParseRequestHead(chunk, head);
    } catch (const EConvertError&) {
        return 0;
    }
    if (!parsed) return 0;
    Require(head.Host == AsciiLower(head.Host) && !head.Host.contains(':'));
    IsGatewayHost(head.Host, {QStringLiteral(".")});

    QByteArray withCredentials = chunk;
    AddProxyCredentials(withCredentials, "dTpw");
    Require(withCredentials.endsWith(Tail(chunk)));
    Require(withCredentials.size() == chunk.size() + 33);

    QByteArray stripped = chunk;
    StripAbsoluteUrl(stripped);
    Require(stripped.endsWith(Tail(chunk)));
    Require(stripped.size() <= chunk.size());
    return 0;
}

// libFuzzer target for what a worker reads back from the type script (or from whatever
// answers in its place): any text parses or raises the program's error, never crashes, and
// a verdict always has a finite ping.
#include "checker/TypeReply.h"
#include "platform/Exception.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = SplitLines(text);
    for (const QString& line : lines)
        Require(!line.contains(u'\r') && !line.contains(u'\n'));
    try {
        const TTypeVerdict verdict = ParseTypeReply(text);
        Require(!verdict.Marker || lines.size() >= 5);
        Require(std::isfinite(double(verdict.Ping)));
    } catch (const Exception&) {
    }
    try {
        const TShowIpReply reply = ParseShowIpReply(text);
        Require(lines.size() >= 2 && reply.Address == lines[0]);
        Require(std::isfinite(double(reply.Time)));
    } catch (const Exception&) {
    }
    return 0;
}

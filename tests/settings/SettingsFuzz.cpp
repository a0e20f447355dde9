// libFuzzer target for the settings file: any bytes, compressed or not, may be refused with
// an error but must never crash, and whatever got loaded must save and load back stably.
#include "platform/Exception.h"
#include "settings/ProgramConfig.h"

#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void LoadAndCheck(QByteArrayView stream) {
    TProgramConfig config(9);
    try {
        config.LoadFromStream(stream);
    } catch (const Exception&) {
        // Refused; what was applied before the error still has to save cleanly.
    }
    // One round settles what saving normalises (dropped zero speeds, cleared untested
    // records); after that a save must read back to the same bytes.
    TProgramConfig once(9);
    once.LoadFromStream(config.SaveToStream());
    const QByteArray settled = once.SaveToStream();
    TProgramConfig twice(9);
    twice.LoadFromStream(settled);
    Require(twice.SaveToStream() == settled);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    LoadAndCheck(bytes);
    try {
        LoadAndCheck(stream::Inflate(bytes, 1 << 20));
    } catch (const Exception&) {
    }
    return 0;
}

// libFuzzer target for the proxy list parsers: any text may yield no proxies or a service
// warning, never a crash, a record without an address, or a duplicate.
#include "model/ProxyList.h"
#include "model/Warning.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QSet>
#include <cstddef>
#include <cstdint>

namespace {

void Require(bool condition) {
    if (!condition) __builtin_trap();
}

void RequireDistinctAddresses(const TProxyCollection& list) {
    QSet<QString> seen;
    for (int i = 0; i < list.Count(); ++i) {
        const QString key = list.Items(i)->AsString();
        Require(!list.Items(i)->IP().isEmpty());
        Require(!seen.contains(key));
        seen.insert(key);
    }
}

TProxyCollection& List() {
    // One list for the whole run: its country tables load once.
    static TProxyCollection* list = [] {
        SetWarningHandler([](const QString&, const QString&) {});
        auto* l = new TProxyCollection;
        l->SetNoDuplicates(true);
        return l;
    }();
    return *list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TProxyCollection& list = List();

    QBuffer plain(&bytes);
    plain.open(QIODevice::ReadOnly);
    list.ParseStream(plain, nullptr);
    RequireDistinctAddresses(list);

    QBuffer service(&bytes);
    service.open(QIODevice::ReadOnly);
    try {
        list.ParseStreamVIP(service, nullptr);
    } catch (const Exception&) {
    }
    RequireDistinctAddresses(list);
    return 0;
}

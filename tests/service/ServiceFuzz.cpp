// Any request, as the HTTP layer hands it over, must get an answer and never a crash.
#include "service/Service.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

// A small proxy file in a private folder, so filters have something to select.
QString ProxyFile() {
    static QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("p.txt"));
    QFile file(name);
    if (file.open(QIODevice::WriteOnly))
        file.write("10.0.0.1:8080|US|United States|8|e|y|y|120|1.5|98\n"
                   "10.0.0.2:3128|DE|Germany|6|a|n|y|40|3|90\n");
    return name;
}

TService& Instance() {
    static TService service(TServiceConfig{ProxyFile(), {}, "http://h"}, [] { return 1000.0; });
    return service;
}

// The input is split at NUL bytes into method, target, content type, header and body.
TTypeRequest FromBytes(const QByteArray& data) {
    const QByteArrayList parts = data.split('\0');
    TTypeRequest r;
    r.Method = parts.value(0);
    r.Target = parts.value(1);
    r.Headers.append({"Content-Type", parts.value(2)});
    r.Headers.append({parts.value(3).left(parts.value(3).indexOf(':')),
                      parts.value(3).mid(parts.value(3).indexOf(':') + 1)});
    r.Body = parts.mid(4).join('\0');
    r.Peer = "127.0.0.1";
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TServiceReply reply = Instance().Handle(FromBytes(bytes));
    if (reply.Status < 200 || reply.Status > 599) __builtin_trap();
    return 0;
}

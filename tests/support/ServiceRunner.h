#pragma once

#include "service/HttpServer.h"
#include "support/FileBytes.h"

#include <QTemporaryDir>

#include <memory>

namespace fixture {

// tvn-service's whole request handling, served in-process on 127.0.0.1 (port 0) from a
// proxy file in a temporary folder.
class ServiceRunner {
public:
    explicit ServiceRunner(const QByteArray& proxyFile, QByteArray announce = {}) {
        WriteProxies(proxyFile);
        FService = std::make_unique<TService>(TServiceConfig{ProxyFile(), std::move(announce), {}});
        FServer = std::make_unique<THttpServer>(*FService);
    }
    ~ServiceRunner() { FServer->Stop(); }

    // Call before Start.
    TService& Service() { return *FService; }
    // The base address, empty when nothing could be bound.
    QString Start() {
        const int port = FServer->Bind("127.0.0.1", 0);
        if (port <= 0) return {};
        FUrl = "http://127.0.0.1:" + QByteArray::number(port);
        FService->SetBaseUrl(FUrl);
        FServer->Start();
        return QString::fromUtf8(FUrl);
    }
    QString Url() const { return QString::fromUtf8(FUrl); }
    QString ProxyFile() const { return FDir.filePath(QStringLiteral("proxies.txt")); }
    bool WriteProxies(const QByteArray& text) const { return WriteFileBytes(ProxyFile(), text); }

private:
    QTemporaryDir FDir;
    QByteArray FUrl;
    std::unique_ptr<TService> FService;
    std::unique_ptr<THttpServer> FServer;
};

} // namespace fixture

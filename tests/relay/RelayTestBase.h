#pragma once

#include "relay/ProxyServer.h"
#include "relay/RequestHead.h"
#include "support/OriginServer.h"
#include "support/UpstreamProxy.h"

#include <QStringList>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

// A relay on 127.0.0.1 (port 0) with an origin and two upstream proxies beside it.
class RelayTest : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 5000;

    // Declared first: connection threads may still report while the relay stops.
    std::mutex debugLock;
    QStringList debug;
    fixture::OriginServer origin;
    fixture::UpstreamProxy gateway;
    fixture::UpstreamProxy local;
    TProxyServer relay;

    void SetUp() override {
        ASSERT_NE(origin.Start(), 0);
        relay.AddBinding("127.0.0.1", 0);
        relay.SetOnDebugData([this](const QString& data) {
            std::lock_guard lock(debugLock);
            debug.append(data);
        });
    }

    void TearDown() override { relay.SetActive(false); }

    void StartRelay() {
        relay.SetActive(true);
        ASSERT_NE(relay.BoundPort(), 0);
    }

    void UseGateway(const QString& userPass = {}) {
        ASSERT_NE(gateway.Start(), 0);
        relay.GatewayHosts() = QStringList{"."};
        relay.SetGatewayProxy(QStringLiteral("127.0.0.1:%1").arg(gateway.Port()));
        relay.SetGatewayProxyUserPass(userPass);
    }

    void UseLocal(const QString& userPass = {}) {
        ASSERT_NE(local.Start(), 0);
        relay.SetLocalProxy(QStringLiteral("127.0.0.1:%1").arg(local.Port()));
        relay.SetLocalProxyUserPass(userPass);
    }

    fixture::Socket Browser() { return fixture::Socket::Connect(relay.BoundPort()); }

    static QByteArray Get(const QByteArray& authority, const QByteArray& path = "/index.html") {
        return "GET http://" + authority + path + " HTTP/1.1\r\nHost: " + authority +
               "\r\nAccept: */*\r\n\r\n";
    }

    QByteArray OriginAuthority() const { return "127.0.0.1:" + QByteArray::number(origin.Port()); }
    // 127.0.0.1 written as one number: a host name without a dot that needs no resolver.
    QByteArray DotlessOriginAuthority() const {
        return "2130706433:" + QByteArray::number(origin.Port());
    }

    // Sends the request and reads one whole response (head and Content-Length body).
    static QByteArray Exchange(fixture::Socket& browser, const QByteArray& request) {
        EXPECT_TRUE(browser.Send(request));
        return ReadResponse(browser);
    }

    static QByteArray ReadResponse(fixture::Socket& browser) {
        return fixture::ReadResponse(browser, kWaitMs);
    }

    // True when the relay closed the connection; `received` gets what came before.
    static bool ClosedWithout(fixture::Socket& browser, QByteArray* received = nullptr,
                              int waitMs = kWaitMs) {
        bool closed = false;
        const QByteArray data = browser.ReadToClose(waitMs, &closed);
        if (received) *received = data;
        return closed && (received || data.isEmpty());
    }

    // For texts emitted after the bytes the test already saw.
    bool DebugArrives(const QString& text) {
        for (int i = 0; i < 200; ++i) {
            if (Debug().contains(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    QStringList Debug() {
        std::lock_guard lock(debugLock);
        return debug;
    }
};

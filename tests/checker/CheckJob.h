#pragma once

#include "checker/ProxyTest.h"
#include "model/ProxyList.h"
#include "support/FakeProxy.h"
#include "support/OriginServer.h"
#include "support/TlsOrigin.h"
#include "support/TypeScriptServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

// One check job against loopback stand-ins: an origin with the alive-test pages
// ("/site/K" containing "alive-K") and "/bytes/N", an https origin, the type script, and
// fake proxies. Every event is recorded.
class CheckJob : public ::testing::Test {
protected:
    // Size of the speed download: the speed URL is "/bytes/4194304", which the origin answers with
    // that many 'x' bytes.
    static constexpr int kSpeedBytes = 4 * 1024 * 1024;
    static constexpr int kWaitMs = 60000;

    // One report: fromEngine is true when the engine itself sent it, otherwise sender is the
    // reporting object; proxy is null in reports that carry no record.
    struct Event {
        bool fromEngine;
        QObject* sender;
        TProxtData* proxy;
        TChackAction action;
    };

    fixture::OriginServer origin;
    fixture::TlsOrigin tls{"secure page with tls-word"};
    fixture::TypeScriptServer script;
    // A deque, so the references AddProxy returns stay valid while later proxies are added.
    std::deque<fixture::FakeProxy> proxies;
    TProxyCollection records;
    std::vector<Event> events;
    int jobEnds = 0;
    // Held by pointer so a test can destroy the engine in the middle of a job.
    std::unique_ptr<TKSProxyTest> engine = std::make_unique<TKSProxyTest>();

    void SetUp() override {
        origin.SetReply([](const QByteArray& head, const QByteArray&) {
            // The path is the second word of the request line; "/site/0" is answered with
            // "<p>site-0</p>", which holds the keyword AddSites gives page 0.
            const QByteArray path = head.split(' ').value(1);
            if (path.startsWith("/bytes/"))
                return fixture::OriginServer::Response(QByteArray(path.mid(7).toInt(), 'x'));
            return fixture::OriginServer::Response("<p>" + path.mid(1).replace('/', '-') + "</p>");
        });
        ASSERT_NE(origin.Start(), 0);
        ASSERT_NE(tls.Start(), 0);
        qputenv("TOLLVANE_CA_FILE", tls.CaFile());
        StartScript();
        engine->SetOnProxyTest([this](QObject* sender, TProxtData* proxy, TChackAction action) {
            events.push_back({sender == engine.get(), sender, proxy, action});
        });
        engine->SetOnJobEnd([this](QObject*) { ++jobEnds; });
    }

    // Kept apart from SetUp so a test can stop the script, change its reply and start it again.
    void StartScript() { ASSERT_NE(script.Start(), 0); }

    // The usual site lists: `pages` alive-test pages, one https page, one speed URL.
    void AddSites(int pages = 1) {
        for (int k = 0; k < pages; ++k)
            engine->AddHttpSiteUrl(OriginUrl("/site/" + QByteArray::number(k)),
                                   QStringLiteral("site-%1").arg(k));
        engine->AddHttpsSiteUrl(QStringLiteral("https://127.0.0.1:%1/").arg(tls.Port()),
                                "tls-word");
        engine->AddSpeedSiteUrl(OriginUrl("/bytes/" + QByteArray::number(kSpeedBytes)));
        engine->AddTypeSiteUrl(script.Url());
    }

    QString OriginUrl(const QByteArray& path) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(origin.Port()) + QString::fromLatin1(path);
    }

    fixture::FakeProxy& AddProxy(fixture::FakeKind kind, int delayMs = 300) {
        fixture::FakeProxy& proxy = proxies.emplace_back(kind, delayMs);
        // EXPECT, not ASSERT, since an ASSERT cannot be used in a function that returns a
        // reference.
        EXPECT_NE(proxy.Start(), 0);
        return proxy;
    }

    // A record for the proxy, queued in the engine.
    TProxtData* Queue(const fixture::FakeProxy& proxy) {
        TProxtData* record = records.Add();
        record->SetIP("127.0.0.1");
        record->SetPort(proxy.Port());
        engine->AddProxyServer(record);
        return record;
    }

    // Runs the event loop until `done` holds or the wait runs out; false then.
    template <class Done> bool Until(Done done, int ms = kWaitMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            // A fresh loop for each slice, quit after 5 ms, so done is checked again about every 5
            // ms.
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return true;
    }

    bool WaitForJobEnd(int ms = kWaitMs) {
        const int before = jobEnds;
        return Until([&] { return jobEnds > before; }, ms);
    }

    void Run(TTests tests, int threads = 4, int timeout = 5000, int speedTimeout = 5000) {
        // The worker count goes in as uint8_t, so it must stay within 0 to 255.
        engine->CheckProxyServer(tests, timeout, speedTimeout, std::uint8_t(threads));
        ASSERT_TRUE(WaitForJobEnd());
        // Killed workers end on their own a moment later.
        ASSERT_TRUE(Until([&] { return engine->LiveWorkers() == 0; }));
    }

    // withProxy separates per-proxy reports from those with a null proxy, such as each worker's
    // closing "done".
    int Count(TChackAction action, bool withProxy) const {
        int n = 0;
        for (const Event& e : events)
            n += e.action == action && (e.proxy != nullptr) == withProxy;
        return n;
    }

    static int ThreadCount() {
        // Linux lists one directory per thread of the process under /proc/self/task.
        return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }
};

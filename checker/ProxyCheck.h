#pragma once

#include "checker/ProxyTest.h"
#include "model/ProxyList.h"
#include "platform/HttpAbort.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class THttpClient;

// A test page and the keyword its body must contain.
struct TTestSite {
    QString Src;
    QString Name;
};

// A worker of the check engine: learns the caller's public address and the type script's
// clock, then takes proxies from the engine one at a time and tests each through itself.
// It tests a copy of the record it was handed; the engine copies the results back on its own
// thread when the worker reports, so a worker ended by force never touches a record again.
class TProxyCheck : public QObject {
public:
    using TTerminateEvent = std::function<void(TProxyCheck* worker)>;

    // Created suspended; Start runs it.
    TProxyCheck(TKSProxyTest* owner, int job);
    ~TProxyCheck() override;

    void Start();
    int TimeOut() const { return FTimeOut; }
    void SetTimeOut(int ms) { FTimeOut = ms; }
    int TimeOutSpeed() const { return FTimeOutSpeed; }
    void SetTimeOutSpeed(int ms) { FTimeOutSpeed = ms; }
    TTests Tests() const { return FTests; }
    void SetTests(TTests tests) { FTests = tests; }
    void SetOnTerminate(TTerminateEvent handler) { FOnTerminate = std::move(handler); }
    const TTerminateEvent& OnTerminate() const { return FOnTerminate; }
    int Job() const { return FJob; }

    // Any thread: the worker stops before its next test.
    void Terminate() { FTerminated.store(true, std::memory_order_release); }
    bool Terminated() const { return FTerminated.load(std::memory_order_acquire); }
    // Owner's thread: ends the running transfer at once; the worker never reports again.
    void Kill();
    bool Killed() const { return FKilled.load(std::memory_order_acquire); }
    // Owner's thread, after the end has been reported.
    void Join();

    // Set by the engine's steps on its thread while the worker waits.
    TProxtData* CurrentProxy() const { return FCurrentProxy; }
    void Hand(TProxtData* proxy);
    // Writes the results gathered so far into the handed record.
    void Commit();
    void SetHttpURL(const TTestSite& site) { FHttpURL = site; }
    void SetHttpsURL(const TTestSite& site) { FHttpsURL = site; }
    void SetSpeedURL(const QString& url) { FSpeedURL = url; }
    void SetTypeURL(const QString& url) { FTypeURL = url; }
    const QString& TypeURL() const { return FTypeURL; }
    TChackAction WorkSt() const { return FWorkSt; }

private:
    void Execute();
    // Runs an engine step on the owner's thread and waits for it.
    void OnOwner(void (TKSProxyTest::*step)(TProxyCheck*));
    void Report() { OnOwner(&TKSProxyTest::ReportState); }
    bool Preliminary();
    void TestNextProxy();
    void RunTests(THttpClient& client);
    void CheckTerminated() const;
    bool AliveTest(THttpClient& client);
    void TypeTest(THttpClient& client);
    QString TypeRequestUrl(const QString& guid) const;
    void HttpsTest(THttpClient& client);
    void SpeedTest(THttpClient& client);

    TKSProxyTest* FOwner;
    int FTimeOut = 0;
    TTests FTests;
    TProxtData* FCurrentProxy = nullptr;
    TProxtData FWork; // the copy under test
    std::optional<TTestSite> FHttpURL;
    std::optional<TTestSite> FHttpsURL;
    QString FSpeedURL;
    QString FTypeURL;
    int FTimeOutSpeed = 0;
    TChackAction FWorkSt = caPending;

    QString FUserIP;
    long double FClockOffset = 0;
    int FJob;
    TTerminateEvent FOnTerminate;
    THttpAbort FAbort;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FKilled{false};
    std::thread FThread;
};

// Bytes per second of a download that took from t0 to t1 (ms); -2 when no time passed.
long double TransferSpeed(qint64 bytes, qint64 t0Ms, qint64 t1Ms);

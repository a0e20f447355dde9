#pragma once

#include "model/RecentItems.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>

class TProxtData;
class TProxyCheck;

enum TTestType : std::uint8_t {
    ttDeadOrAlive = 0,
    ttTest1 = 1,
    ttTest1NoBootnet = 2,
    ttHttps = 3,
    ttSpeed = 4
};

// A set of tests, one bit per test in the order of TTestType.
class TTests {
public:
    constexpr TTests() = default;
    constexpr TTests(std::initializer_list<TTestType> tests) {
        for (TTestType t : tests)
            FBits |= std::uint8_t(1u << t);
    }
    static constexpr TTests FromBits(std::uint8_t bits) {
        TTests t;
        t.FBits = bits;
        return t;
    }
    constexpr bool Contains(TTestType t) const { return FBits & (1u << t); }
    constexpr std::uint8_t Bits() const { return FBits; }

private:
    std::uint8_t FBits = 0;
};

enum TChackAction : std::uint8_t { caPending = 0, caChacking = 1, caDone = 2, caError = 3 };

// Sender is the engine or the worker that reports; Proxy may be none.
using TProxyTestEvent =
    std::function<void(QObject* Sender, TProxtData* Proxy, TChackAction Action)>;
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The check engine: runs one job at a time over a queue of proxy records with a pool of
// worker threads, hands out proxies and rotating test sites, and reports each proxy's
// progress and the job's end. Everything here runs on the thread that owns it (the UI
// thread); workers reach it through blocking queued calls, so nothing needs a lock.
class TKSProxyTest : public QObject {
public:
    explicit TKSProxyTest(QObject* AOwner = nullptr);
    // Ends the workers still running at once and waits for their threads.
    ~TKSProxyTest() override;

    void ClearProxyList() { FProxy.clear(); }
    void AddProxyServer(TProxtData* Proxy) { FProxy.append(Proxy); }
    void AddHttpSiteUrl(const QString& URL, const QString& inName);
    void AddHttpsSiteUrl(const QString& URL, const QString& inName);
    void AddSpeedSiteUrl(const QString& URL) { FSpeedList.append(URL); }
    void AddTypeSiteUrl(const QString& URL) { FTypeList.append(URL); }

    // Starts a job and returns at once; EJobAlreadyActive while one runs.
    void CheckProxyServer(TTests TestType, int Timeout, int Timeoutspeed, std::uint8_t Threads);
    // Asks the workers to stop after their current test; with FoceKill the workers still
    // running after KillTimer ms are ended by force.
    void StopTest(bool FoceKill, int KillTimer);
    bool IsThreadsActive() const { return !FThreads.empty(); }

    const TProxyTestEvent& OnProxyTest() const { return FOnProxyTest; }
    void SetOnProxyTest(TProxyTestEvent handler) { FOnProxyTest = std::move(handler); }
    const TNotifyEvent& OnJobEnd() const { return FOnJobEnd; }
    void SetOnJobEnd(TNotifyEvent handler) { FOnJobEnd = std::move(handler); }

    // The site lists in their current (last shuffled) order.
    const TResentItems& HttpList() const { return FHttpList; }
    const TResentItems& HttpsList() const { return FHttpsList; }
    const QStringList& SpeedList() const { return FSpeedList; }
    const QStringList& TypeList() const { return FTypeList; }
    // Worker threads not yet ended, those ended by force included.
    int LiveWorkers() const { return int(FLive.size()); }

    // The steps a worker has run here, on the owner's thread, while it waits.
    void TakeNextProxy(TProxyCheck* worker);
    void PickTypeUrl(TProxyCheck* worker);
    void ReportState(TProxyCheck* worker);
    void DoThreadTerminate(TProxyCheck* worker);
    // A worker's thread has ended: unregister it (unless it was ended by force) and free it.
    void WorkerEnded(TProxyCheck* worker);

private:
    void DoKillTimer();
    void ReportJobEnd();
    void StartWorkers(TTests tests, int timeout, int timeoutSpeed, int count);

    TNotifyEvent FOnJobEnd;
    TProxyTestEvent FOnProxyTest;
    bool FJobEndSend = false;
    QList<TProxtData*> FProxy;
    TResentItems FHttpList;
    TResentItems FHttpsList;
    QStringList FSpeedList;
    QStringList FTypeList;
    QList<TProxyCheck*> FThreads;
    QTimer FKillTimer;
    int FProcessedJobCount = 0;
    // Jobs are numbered so an armed kill timer only reaches the job it was armed for.
    int FJob = 0;
    int FKillJob = -1;
    std::set<TProxyCheck*> FLive;
};

#include "checker/ProxyTest.h"

#include "checker/ProxyCheck.h"
#include "model/MyExceptions.h"
#include "model/Shuffle.h"

#include <QCoreApplication>

namespace {

void AddPair(TResentItems& list, const QString& url, const QString& name) {
    TResentItem* item = list.Add();
    item->SetSrc(url);
    item->SetName(name);
}

TTestSite SiteAt(const TResentItems& list, int k) {
    const TResentItem* item = list.Items(k % list.Count());
    return {item->Src(), item->Name()};
}

} // namespace

TKSProxyTest::TKSProxyTest(QObject* AOwner) : QObject(AOwner) {
    FKillTimer.setSingleShot(false);
    connect(&FKillTimer, &QTimer::timeout, this, [this] { DoKillTimer(); });
}

TKSProxyTest::~TKSProxyTest() {
    // The owner may be half gone: no more events. Workers still blocked in a step are served
    // (as no-ops, being killed) by the loop below.
    FOnProxyTest = nullptr;
    FOnJobEnd = nullptr;
    FThreads.clear();
    for (TProxyCheck* worker : FLive)
        worker->Kill();
    while (!FLive.empty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TKSProxyTest::AddHttpSiteUrl(const QString& URL, const QString& inName) {
    AddPair(FHttpList, URL, inName);
}

void TKSProxyTest::AddHttpsSiteUrl(const QString& URL, const QString& inName) {
    AddPair(FHttpsList, URL, inName);
}

void TKSProxyTest::CheckProxyServer(TTests TestType, int Timeout, int Timeoutspeed,
                                    std::uint8_t Threads) {
    if (IsThreadsActive()) throw EJobAlreadyActive();
    FProcessedJobCount = 0;
    ++FJob;
    ShuffleCollection(FHttpList);
    ShuffleCollection(FHttpsList);
    ShuffleStringList(FSpeedList);
    ShuffleStringList(FTypeList);
    if (FOnProxyTest)
        for (TProxtData* proxy : FProxy)
            FOnProxyTest(this, proxy, caPending);
    FJobEndSend = false;
    StartWorkers(TestType, Timeout, Timeoutspeed, Threads);
}

void TKSProxyTest::StartWorkers(TTests tests, int timeout, int timeoutSpeed, int count) {
    for (int i = 0; i < count; ++i) {
        auto* worker = new TProxyCheck(this, FJob);
        worker->SetOnTerminate([this](TProxyCheck* w) { DoThreadTerminate(w); });
        worker->SetTimeOut(timeout);
        worker->SetTimeOutSpeed(timeoutSpeed);
        worker->SetTests(tests);
        FThreads.append(worker);
        FLive.insert(worker);
        worker->Start();
    }
}

void TKSProxyTest::StopTest(bool FoceKill, int KillTimer) {
    for (qsizetype i = FThreads.size() - 1; i >= 0; --i)
        FThreads[i]->Terminate();
    if (FoceKill) {
        FKillJob = FJob;
        FKillTimer.start(KillTimer);
    }
}

void TKSProxyTest::TakeNextProxy(TProxyCheck* worker) {
    if (worker->Killed()) return;
    if (FProcessedJobCount >= FProxy.size()) {
        worker->Hand(nullptr);
        return;
    }
    worker->Hand(FProxy[FProcessedJobCount]);
    const int k = ++FProcessedJobCount;
    if (FHttpList.Count() > 0) worker->SetHttpURL(SiteAt(FHttpList, k));
    if (FHttpsList.Count() > 0) worker->SetHttpsURL(SiteAt(FHttpsList, k));
    if (!FSpeedList.isEmpty()) worker->SetSpeedURL(FSpeedList[k % FSpeedList.size()]);
}

void TKSProxyTest::PickTypeUrl(TProxyCheck* worker) {
    if (!FTypeList.isEmpty()) worker->SetTypeURL(FTypeList[FProcessedJobCount % FTypeList.size()]);
}

void TKSProxyTest::ReportState(TProxyCheck* worker) {
    if (worker->Killed()) return;
    worker->Commit();
    if (FOnProxyTest) FOnProxyTest(worker, worker->CurrentProxy(), worker->WorkSt());
}

void TKSProxyTest::DoThreadTerminate(TProxyCheck* worker) {
    FThreads.removeOne(worker);
    ReportJobEnd();
}

void TKSProxyTest::ReportJobEnd() {
    if (FThreads.isEmpty() && FOnJobEnd && !FJobEndSend) {
        FJobEndSend = true;
        FOnJobEnd(this);
    }
}

void TKSProxyTest::WorkerEnded(TProxyCheck* worker) {
    // Forgotten first: the job-end handler may tear the engine down, which waits for the
    // workers it still knows.
    FLive.erase(worker);
    if (!worker->Killed() && worker->OnTerminate()) worker->OnTerminate()(worker);
    worker->Join();
    delete worker;
}

// Ends the workers of the job it was armed for that are still running, without waiting for
// them: their transfers are aborted and they end on their own without reporting again.
void TKSProxyTest::DoKillTimer() {
    FKillTimer.stop();
    if (FKillJob != FJob) return; // that job is over; this one is not the timer's
    for (qsizetype i = FThreads.size() - 1; i >= 0; --i) {
        TProxyCheck* worker = FThreads[i];
        if (FOnProxyTest) {
            try {
                FOnProxyTest(this, worker->CurrentProxy(), caDone);
            } catch (...) {
            }
        }
        worker->Kill();
        FThreads.removeAt(i);
    }
    ReportJobEnd();
}

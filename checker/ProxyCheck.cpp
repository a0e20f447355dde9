#include "checker/ProxyCheck.h"

#include "checker/RandomUserAgent.h"
#include "checker/TypeReply.h"
#include "checker/UnixTime.h"
#include "model/MyExceptions.h"
#include "platform/CrossThreadCall.h"
#include "platform/Format.h"
#include "platform/HttpClient.h"

#include <QElapsedTimer>
#include <QUrl>
#include <QUuid>

namespace {

// What a test writes; the rest of a record (address, country, rank) is not the worker's.
void CopyResults(const TProxtData& from, TProxtData& to) {
    to.SetTested(from.Tested()); // first: clearing the flag also clears the results
    to.SetAlive(from.Alive());
    to.SetTranparent(from.Tranparent());
    to.SetAnonymous(from.Anonymous());
    to.SetElite(from.Elite());
    to.SetBotnet(from.Botnet());
    to.SetHttpGet(from.HttpGet());
    to.SetHttpPost(from.HttpPost());
    to.SetHttpsGet(from.HttpsGet());
    to.SetHttpsPost(from.HttpsPost());
    to.SetSpeed(from.Speed());
    to.SetPing(from.Ping());
}

bool HasKeyword(const QString& body, const QString& keyword) {
    return !keyword.isEmpty() && body.contains(keyword, Qt::CaseSensitive);
}

// A query value as the script should read it back; keeps ':' so "ip:port" stays readable.
QString QueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value, ":"));
}

TTriState Has(const QString& letters, QChar letter) {
    return letters.contains(letter) ? tsTrue : tsFalse;
}

} // namespace

long double TransferSpeed(qint64 bytes, qint64 t0Ms, qint64 t1Ms) {
    if (t1Ms == t0Ms) return -2;
    return (long double)bytes / ((long double)(t1Ms - t0Ms) / 1000);
}

TProxyCheck::TProxyCheck(TKSProxyTest* owner, int job) : FOwner(owner), FJob(job) {}

TProxyCheck::~TProxyCheck() {
    Join();
}

void TProxyCheck::Start() {
    FThread = std::thread([this] { Execute(); });
}

void TProxyCheck::Kill() {
    FKilled.store(true, std::memory_order_release);
    Terminate();
    FAbort.Abort();
}

void TProxyCheck::Join() {
    if (FThread.joinable()) FThread.join();
}

void TProxyCheck::Hand(TProxtData* proxy) {
    FCurrentProxy = proxy;
    if (!proxy) return;
    FWork.SetIP(proxy->IP());
    FWork.SetPort(proxy->Port());
    CopyResults(*proxy, FWork);
}

void TProxyCheck::Commit() {
    if (FCurrentProxy) CopyResults(FWork, *FCurrentProxy);
}

void TProxyCheck::OnOwner(void (TKSProxyTest::*step)(TProxyCheck*)) {
    if (Killed()) return;
    CallOnThreadOf(FOwner, [owner = FOwner, self = this, step] { (owner->*step)(self); });
}

void TProxyCheck::Execute() {
    try {
        OnOwner(&TKSProxyTest::PickTypeUrl);
        if (Preliminary()) {
            // The address picked now serves every proxy of this worker.
            OnOwner(&TKSProxyTest::PickTypeUrl);
            while (!Terminated())
                TestNextProxy();
        }
    } catch (...) {
        // Nothing may leave a worker; the end below is still reported.
    }
    PostToThreadOf(FOwner, [owner = FOwner, this] { owner->WorkerEnded(this); });
}

// Learns the public address and the clock offset from the type script, directly.
bool TProxyCheck::Preliminary() {
    try {
        THttpClient client(&FAbort);
        // With no time-out a script that accepts and never answers would hold the worker for
        // ever; the basic time-out bounds it like any other request of the job.
        client.SetReadTimeout(FTimeOut);
        const QString text = client.Get(FTypeURL + QStringLiteral("?showip="));
        const long double now = DateTimeToUnixSeconds(NowAsDateTime());
        const TShowIpReply reply = ParseShowIpReply(text);
        FUserIP = reply.Address;
        FClockOffset = reply.Time - now;
        return true;
    } catch (const std::exception&) {
        FWorkSt = caError;
        Report();
        Terminate();
        return false;
    }
}

void TProxyCheck::TestNextProxy() {
    THttpClient client(&FAbort);
    try {
        OnOwner(&TKSProxyTest::TakeNextProxy);
        if (!FCurrentProxy) throw EJobFinished();
        FWorkSt = caChacking;
        Report();
        RunTests(client);
    } catch (const EUserException&) { // EJobFinished, EAbortByUser
        Terminate();
    }
    if (FWorkSt != caError) {
        FWorkSt = caDone;
        Report();
    }
}

void TProxyCheck::RunTests(THttpClient& client) {
    client.ClearProxy();
    client.SetProxy(FWork.IP(), FWork.Port());
    client.SetReadTimeout(FTimeOut);
    client.SetUserAgent(RandomUserAgent().toUtf8());
    if (FTests.Contains(ttDeadOrAlive) && !AliveTest(client)) return;
    if (FTests.Contains(ttTest1) || (FTests.Contains(ttTest1NoBootnet) && !FWork.Tested()))
        TypeTest(client);
    if (FTests.Contains(ttHttps)) HttpsTest(client);
    if (FTests.Contains(ttSpeed)) SpeedTest(client);
    FWork.SetTested(true);
}

void TProxyCheck::CheckTerminated() const {
    if (Terminated()) throw EAbortByUser();
}

bool TProxyCheck::AliveTest(THttpClient& client) {
    CheckTerminated();
    try {
        if (!FHttpURL) throw Exception(QStringLiteral("No test site"));
        if (!HasKeyword(client.Get(FHttpURL->Src), FHttpURL->Name))
            throw Exception(QStringLiteral("Keyword not found"));
        // A formerly dead proxy that answers now is alive now.
        FWork.SetAlive(tsTrue);
        return true;
    } catch (const std::exception&) {
        FWork.SetAlive(tsFalse);
        for (auto set :
             {&TProxtData::SetTranparent, &TProxtData::SetAnonymous, &TProxtData::SetElite,
              &TProxtData::SetBotnet, &TProxtData::SetHttpGet, &TProxtData::SetHttpPost,
              &TProxtData::SetHttpsGet, &TProxtData::SetHttpsPost})
            (FWork.*set)(tsUnknown);
        FWork.SetSpeed(-1);
        FWork.SetPing(-1);
        return false;
    }
}

QString TProxyCheck::TypeRequestUrl(const QString& guid) const {
    QString url = FTypeURL + QStringLiteral("?userip=") + QueryValue(FUserIP);
    if (FTests.Contains(ttTest1)) url += QStringLiteral("&proxy=") + QueryValue(FWork.AsString());
    const long double scriptNow = DateTimeToUnixSeconds(NowAsDateTime()) + FClockOffset;
    return url + QStringLiteral("&time=") + fmt::General(scriptNow, 15) +
           QStringLiteral("&field1=") + guid;
}

void TProxyCheck::TypeTest(THttpClient& client) {
    CheckTerminated();
    try {
        const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        const TTypeVerdict verdict = ParseTypeReply(
            client.PostMultipart(TypeRequestUrl(guid), {{"field2", guid.toLatin1()}}));
        if (!verdict.Marker) return; // not the script talking: nothing learnt
        FWork.SetTranparent(Has(verdict.Letters, u't'));
        FWork.SetAnonymous(Has(verdict.Letters, u'a'));
        FWork.SetElite(Has(verdict.Letters, u'e'));
        if (verdict.Botnet.contains(u'b'))
            FWork.SetBotnet(tsTrue);
        else if (verdict.Botnet.contains(u'p'))
            FWork.SetBotnet(tsFalse);
        FWork.SetPing(verdict.Ping);
        FWork.SetHttpGet(tsTrue);
        FWork.SetHttpPost(verdict.Post ? tsTrue : tsFalse);
    } catch (const std::exception&) {
        FWork.SetHttpGet(tsFalse);
        FWork.SetHttpPost(tsFalse);
        FWork.SetPing(-2);
        FWork.SetTranparent(tsUnknown);
        FWork.SetAnonymous(tsUnknown);
        FWork.SetElite(tsUnknown);
        FWork.SetBotnet(tsFalse);
    }
}

// Uses the basic time-out: an https page is no bigger than the alive test's page.
void TProxyCheck::HttpsTest(THttpClient& client) {
    CheckTerminated();
    bool passed = false;
    try {
        passed = FHttpsURL && HasKeyword(client.Get(FHttpsURL->Src), FHttpsURL->Name);
    } catch (const std::exception&) {
    }
    FWork.SetHttpsGet(passed ? tsTrue : tsFalse);
    FWork.SetHttpsPost(passed ? tsTrue : tsFalse);
}

void TProxyCheck::SpeedTest(THttpClient& client) {
    if (Terminated()) {
        FWork.SetSpeed(-2);
        throw EAbortByUser();
    }
    client.SetReadTimeout(FTimeOutSpeed);
    // A monotonic clock: a wall-clock step during the download must not give a wild speed.
    QElapsedTimer clock;
    clock.start();
    try {
        const qint64 t0 = clock.elapsed();
        const qint64 bytes = client.GetBytes(FSpeedURL).size();
        FWork.SetSpeed(TransferSpeed(bytes, t0, clock.elapsed()));
    } catch (const std::exception&) {
        FWork.SetSpeed(-2);
    }
}

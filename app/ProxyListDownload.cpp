/*
 * Fetches the proxy list and turns the reply into the config's list. DownloadProxyList picks the
 * source (a POSTed form to the service when VIP is on, a plain GET of the custom address
 * otherwise), runs the transfer through RunTransferServingEvents and parses the bytes.
 * TProxyListDownloader wraps it for the main window: one download at a time, failures reported
 * through its hooks, then the menu rebuilt and a proxy switched to when none is active.
 */
#include "app/ProxyListDownload.h"

#include "app/Language.h"
#include "app/ProxyListRequest.h"
#include "app/ServiceAddress.h"
#include "app/WorkerTransfer.h"
#include "platform/HttpClient.h"
#include "platform/Shutdown.h"
#include "settings/ExtendedClasses.h"
#include "settings/ProgramConfig.h"

#include <QBuffer>

namespace {

class ENoService : public Exception {
public:
    ENoService()
        : Exception(QStringLiteral(
              "No proxy-list service is configured. Set your own list address in Preferences, "
              "or start the program with TOLLVANE_SERVICE_URL set to a service's address.")) {}
};

// Both sources share these limits; the body cap equals the inflation cap used for the VIP reply.
void PrepareClient(THttpClient& client) {
    client.SetConnectTimeout(kListConnectTimeoutMs);
    client.SetReadTimeout(kListStallTimeoutMs);
    client.SetMaxBodySize(stream::kMaxInflatedSize);
}

// The reply bytes; runs on the worker thread, so it reads only copies of the settings.
QByteArray Fetch(bool vip, const QString& url, const QList<THttpFormField>& form,
                 THttpAbort& abort) {
    THttpClient client(&abort);
    PrepareClient(client);
    return vip ? client.PostMultipartBytes(url, form) : client.GetBytes(url);
}

// Takes the bytes by value because QBuffer reads that array in place. VIP replies are compressed
// and are inflated, up to kMaxInflatedSize, before parsing.
void Parse(TProxyCollection& list, QByteArray bytes, bool vip, TProxtData* activeProxy) {
    QBuffer reply(&bytes);
    reply.open(QIODevice::ReadOnly);
    if (!vip) {
        list.ParseStream(reply, activeProxy);
        return;
    }
    QByteArray text = stream::Inflate(reply, stream::kMaxInflatedSize);
    QBuffer inflated(&text);
    inflated.open(QIODevice::ReadOnly);
    list.ParseStreamVIP(inflated, activeProxy);
}

} // namespace

void DownloadProxyList(TProgramConfig& config, const std::function<TProxtData*()>& activeProxy) {
    const bool vip = config.VIP();
    // Fails before any transfer, so no host is contacted without a service.
    if (vip && !ServiceConfigured()) throw ENoService();
    const QString url =
        vip ? ServiceUrl(QStringLiteral("/engine/index2.php?proxylist=")) : config.CustomURL();
    const QList<THttpFormField> form = vip ? ProxyListForm(config) : QList<THttpFormField>();
    const QByteArray bytes =
        RunTransferServingEvents([&](THttpAbort& abort) { return Fetch(vip, url, form, abort); });
    // activeProxy is called only here, after the transfer has returned.
    Parse(*config.ProxyList(), bytes, vip, activeProxy ? activeProxy() : nullptr);
}

TProxyListDownloader::TProxyListDownloader(TProgramConfig& config, const TMessageStrings& ms,
                                           TProxyListDownloadHooks hooks)
    : FConfig(config), ms(ms), FHooks(std::move(hooks)) {}

void TProxyListDownloader::LoadProxyClick(bool askedByUser) {
    // FDownloadProxy keeps a second call from starting a download while one is still running.
    if ((FHooks.CheckingInProgress && FHooks.CheckingInProgress()) || FDownloadProxy) return;
    if (!askedByUser && FConfig.VIP() && !ServiceConfigured()) return;
    FDownloadProxy = true;
    if (FHooks.Downloading) FHooks.Downloading(true);
    DownloadReportingErrors();
    if (FHooks.Downloading) FHooks.Downloading(false);
    if (ShutdownBegun()) {
        // Exit was chosen while the transfer ran: it was aborted, and nobody is left to tell.
        FDownloadProxy = false;
        return;
    }
    if (FHooks.Balloon)
        FHooks.Balloon(ms.sProxyDownloadedTitle, ms.sProxyDownloadedMsg + QStringLiteral(": ") +
                                                     QString::number(FConfig.ProxyList()->Count()));
    FConfig.ProxyFilter()->SetActive(false);
    if (FHooks.ReBuildProxyMenu) FHooks.ReBuildProxyMenu();
    FDownloadProxy = false;
    // When no proxy is active after the rebuild, SwitchProxy picks a random one.
    if (FHooks.ActiveProxy && !FHooks.ActiveProxy() && FHooks.SwitchProxy) FHooks.SwitchProxy();
}

void TProxyListDownloader::DownloadReportingErrors() {
    try {
        DownloadProxyList(FConfig, FHooks.ActiveProxy);
    } catch (const ENoService& e) {
        // Says what to do, since no page of a service can.
        if (FHooks.Warning)
            FHooks.Warning(ms.sErrorLoadingProxyList + u' ' + e.Message(), FaqUrl());
    } catch (...) {
        // Other failures give only the generic text, and nothing at all once shutdown has begun.
        if (FHooks.Warning && !ShutdownBegun())
            FHooks.Warning(ms.sErrorLoadingProxyList, FaqUrl());
    }
}

#pragma once

#include <QString>
#include <functional>

class TProgramConfig;
class TProxtData;
struct TMessageStrings;

// What the proxy-list download needs of the main window.
struct TProxyListDownloadHooks {
    std::function<bool()> CheckingInProgress;
    // The proxy in use, or none; asked before the parse and again after the rebuild.
    std::function<TProxtData*()> ActiveProxy;
    std::function<void(const QString& message, const QString& link)> Warning;
    // The information balloon with a 10 s time-out.
    std::function<void(const QString& title, const QString& text)> Balloon;
    std::function<void()> ReBuildProxyMenu;
    std::function<void()> SwitchProxy;
    // A download begins (true) or ends (false): the tray tooltip says so.
    std::function<void(bool running)> Downloading;
};

// Connect and stall time-outs of the list transfers.
inline constexpr int kListConnectTimeoutMs = 15000;
inline constexpr int kListStallTimeoutMs = 30000;

// Fetches the list from the configured source and parses it into config.ProxyList, the
// active proxy kept first. The active proxy is asked for only after the transfer, since the
// user may switch proxies or edit lists while it runs. Throws on any failure.
void DownloadProxyList(TProgramConfig& config, const std::function<TProxtData*()>& activeProxy);

// The main window's list download: one at a time, never while the checker is open; then the
// balloon with the list's size, the menu filter off, the rebuild, and a switch when no proxy
// is active any more.
class TProxyListDownloader {
public:
    TProxyListDownloader(TProgramConfig& config, const TMessageStrings& ms,
                         TProxyListDownloadHooks hooks);

    // askedByUser false (start-up, the auto-download timer): without a configured service a
    // download from it is skipped silently, since the program contacts no host by itself.
    void LoadProxyClick(bool askedByUser = true);
    bool DownloadProxy() const { return FDownloadProxy; }

private:
    void DownloadReportingErrors();

    TProgramConfig& FConfig;
    const TMessageStrings& ms;
    TProxyListDownloadHooks FHooks;
    bool FDownloadProxy = false;
};

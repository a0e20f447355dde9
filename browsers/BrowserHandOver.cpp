#include "browsers/BrowserHandOver.h"

#include "browsers/ProcessInfoLite.h"
#include "browsers/ProxyManager.h"
#include "platform/Exception.h"
#include "platform/Processes.h"
#include "platform/Registry.h"

#include <QDebug>
#include <vector>

namespace {

const QString kKey = QStringLiteral("\\Software\\TVN\\");
const QString kAll = QStringLiteral("all browsers");
const QString kFirefoxChoice = QStringLiteral("mozilla firefox");
const QString kOperaChoice = QStringLiteral("opera browser");
const QStringList kSystemChoices = {kAll, QStringLiteral("google chrome"),
                                    QStringLiteral("internet explorer"),
                                    QStringLiteral("apple safari")};
// Debian's Firefox runs as "firefox-esr".
const QStringList kFirefoxNames = {QStringLiteral("firefox"), QStringLiteral("firefox-esr")};
const QStringList kOperaNames = {QStringLiteral("opera")};

} // namespace

// One browser setting: its registry values, its operations and the choices that select it.
struct TBrowserSetting {
    QString suffix; // IE, FF, OP
    QStringList choices;
    bool (TProxyManager::*get)(QString&, bool&);
    bool (TProxyManager::*enable)(const QString&);
    std::function<void(TProxyManager&)> disable;
    QString TBrowserHandOver::TMessages::*message;

    QString Changed() const { return QStringLiteral("ProxyServerChanged") + suffix; }
    QString Server() const { return QStringLiteral("DefaultProxyServer") + suffix; }
    QString State() const { return QStringLiteral("DefaultProxyState") + suffix; }
};

namespace {

const std::vector<TBrowserSetting>& Browsers() {
    using M = TBrowserHandOver::TMessages;
    static const std::vector<TBrowserSetting> list = {
        {QStringLiteral("IE"), kSystemChoices, &TProxyManager::GetProxyIE,
         &TProxyManager::EnableProxyIE, [](TProxyManager& m) { m.DisableProxyIE(); },
         &M::sCannotSetupIE},
        {QStringLiteral("FF"),
         {kAll, kFirefoxChoice},
         &TProxyManager::GetProxyFirefox,
         &TProxyManager::EnableProxyFirefox,
         [](TProxyManager& m) { m.DisableProxyFirefox(); },
         &M::sCannotSetupFF},
        {QStringLiteral("OP"),
         {kAll, kOperaChoice},
         &TProxyManager::GetProxyOpera,
         &TProxyManager::EnableProxyOpera,
         [](TProxyManager& m) { m.DisableProxyOpera(); },
         &M::sCannotSetupOP},
    };
    return list;
}

} // namespace

const QString TBrowserHandOver::kRelayAddress = QStringLiteral("127.0.0.1:3128");

TBrowserHandOver::TBrowserHandOver(TProxyManager& manager, TProcessInfoLite& processes,
                                   THooks hooks, QString registryFile)
    : FManager(manager), FProcesses(processes), FHooks(std::move(hooks)),
      FRegistryFile(std::move(registryFile)) {
    const QString faq =
        QStringLiteral(" For more information please refer to FAQ at ") + FHooks.faqLink;
    FMessages.sCannotSetupIE =
        QStringLiteral(
            "Program cannot be prepare for Internet Explorer, Google Chrome and Safari!") +
        faq;
    FMessages.sCannotSetupFF = QStringLiteral("Program cannot be prepare for Firefox!") + faq;
    FMessages.sCannotSetupOP = QStringLiteral("Program cannot be prepare for Opera!") + faq;
}

QStringList TBrowserHandOver::ProcessNames(const QString& browser) {
    if (browser == kAll) return kFirefoxNames + kOperaNames;
    if (browser == kFirefoxChoice) return kFirefoxNames;
    if (browser == kOperaChoice) return kOperaNames;
    return {};
}

int TBrowserHandOver::SetupBrowser() {
    const QString choice = FHooks.browserChoice();
    QStringList restart;
    CloseBrowsers(ProcessNames(choice), restart);
    for (const TBrowserSetting& browser : Browsers())
        if (browser.choices.contains(choice) && !SetupOne(browser)) return 2;
    StartBrowsers(restart);
    if (FHooks.saveConfig) FHooks.saveConfig();
    return 1;
}

// The old setting is read before the change and backed up only once the change succeeded.
bool TBrowserHandOver::SetupOne(const TBrowserSetting& browser) {
    QString server;
    bool state = false;
    (FManager.*browser.get)(server, state);
    if (!(FManager.*browser.enable)(kRelayAddress)) {
        Warn(browser, FManager.LastError());
        return false;
    }
    try {
        TRegistry reg(FRegistryFile);
        reg.OpenKey(kKey, true);
        reg.WriteBool(browser.Changed(), true);
        reg.WriteString(browser.Server(), server);
        reg.WriteBool(browser.State(), state);
    } catch (const Exception& e) {
        // Without its backup a browser would stay pointed at a dead relay after a crash.
        try {
            GiveBack(browser, server, state);
        } catch (...) {
        }
        ClearFlag(browser);
        Warn(browser, e.Message());
        return false;
    }
    return true;
}

bool TBrowserHandOver::GiveBack(const TBrowserSetting& browser, const QString& server, bool state) {
    if (!(FManager.*browser.enable)(server)) return false;
    // A saved state of our own already holds the on/off setting.
    if (!state && !TProxyManager::CarriesState(server)) browser.disable(FManager);
    return true;
}

void TBrowserHandOver::ClearFlag(const TBrowserSetting& browser) {
    try {
        TRegistry reg(FRegistryFile);
        if (reg.OpenKey(kKey, false)) reg.WriteBool(browser.Changed(), false);
    } catch (...) {
    }
}

void TBrowserHandOver::Warn(const TBrowserSetting& browser, const QString& detail) {
    QString message = FMessages.*browser.message;
    if (!detail.isEmpty()) message += QLatin1Char('\n') + detail;
    if (FHooks.warn) FHooks.warn(message, FHooks.faqLink);
}

// Follows the registry flags, not the current choice: a browser set up under an earlier
// choice is given back all the same.
bool TBrowserHandOver::RestoreBrowser() {
    QStringList restart;
    CloseBrowsers(ProcessNames(FHooks.browserChoice()), restart);
    for (const TBrowserSetting& browser : Browsers())
        RestoreOne(browser);
    StartBrowsers(restart);
    return true;
}

void TBrowserHandOver::RestoreOne(const TBrowserSetting& browser) {
    try {
        TRegistry reg(FRegistryFile);
        if (!reg.OpenKey(kKey, false)) return;
        if (!reg.ValueExists(browser.Changed()) || !reg.ValueExists(browser.Server()) ||
            !reg.ValueExists(browser.State()) || !reg.ReadBool(browser.Changed()))
            return;
        // A browser that could not be given back (a full disk, a file made read-only) keeps
        // its backup and flag: the next start tries again, instead of the user's own setting
        // being forgotten while the browser still points at the relay.
        if (!GiveBack(browser, reg.ReadString(browser.Server()), reg.ReadBool(browser.State()))) {
            qWarning().noquote() << QStringLiteral("Could not give back the proxy setting (%1): "
                                                   "%2. The next start tries again.")
                                        .arg(browser.suffix, FManager.LastError());
            return;
        }
        reg.WriteBool(browser.Changed(), false);
        reg.WriteString(browser.Server(), QString());
        reg.WriteBool(browser.State(), false);
    } catch (...) {
    }
}

// One restore clears every flag it handles, so normally only the first flag restores.
bool TBrowserHandOver::RecoverAfterUncleanEnd() {
    bool restored = false;
    for (const TBrowserSetting& browser : Browsers()) {
        try {
            TRegistry reg(FRegistryFile);
            if (!reg.OpenKey(kKey, false)) return restored;
            if (!reg.ValueExists(browser.Changed()) || !reg.ReadBool(browser.Changed())) continue;
        } catch (...) {
            continue;
        }
        restored = RestoreBrowser();
    }
    return restored;
}

// A browser rewrites its files as it exits: each one is ended and gone before they change.
void TBrowserHandOver::CloseBrowsers(const QStringList& names, QStringList& restart) {
    if (names.isEmpty()) return;
    try {
        FProcesses.UpdateList();
    } catch (...) {
    }
    for (const QString& name : names) {
        try {
            TProcessItemLite* item = FProcesses.RunningProcesses()->FindByName(name);
            if (!item || item->Is64Bits()) continue;
            const QString path = item->FullPath();
            if (item->TerminateProcess()) restart << path;
        } catch (...) {
        }
    }
}

void TBrowserHandOver::StartBrowsers(const QStringList& paths) {
    for (const QString& path : paths)
        processes::StartDetached(path);
}

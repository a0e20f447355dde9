// Which proxy the relay forwards through, and whether it forwards through one at all.
#include "app/MainFormCode.h"

#include "app/ServiceAddress.h"
#include "app/UsageHistory.h"
#include "menu/MenuItemEx.h"
#include "model/DelimitedText.h"
#include "platform/Exception.h"
#include "relay/ProxyServer.h"
#include "settings/ProgramConfig.h"

#include <QDateTime>

void TMainForm::EnableProxyClick(QObject* sender) {
    if (!FMainMenuReady) return;
    if (!FActiveProxy) return SwitchProxyClick(nullptr);
    FProgramConfig->SetEnabled(!FProgramConfig->Enabled());
    ShowEnableDisabledStatus();
    SetupActiveProxy();
}

void TMainForm::ProxyClicked(TMenuItemEx* item) {
    FActiveProxy = static_cast<TProxtData*>(item->Data());
    FProgramConfig->SetActiveProxyServer(FActiveProxy->IP() + u':' +
                                         QString::number(FActiveProxy->Port()));
    for (int i = 0; i < SelectProxy->Count(); ++i)
        SelectProxy->Items(i)->SetSelected(false);
    item->SetSelected(true);
    ShowActiveProxyHint();
    RememberProxyUse(*FProgramConfig->BanedProxy(), FActiveProxy->IP(),
                     QDateTime::currentDateTime());
    PostMenuState();
    FProgramConfig->SetEnabled(false);
    EnableProxyClick(nullptr);
}

// Every proxy item is equally likely; the separator is never one of them.
void TMainForm::SwitchProxyClick(QObject* sender) {
    if (FUSerProxyCount + FVipProxyCount == 0) return;
    if (FProgramConfig->RemoveProxyOnSwitch() && sender) {
        DeleteProxyClick(nullptr);
        if (FUSerProxyCount + FVipProxyCount == 0) return;
    }
    const int n = FUSerProxyCount + FVipProxyCount;
    int k = std::uniform_int_distribution<int>(0, n - 1)(FRandom);
    // The separator stands only between two non-empty groups, right after the user's.
    if (k >= FUSerProxyCount && FUSerProxyCount > 0) ++k;
    ProxyClicked(SelectProxy->Items(k));
    PostMenuState();
}

void TMainForm::DeleteProxyClick(QObject* sender) {
    if (FProxyCheckingInProgress || !FActiveProxy) return;
    try {
        delete static_cast<TMenuItemEx*>(FActiveProxy->GUILink());
        TMyCollection* owner = FActiveProxy->Collection();
        TProxyCollection* list = owner == FProgramConfig->ProxyList()
                                     ? FProgramConfig->ProxyList()
                                     : FProgramConfig->ProxyListUser();
        TProxtData* gone = FActiveProxy;
        FActiveProxy = nullptr;
        list->Delete(gone);
        ReBuildProxyMenu();
        PostMenuState();
    } catch (const Exception& e) {
        ShowWarningMessage(e.Message(), FaqUrl());
        return;
    }
    if (sender) SwitchProxyClick(sender);
}

// "ip:port" or "user:pass@ip:port". A text that does not fit is reported and the relay
// goes on without the local proxy's part that failed.
void TMainForm::ApplyLocalProxy() {
    const QString& text = FProgramConfig->LocalProxyIp();
    try {
        if (!text.contains(u'@')) {
            proxyServer->SetLocalProxy(text);
            proxyServer->SetLocalProxyUserPass(QString());
            return;
        }
        const QStringList parts = SplitDelimited(text, u'@');
        if (parts.size() < 2) throw Exception(QStringLiteral("no host after \"@\""));
        proxyServer->SetLocalProxy(parts[1]);
        proxyServer->SetLocalProxyUserPass(parts[0]);
    } catch (const Exception&) {
        ShowWarningMessage(ms.sCannotSetupLocalProxy, FaqUrl());
    }
}

// The relay's settings change only while it is stopped, so every change restarts it.
// Errors (the port taken, say) are not the user's to fix here and are swallowed.
void TMainForm::SetupActiveProxy() {
    if (!FActiveProxy) return;
    try {
        proxyServer->SetActive(false);
        if (FProgramConfig->Enabled()) {
            proxyServer->GatewayHosts() = QStringList{QStringLiteral(".")};
            if (FProgramConfig->UseLocalProxy()) {
                ApplyLocalProxy();
            } else {
                proxyServer->SetLocalProxy(QString());
                proxyServer->SetLocalProxyUserPass(QString());
            }
            proxyServer->SetGatewayProxy(FActiveProxy->IP() + u':' +
                                         QString::number(FActiveProxy->Port()));
            proxyServer->SetGatewayProxyUserPass(QString());
            proxyServer->SetActive(true);
            ShowActiveProxyHint();
        } else {
            proxyServer->SetLocalProxy(QString());
            proxyServer->SetLocalProxyUserPass(QString());
            proxyServer->SetGatewayProxy(QString());
            proxyServer->SetGatewayProxyUserPass(QString());
            proxyServer->GatewayHosts().clear();
            proxyServer->SetActive(true);
        }
    } catch (const std::exception&) {
    }
}

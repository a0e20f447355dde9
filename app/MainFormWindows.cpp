// The commands that open the program's other windows: the proxy-list editor, the checker
// and the preferences dialog. The windows reach the main window only through their context.
#include "app/MainFormCode.h"

#include "app/ServiceAddress.h"

#include "checker/form/ProxyChackForm.h"
#include "dialogs/ManageProxy.h"
#include "dialogs/OptionsFormCode.h"
#include "model/ProxyList.h"
#include "settings/ProgramConfig.h"

#include <QPlainTextEdit>

// Each window gets its own copy; the lambdas capture this, so they call back into this main
// window.
TFormContext TMainForm::FormContext() {
    TFormContext context;
    context.ProgramConfig = FProgramConfig.get();
    context.ms = &ms;
    context.FaqLink = FaqUrl();
    context.ShowWarningMessage = [this](const QString& message, const QString& link) {
        ShowWarningMessage(message, link);
    };
    context.ReBuildProxyMenu = [this] { ReBuildProxyMenu(); };
    return context;
}

TLoadProxy& TMainForm::ProxyEditor() {
    // Made on first use and kept, so later calls reuse the same editor.
    if (!LoadProxy) LoadProxy = std::make_unique<TLoadProxy>(FormContext(), this);
    return *LoadProxy;
}

TOptions& TMainForm::OptionsDialog() {
    if (!Options) {
        TOptionsContext context;
        // Fills the shared base part first, then adds what only the options dialog uses.
        static_cast<TFormContext&>(context) = FormContext();
        context.Country = &Country;
        context.Ports = &Ports;
        context.RestoreBrowser = [this] { return RestoreBrowser(); };
        context.SetupBrowser = [this] { return SetupBrowser(); };
        context.LoadProxyClick = [this](QObject* sender) { LoadProxyClick(sender); };
        context.DownloadCountryData = &TMainForm::DownloadCountryData;
        Options = std::make_unique<TOptions>(context, this);
    }
    return *Options;
}

void TMainForm::EditProxyClick(QObject* sender) {
    TLoadProxy& editor = ProxyEditor();
    // A second request while the editor is up does nothing.
    if (editor.isVisible()) return;
    editor.ProxyListMemo->clear();
    QStringList lines;
    // Only the user's list is offered for editing, one ip:port per line.
    const TProxyCollection& list = *FProgramConfig->ProxyListUser();
    for (int i = 0; i < list.Count(); ++i)
        lines << list.Items(i)->IP() + u':' + QString::number(list.Items(i)->Port());
    editor.ProxyListMemo->setPlainText(lines.join(u'\n'));
    // A cancelled editor leaves the user list and the menu untouched.
    if (editor.exec() != QDialog::Accepted) return;
    FProgramConfig->SetProxyListUser(editor.ProxyList);
    ReBuildProxyMenu();
}

// Each showing gets a new checker window, which frees itself when it is closed.
void TMainForm::TestProxyClick(QObject* sender) {
    if (ProxyCheck && ProxyCheck->isVisible()) return;
    ProxyCheck = new ProxyChackForm::TProxyCheck(FormContext(), this);
    ProxyCheck->setAttribute(Qt::WA_DeleteOnClose);
    ProxyCheck->SetProxyListVIP(*FProgramConfig->ProxyList());
    ProxyCheck->SetProxyListUser(*FProgramConfig->ProxyListUser());
    // The flag spans the modal exec, and DeleteProxyClick returns at once while it is set.
    FProxyCheckingInProgress = true;
    ProxyCheck->exec();
    FProxyCheckingInProgress = false;
}

void TMainForm::PreferencesClick(QObject* sender) {
    TOptions& options = OptionsDialog();
    if (options.isVisible()) return;
    if (options.exec() != QDialog::Accepted) return;
    // After accepted preferences, the list is reloaded when it comes from the service or a custom
    // address, then the timers and menu follow the new settings.
    if (FProgramConfig->VIP() || !FProgramConfig->CustomURL().isEmpty()) LoadProxyClick(this);
    ApplyTimers();
    ReBuildProxyMenu();
}

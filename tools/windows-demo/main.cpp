// Shows the checker, the preferences dialog or the proxy-list editor with sample data, so
// that their look can be checked on screen. Nothing is saved and nothing is downloaded.
#include "SampleData.h"

#include "app/Language.h"
#include "checker/form/ProxyChackForm.h"
#include "checker/form/ProxyRows.h"
#include "dialogs/ManageProxy.h"
#include "dialogs/OptionsFormCode.h"
#include "settings/ProgramConfig.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextStream>

namespace {

// The context holds pointers to config and ms, so both must outlive every form built from it; main
// keeps them alive until app.exec returns. Warnings print to stderr instead of a dialog, and their
// second argument is ignored.
TFormContext Context(TProgramConfig& config, const TMessageStrings& ms) {
    TFormContext c;
    c.ProgramConfig = &config;
    c.ms = &ms;
    c.ShowWarningMessage = [](const QString& message, const QString&) {
        QTextStream(stderr) << "warning: " << message << '\n';
    };
    return c;
}

void ShowChecker(const TFormContext& context, TProgramConfig& config) {
    auto* window = new ProxyChackForm::TProxyCheck(context);
    window->SetProxyListVIP(*config.ProxyList());
    window->SetProxyListUser(*config.ProxyListUser());
    window->show();
    // A job under way: some rows done, one being checked, the rest waiting.
    TProxyRows& rows = window->Rows();
    // Tested records show as done and the rest as pending; row 5 is then forced to checking,
    // replacing whatever the loop set there.
    for (int i = 0; i < rows.Count(); ++i)
        rows.SetInfo(i, rows.Record(i)->Tested() ? TProxyRows::inDone : TProxyRows::inPending);
    rows.SetInfo(5, TProxyRows::inChecking);
}

void ShowPreferences(const TFormContext& context, TProgramConfig& config) {
    // Static so that the pointers stored in the options context stay valid after this function
    // returns while the dialog is still shown; each entry has the form code=label.
    static QStringList countries = {"any=Any country", "US=United States", "DE=Germany",
                                    "NL=Netherlands", "JP=Japan"};
    static QStringList ports = {"any=Any port", "80=80", "3128=3128", "8080=8080"};
    // Preselects values that the lists above contain, DE and 8080, and turns on several options so
    // the dialog shows them set.
    config.SetCountry("DE");
    config.SetPort("8080");
    config.SetGroupBoxSettingsState(true);
    config.SetAutoDownloadProxy(true);
    config.SetKeepHistory(true);
    config.SetSort(true);
    TOptionsContext c;
    // Copies the shared form fields into the base part of the options context before its own lists
    // are added.
    static_cast<TFormContext&>(c) = context;
    c.Country = &countries;
    c.Ports = &ports;
    auto* dialog = new TOptions(c);
    dialog->show();
}

void ShowEditor(const TFormContext& context, TProgramConfig& config) {
    auto* editor = new TLoadProxy(context);
    // As the tray's edit command fills it.
    for (int i = 0; i < config.ProxyListUser()->Count(); ++i) {
        const TProxtData* r = config.ProxyListUser()->Items(i);
        editor->ProxyListMemo->appendPlainText(r->IP() + ':' + QString::number(r->Port()));
    }
    editor->ProxyListMemo->appendPlainText(QStringLiteral("185.199.110.153:8080"));
    editor->show();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The first argument picks the view; with none, or any word other than preferences or editor,
    // the checker is shown.
    const QString which = app.arguments().value(1, QStringLiteral("checker"));
    TProgramConfig config(9);
    FillSampleDownloaded(*config.ProxyList());
    FillSampleOwn(*config.ProxyListUser());
    TMessageStrings ms;
    LoadMessageStrings(config.Language(), ms);
    const TFormContext context = Context(config, ms);
    if (which == QLatin1String("preferences"))
        ShowPreferences(context, config);
    else if (which == QLatin1String("editor"))
        ShowEditor(context, config);
    else
        ShowChecker(context, config);
    return app.exec();
}

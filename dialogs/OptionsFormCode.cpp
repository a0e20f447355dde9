/*
 * Builds and runs the preferences dialog: three collapsible groups (the VIP service, a custom URL,
 * general settings) and a button row, all sized in fixed pixels. On each showing FormShow
 * translates the texts, fills or downloads the country and port choices, then copies the stored
 * settings into the controls. The country download runs on a std::thread, and its result is posted
 * back to the dialog's thread. The two source radio buttons sit in separate groups and are paired
 * by hand, and the checked one decides which group's controls are enabled. OK checks the chosen
 * source, writes the controls back to the configuration, applies autostart and browser changes,
 * calls the proxy-loading hook and closes; a failed check keeps the dialog open.
 */
#include "dialogs/OptionsFormCode.h"

#include "app/Language.h"
#include "dialogs/Autostart.h"
#include "dialogs/CollapsibleGroup.h"
#include "dialogs/Controls.h"
#include "platform/CrossThreadCall.h"
#include "platform/Exception.h"
#include "platform/HttpClient.h"
#include "settings/ProgramConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Unfolded heights of the three groups, passed to TCollapsibleGroup as their design heights.
constexpr int kVIPHeight = 208;
constexpr int kOtherHeight = 77;
constexpr int kSettingsHeight = 305;
// Every group gets this fixed width, so the fixed-size layout makes the dialog as wide as one
// group.
constexpr int kWidth = 640;
// Bounds the address check, which runs while the dialog waits.
constexpr int kUrlCheckTimeoutMs = 30000;

// The item text is what gets stored: ChangeBrowser saves currentText and LoadControls finds it
// again with SelectText.
const QStringList kBrowsers = {QStringLiteral("all browsers"),      QStringLiteral("google chrome"),
                               QStringLiteral("mozilla firefox"),   QStringLiteral("opera browser"),
                               QStringLiteral("internet explorer"), QStringLiteral("apple safari")};
// Like the browser names, the chosen item's text is stored as the language and later passed to
// TFormTexts on the next showing.
const QStringList kLanguages = {QStringLiteral("english"),     QStringLiteral("русский"),
                                QStringLiteral("український"), QStringLiteral("française"),
                                QStringLiteral("español"),     QStringLiteral("deutsch")};

// A "key=label" line of the country and port choices, split at the first "=".
QString KeyOf(const QString& line) {
    // "DE=Germany" gives "DE"; a line with no "=" is its own key.
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString LabelOf(const QString& line) {
    const qsizetype eq = line.indexOf(u'=');
    // A line with no "=" gets an empty label but still takes a place in the combo, so positions
    // keep matching the lines.
    return eq < 0 ? QString() : line.mid(eq + 1);
}

void AddLabels(QComboBox* combo, const QStringList& lines) {
    // Item i is always lines[i]; WriteSettings relies on this to map a selection back to its key.
    for (const QString& line : lines)
        combo->addItem(LabelOf(line));
}

// The label of the stored key, or no selection.
void SelectKey(QComboBox* combo, const QStringList& lines, const QString& key) {
    // The first matching line wins. With no match the index stays -1, which clears the selection,
    // and SourceChecked then asks for a choice.
    int found = -1;
    for (int i = 0; i < lines.size() && found < 0; ++i)
        if (KeyOf(lines[i]) == key) found = i;
    combo->setCurrentIndex(found);
}

// The first item equal to the text regardless of case, else the first item.
void SelectText(QComboBox* combo, const QString& text) {
    // MatchFixedString compares case-insensitively, so a stored "English" selects "english".
    const int i = combo->findText(text, Qt::MatchFixedString);
    combo->setCurrentIndex(i >= 0 ? i : 0);
}

// A check box that enables its dependent control exactly while it is checked.
void Pair(QGridLayout* grid, int row, QWidget* box, QWidget* dependent) {
    // Only places the two widgets, box in column 0 and dependent in column 1; the enabling comes
    // from the toggled handlers, which LoadControls also runs once.
    grid->addWidget(box, row, 0);
    if (dependent) grid->addWidget(dependent, row, 1);
}

} // namespace

TOptions::TOptions(TOptionsContext context, QWidget* owner)
    : TProgramDialog(owner), FContext(std::move(context)) {
    FormCreate();
}

TOptions::~TOptions() {
    // A joinable std::thread that is destroyed calls std::terminate, and the worker uses this
    // dialog, so a running download is waited for here.
    if (FDownload.joinable()) FDownload.join();
}

// The groups must exist before ConnectHandlers, which reaches into their radio buttons and caption
// areas.
void TOptions::FormCreate() {
    setWindowTitle(QStringLiteral("Preferences"));
    CreateVIPGroup();
    CreateOtherGroup();
    CreateSettingsGroup();
    CreateButtons();
    auto* form = new QVBoxLayout(this);
    form->setSpacing(6);
    for (QWidget* w : {static_cast<QWidget*>(GroupBoxVIP), static_cast<QWidget*>(GroupBoxOther),
                       static_cast<QWidget*>(GroupBoxSettings), sPanel1})
        form->addWidget(w);
    // The dialog's height follows its groups.
    form->setSizeConstraint(QLayout::SetFixedSize);
    ConnectHandlers();

    fGroupBoxVIPSize = GroupBoxVIP->DesignHeight();
    fGroupBoxFreeSize = GroupBoxOther->DesignHeight();
    fGroupBoxSettingsSize = GroupBoxSettings->DesignHeight();
    const TProgramConfig& config = *FContext.ProgramConfig;
    // Each group opens folded or unfolded as the configuration last recorded it.
    GroupBoxVIP->SetExpanded(config.GroupBoxVIPState());
    GroupBoxOther->SetExpanded(config.GroupBoxFreeState());
    GroupBoxSettings->SetExpanded(config.GroupBoxSettingsState());
}

void TOptions::CreateVIPGroup() {
    GroupBoxVIP = new TCollapsibleGroup(kVIPHeight, true, this);
    GroupBoxVIP->setFixedWidth(kWidth);
    RatioBtn1 = GroupBoxVIP->Radio();
    // A starting state only; LoadControls checks the button that matches the stored VIP setting.
    RatioBtn1->setChecked(true);
    Image1 = GroupBoxVIP->ClickArea();
    QWidget* body = GroupBoxVIP->Body();
    // The labels start without text; Translate fills them on every showing.
    for (QLabel** label : {&lblCountry, &lblPort, &lblType, &lblSSL, &lblMiniSpeed, &lblMiniUptime,
                           &lblMiniUpTimeHr, &lblTimeIntaval})
        *label = new QLabel(body);
    cmbcountry = DropDownList(body);
    cmbPort = DropDownList(body);
    cmbType = DropDownList(body, {QStringLiteral("any"), QStringLiteral("transparent"),
                                  QStringLiteral("anonymous"), QStringLiteral("elite"),
                                  QStringLiteral("anonymous or elite")});
    cmbSSL =
        DropDownList(body, {QStringLiteral("any"), QStringLiteral("yes"), QStringLiteral("no")});
    // QSpinBox clamps setValue to its range, so a stored value outside 0..100 shows as the nearest
    // bound.
    spnMiniSpeed = ArrowsOnly(body, 0, 100, 10);
    spnMiniUptime = ArrowsOnly(body, 0, 100, 70);
    spnMiniUptimeHr = ArrowsOnly(body, 0, 240, 0);
    spnIntaval = ArrowsOnly(body, 0, 360, 10);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(22, 4, 4, 4);
    grid->setHorizontalSpacing(12);
    const QList<QPair<QLabel*, QWidget*>> rows = {{lblCountry, cmbcountry},
                                                  {lblPort, cmbPort},
                                                  {lblType, cmbType},
                                                  {lblSSL, cmbSSL},
                                                  {lblMiniSpeed, spnMiniSpeed},
                                                  {lblMiniUptime, spnMiniUptime},
                                                  {lblMiniUpTimeHr, spnMiniUptimeHr},
                                                  {lblTimeIntaval, spnIntaval}};
    // Two label/control pairs share a grid row: i = 5 (minimum uptime) goes to row 5 / 2 = 2,
    // label column (5 % 2) * 2 = 2, control column 3.
    for (int i = 0; i < rows.size(); ++i) {
        grid->addWidget(rows[i].first, i / 2, (i % 2) * 2);
        grid->addWidget(rows[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // Only the control columns 1 and 3 take extra width; the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void TOptions::CreateOtherGroup() {
    GroupBoxOther = new TCollapsibleGroup(kOtherHeight, true, this);
    GroupBoxOther->setFixedWidth(kWidth);
    RatioBtn2 = GroupBoxOther->Radio();
    Image2 = GroupBoxOther->ClickArea();
    QWidget* body = GroupBoxOther->Body();
    sLabelFX23 = new QLabel(body);
    EditCustomURL = new QLineEdit(body);
    // Disabled from the start to match the checked VIP button; RatioBtn2Click enables them.
    sLabelFX23->setEnabled(false);
    EditCustomURL->setEnabled(false);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(22, 0, 4, 0);
    row->addWidget(sLabelFX23);
    row->addWidget(EditCustomURL, 1);
}

void TOptions::CreateSettingsGroup() {
    GroupBoxSettings = new TCollapsibleGroup(kSettingsHeight, false, this);
    GroupBoxSettings->setFixedWidth(kWidth);
    Image3 = GroupBoxSettings->ClickArea();
    QWidget* body = GroupBoxSettings->Body();
    cbAutoDownload = new QCheckBox(body);
    spnAutoDownload = ArrowsOnly(body, 1, 99999999, 10);
    cbAutoSwitch = new QCheckBox(body);
    spnAutoChange = ArrowsOnly(body, 1, 99999999, 5);
    RatioGroupSort = new QCheckBox(body);
    CmbSort = DropDownList(body);
    cbKeepHistory = new QCheckBox(body);
    spnHours = ArrowsOnly(body, 1, 720, 24);
    cbRemoveProxy = new QCheckBox(body);
    cbLocalProxy = new QCheckBox(body);
    eLocalProxyServer = new QLineEdit(body);
    eLocalProxyServer->setPlaceholderText(QStringLiteral("ip:port"));
    // All dependents start disabled; the check boxes' handlers enable them once LoadControls has
    // set the boxes.
    for (QWidget* dependent :
         {static_cast<QWidget*>(spnAutoDownload), static_cast<QWidget*>(spnAutoChange),
          static_cast<QWidget*>(CmbSort), static_cast<QWidget*>(spnHours),
          static_cast<QWidget*>(eLocalProxyServer)})
        dependent->setEnabled(false);
    lblBrowser = new QLabel(body);
    cmbBrowser = DropDownList(body, kBrowsers);
    lblLanguage = new QLabel(body);
    cmbLanguage = DropDownList(body, kLanguages);
    cbAutostart = new QCheckBox(body);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(4, 4, 4, 4);
    Pair(grid, 0, cbAutoDownload, spnAutoDownload);
    Pair(grid, 1, cbAutoSwitch, spnAutoChange);
    Pair(grid, 2, RatioGroupSort, CmbSort);
    Pair(grid, 3, cbKeepHistory, spnHours);
    Pair(grid, 4, cbRemoveProxy, nullptr);
    // The local proxy box and its address field each span both columns, one above the other.
    grid->addWidget(cbLocalProxy, 5, 0, 1, 2);
    grid->addWidget(eLocalProxyServer, 6, 0, 1, 2);
    Pair(grid, 7, lblBrowser, cmbBrowser);
    Pair(grid, 8, lblLanguage, cmbLanguage);
    grid->addWidget(cbAutostart, 9, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 170);
}

void TOptions::CreateButtons() {
    sPanel1 = new QWidget(this);
    btnClearHistory = new QPushButton(sPanel1);
    OKBtn = new QPushButton(sPanel1);
    // Enter in the dialog presses OK.
    OKBtn->setDefault(true);
    auto* row = new QHBoxLayout(sPanel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(btnClearHistory);
    row->addStretch();
    row->addWidget(OKBtn);
    for (QPushButton* b : {btnClearHistory, OKBtn})
        b->setMinimumSize(170, 30);
}

void TOptions::ConnectHandlers() {
    // Caption clicks fold and unfold the three groups.
    Image1->SetOnClick([this] { Image1Click(); });
    Image2->SetOnClick([this] { Image2Click(); });
    Image3->SetOnClick([this] { Image3Click(); });
    // A click on the checked one would uncheck it: the buttons are not exclusive on their own.
    const auto source = [this](QRadioButton* self, QRadioButton* other,
                               void (TOptions::*chosen)()) {
        // When checked, the matching click handler runs. When unchecked while the other button is
        // also unchecked, this one is checked again, so at least one stays checked. RatioBtn1Click
        // unchecks RatioBtn2, whose handler then sees RatioBtn1 checked and leaves it.
        connect(self, &QRadioButton::toggled, this, [=, this](bool checked) {
            if (checked)
                (this->*chosen)();
            else if (!other->isChecked())
                self->setChecked(true);
        });
    };
    source(RatioBtn1, RatioBtn2, &TOptions::RatioBtn1Click);
    source(RatioBtn2, RatioBtn1, &TOptions::RatioBtn2Click);
    // These follow toggled rather than clicked, so changes made in code run them as well.
    connect(cbAutoDownload, &QCheckBox::toggled, this, [this] { cbAutoDownloadClick(); });
    connect(cbAutoSwitch, &QCheckBox::toggled, this, [this] { cbAutoSwitchClick(); });
    connect(cbKeepHistory, &QCheckBox::toggled, this, [this] { cbKeepHistoryClick(); });
    connect(cbLocalProxy, &QCheckBox::toggled, this, [this] { cbLocalProxyClick(); });
    connect(RatioGroupSort, &QCheckBox::toggled, this, [this] { RatioGroupSortClick(); });
    connect(btnClearHistory, &QPushButton::clicked, this, [this] { btnClearHistoryClick(); });
    // ssClick may decline and leave the dialog open.
    connect(OKBtn, &QPushButton::clicked, this, [this] { ssClick(); });
}

void TOptions::Toggle(TCollapsibleGroup& group, bool state, void (TProgramConfig::*store)(bool)) {
    (FContext.ProgramConfig->*store)(state);
    group.SetExpanded(state);
}

void TOptions::Image1Click() {
    Toggle(*GroupBoxVIP, !FContext.ProgramConfig->GroupBoxVIPState(),
           &TProgramConfig::SetGroupBoxVIPState);
}

void TOptions::Image2Click() {
    Toggle(*GroupBoxOther, !FContext.ProgramConfig->GroupBoxFreeState(),
           &TProgramConfig::SetGroupBoxFreeState);
}

void TOptions::Image3Click() {
    Toggle(*GroupBoxSettings, !FContext.ProgramConfig->GroupBoxSettingsState(),
           &TProgramConfig::SetGroupBoxSettingsState);
}

void TOptions::FormShow() {
    // The order matters: Translate fills CmbSort's items before LoadControls picks one. The
    // country combos are filled or emptied before RatioBtn1Click checks their count.
    Translate();
    LoadCountryChoices();
    LoadControls();
}

void TOptions::Translate() {
    const TFormTexts t(FContext.ProgramConfig->Language());
    GroupBoxVIP->SetCaption(
        t.Plain("Options_GroupVIP", QStringLiteral("Use our premium VIP service")));
    GroupBoxSettings->SetCaption(
        t.Plain("Options_GroupGeneral", QStringLiteral("General program settings")));
    lblCountry->setText(t.Plain("Options_Country", QStringLiteral(" Proxy Country")));
    lblPort->setText(t.Plain("Options_Port", QStringLiteral("Proxy Port")));
    lblType->setText(t.Plain("Options_Type", QStringLiteral("Proxy Type")));
    lblSSL->setText(t.Plain("Options_SSL", QStringLiteral("Support SSL/HTTPS")));
    lblMiniSpeed->setText(
        t.Plain("Options_MiniSpped", QStringLiteral("Min. Proxy Speed (kb/sec)")));
    lblMiniUptime->setText(t.Plain("Options_MiniUpTime", QStringLiteral("Min. Uptime (%)")));
    lblMiniUpTimeHr->setText(
        t.Plain("Options_MiniUpTimeH", QStringLiteral("Min. Uptime ( Hours)")));
    lblTimeIntaval->setText(t.Plain("Options_TimeIntaval", QStringLiteral("Time Intaval (min)")));
    GroupBoxOther->SetCaption(t.Plain(
        "Options_GroupOther", QStringLiteral("Use your own URL (3rd party proxy service)")));
    cbAutoDownload->setText(
        t.Text("Options_AutoDownload", QStringLiteral("Automaticlly download")));
    cbAutoSwitch->setText(t.Text("Options_AutoSwitch", QStringLiteral("Automaticlly change")));
    cbRemoveProxy->setText(
        t.Text("Options_RemoveProxySwitch", QStringLiteral("Remove proxy server on switch")));
    RatioGroupSort->setText(t.Text("Options_GroupSort", QStringLiteral("Sort proxy servers by")));
    // Cleared first so repeated showings do not add the items twice; this drops the selection,
    // which LoadControls sets again.
    CmbSort->clear();
    CmbSort->addItems({t.Text("Options_GroupSort1", QStringLiteral("country")),
                       t.Text("Options_GroupSort2", QStringLiteral("port")),
                       t.Text("Options_GroupSort3", QStringLiteral("rating"))});
    cbKeepHistory->setText(t.Text("Options_KeepHistory", QStringLiteral("Keep proxy history for")));
    cbLocalProxy->setText(
        t.Text("Options_UseLocalProxy", QStringLiteral("Use local proxy server")));
    sLabelFX23->setText(t.Plain("Options_URL", QStringLiteral("URL")));
    lblBrowser->setText(t.Plain("Options_Browser", QStringLiteral("Please choose your browser")));
    lblLanguage->setText(t.Plain("Options_Languag", QStringLiteral("Language")));
    cbAutostart->setText(t.Text("Options_Autostart", QStringLiteral("Start with the desktop")));
    btnClearHistory->setText(t.Text("Btn_ClearHostory", QStringLiteral("Clear History")));
    OKBtn->setText(t.Text("OKBtn", QStringLiteral("OK")));
    t.SetTitle(*this, "sTitlePreferences", QStringLiteral("Preferences"));
}

void TOptions::LoadCountryChoices() {
    // The lists live in the shared context, so once a download has worked, later showings fill the
    // combos without a new one.
    if (!FContext.Country->isEmpty()) {
        FillCountryCombos();
        return;
    }
    for (QComboBox* combo : {cmbcountry, cmbPort}) {
        combo->clear();
        // Until the choices arrive, the combos are empty, disabled and show the loading text.
        combo->setPlaceholderText(FContext.ms->sLoading);
        combo->setEnabled(false);
    }
    StartCountryDownload();
}

// The download runs on a thread of its own and hands its result to the dialog's thread. A
// showing while one runs starts no second one.
void TOptions::StartCountryDownload() {
    // FLoading stays true until CountryListLoaded runs on the dialog's thread.
    if (FLoading) return;
    FLoading = true;
    // Assigning to a joinable std::thread calls std::terminate, so an earlier, finished worker is
    // joined first.
    if (FDownload.joinable()) FDownload.join();
    // The download function is copied into the worker, so the thread does not read FContext while
    // the dialog uses it.
    FDownload = std::thread([this, download = FContext.DownloadCountryData] {
        QStringList countries, ports;
        bool ok = false;
        try {
            // An empty function or any exception counts as failure, so the posted result always
            // arrives.
            ok = download && download(countries, ports);
        } catch (...) {
            ok = false;
        }
        // Both lists are copied into the posted call, since the worker's locals end with the
        // thread.
        PostToThreadOf(this, [=, this] { CountryListLoaded(ok, countries, ports); });
    });
}

void TOptions::CountryListLoaded(bool ok, const QStringList& countries, const QStringList& ports) {
    // Cleared on failure too, so the next showing can try again.
    FLoading = false;
    if (!ok) {
        // After a failure the combos stay empty and disabled with the loading text.
        FContext.Warn(FContext.ms->sErrorLoadingData);
        return;
    }
    *FContext.Country = countries;
    *FContext.Ports = ports;
    FillCountryCombos();
    // Enabling follows the source chosen while the download was running.
    const bool vip = RatioBtn1->isChecked();
    cmbcountry->setEnabled(vip);
    cmbPort->setEnabled(vip);
}

void TOptions::FillCountryCombos() {
    cmbcountry->clear();
    cmbPort->clear();
    for (QComboBox* combo : {cmbcountry, cmbPort})
        combo->setPlaceholderText(QString());
    AddLabels(cmbcountry, *FContext.Country);
    AddLabels(cmbPort, *FContext.Ports);
    // The stored keys are selected again; a key no longer offered leaves no selection.
    SelectKey(cmbcountry, *FContext.Country, FContext.ProgramConfig->Country());
    SelectKey(cmbPort, *FContext.Ports, FContext.ProgramConfig->Port());
}

void TOptions::LoadControls() {
    const TProgramConfig& c = *FContext.ProgramConfig;
    SelectText(cmbType, c.ProxyType());
    SelectText(cmbSSL, c.SupportSSL());
    SelectText(cmbLanguage, c.Language());
    SelectText(cmbBrowser, c.Browser());
    spnMiniSpeed->setValue(c.MiniSpeed());
    spnMiniUptime->setValue(c.MiniUptime());
    spnMiniUptimeHr->setValue(c.MiniUptimeHr());
    spnIntaval->setValue(c.TimeInteval());
    // Checking a button that is already checked runs no handler; the state must hold anyway.
    (c.VIP() ? RatioBtn1 : RatioBtn2)->setChecked(true);
    // Runs the handler even when the button was already checked, so the enabled states match the
    // source.
    c.VIP() ? RatioBtn1Click() : RatioBtn2Click();
    EditCustomURL->setText(c.CustomURL());
    cbRemoveProxy->setChecked(c.RemoveProxyOnSwitch());
    cbAutoDownload->setChecked(c.AutoDownloadProxy());
    spnAutoDownload->setValue(c.AutoDownloadInterval());
    cbAutoSwitch->setChecked(c.AutoChangeProxy());
    spnAutoChange->setValue(c.AutoChangeInterval());
    // Keeps the index among the three sort items: a stored 4 becomes 1.
    CmbSort->setCurrentIndex(int(c.SortOption()) % 3);
    cbKeepHistory->setChecked(c.KeepHistory());
    spnHours->setValue(c.KeepHistoryHours());
    cbLocalProxy->setChecked(c.UseLocalProxy());
    eLocalProxyServer->setText(c.LocalProxyIp());
    RatioGroupSort->setChecked(c.Sort());
    cbAutostart->setChecked(AutostartEnabled());
    // setChecked with an unchanged state emits no toggled, so each dependent's enabled state is
    // set here directly.
    for (auto handler : {&TOptions::cbAutoDownloadClick, &TOptions::cbAutoSwitchClick,
                         &TOptions::cbKeepHistoryClick, &TOptions::cbLocalProxyClick,
                         &TOptions::RatioGroupSortClick})
        (this->*handler)();
}

void TOptions::cbAutoDownloadClick() {
    spnAutoDownload->setEnabled(cbAutoDownload->isChecked());
}

void TOptions::cbAutoSwitchClick() {
    spnAutoChange->setEnabled(cbAutoSwitch->isChecked());
}

void TOptions::cbKeepHistoryClick() {
    spnHours->setEnabled(cbKeepHistory->isChecked());
}

void TOptions::cbLocalProxyClick() {
    eLocalProxyServer->setEnabled(cbLocalProxy->isChecked());
}

void TOptions::RatioGroupSortClick() {
    CmbSort->setEnabled(RatioGroupSort->isChecked());
}

void TOptions::SetVIPControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblCountry, lblPort, lblType, lblSSL,
                                                      lblMiniSpeed, lblMiniUptime, lblMiniUpTimeHr,
                                                      lblTimeIntaval, cmbType, cmbSSL, spnMiniSpeed,
                                                      spnMiniUptime, spnMiniUptimeHr, spnIntaval})
        w->setEnabled(enabled);
    // The country and port combos are enabled only when they hold choices, so during a download
    // they stay disabled until CountryListLoaded.
    const bool lists = enabled && cmbcountry->count() > 0;
    cmbcountry->setEnabled(lists);
    cmbPort->setEnabled(lists);
}

void TOptions::RatioBtn1Click() {
    // The other button has to be unchecked here because the two are not auto-exclusive.
    RatioBtn2->setChecked(false);
    sLabelFX23->setEnabled(false);
    EditCustomURL->setEnabled(false);
    SetVIPControlsEnabled(true);
}

void TOptions::RatioBtn2Click() {
    RatioBtn1->setChecked(false);
    sLabelFX23->setEnabled(true);
    EditCustomURL->setEnabled(true);
    SetVIPControlsEnabled(false);
}

void TOptions::btnClearHistoryClick() {
    // Clears at once through the configuration's pointer, without waiting for OK.
    FContext.ProgramConfig->BanedProxy()->clear();
}

bool TOptions::ssClick() {
    // A failed check returns before anything is written, so the configuration stays unchanged.
    if (!SourceChecked()) return false;
    WriteSettings();
    ApplyAutostart();
    // WriteSettings does not store the browser, so ChangeBrowser still compares against the old
    // choice.
    ChangeBrowser();
    FContext.ProgramConfig->SetSort(RatioGroupSort->isChecked());
    if (FContext.LoadProxyClick) FContext.LoadProxyClick(this);
    accept();
    return true;
}

// The custom address must answer; the service needs a country and a port.
bool TOptions::SourceChecked() {
    if (!RatioBtn1->isChecked()) {
        if (CustomUrlReachable()) return true;
        FContext.Warn(FContext.ms->sInvalidCustomUrl);
        return false;
    }
    QString message;
    // When both are missing, the two messages are joined with "\r\n" into one warning.
    if (cmbcountry->currentIndex() < 0) message = FContext.ms->sSelectCountry;
    if (cmbPort->currentIndex() < 0) message += QStringLiteral("\r\n") + FContext.ms->sSelectPort;
    if (message.isEmpty()) return true;
    FContext.Warn(message);
    return false;
}

bool TOptions::CustomUrlReachable() const {
    try {
        // The GET runs on the dialog's thread and blocks it for up to kUrlCheckTimeoutMs. The body
        // is discarded: any returned reply counts as reachable, and any exception counts as not.
        THttpClient client;
        client.SetHandleRedirects(false);
        client.SetReadTimeout(kUrlCheckTimeoutMs);
        client.GetBytes(EditCustomURL->text());
        return true;
    } catch (...) {
        return false;
    }
}

// With nothing selected (the choices have not arrived) the stored country and port stay.
void TOptions::WriteSettings() {
    TProgramConfig& c = *FContext.ProgramConfig;
    // QList::value gives an empty string for an index past the end.
    if (cmbcountry->currentIndex() >= 0)
        c.SetCountry(KeyOf(FContext.Country->value(cmbcountry->currentIndex())));
    if (cmbPort->currentIndex() >= 0)
        c.SetPort(KeyOf(FContext.Ports->value(cmbPort->currentIndex())));
    c.SetProxyType(cmbType->currentText());
    c.SetSupportSSL(cmbSSL->currentText());
    // Fixed values, written on every OK whatever the controls show.
    c.SetSupportPostGet(QStringLiteral("any"));
    c.SetMiniSpeed(spnMiniSpeed->value());
    c.SetMaxPing(15);
    c.SetMiniUptime(spnMiniUptime->value());
    c.SetMiniUptimeHr(spnMiniUptimeHr->value());
    c.SetTimeInteval(spnIntaval->value());
    c.SetVIP(RatioBtn1->isChecked());
    c.SetCustomURL(EditCustomURL->text());
    c.SetAutoDownloadProxy(cbAutoDownload->isChecked());
    c.SetAutoDownloadInterval(spnAutoDownload->value());
    c.SetAutoChangeProxy(cbAutoSwitch->isChecked());
    c.SetAutoChangeInterval(spnAutoChange->value());
    c.SetRemoveProxyOnSwitch(cbRemoveProxy->isChecked());
    // With no sort item selected, the first sort type is stored.
    c.SetSortOption(TSortType(CmbSort->currentIndex() < 0 ? 0 : CmbSort->currentIndex()));
    c.SetKeepHistory(cbKeepHistory->isChecked());
    c.SetKeepHistoryHours(spnHours->value());
    c.SetUseLocalProxy(cbLocalProxy->isChecked());
    c.SetLocalProxyIp(eLocalProxyServer->text());
    // Stored as the item's text, which Translate passes as the language on the next showing.
    c.SetLanguage(cmbLanguage->currentText());
}

// The old choice gets its settings back before the new one is pointed at the relay.
void TOptions::ChangeBrowser() {
    TProgramConfig& c = *FContext.ProgramConfig;
    if (c.Browser() == cmbBrowser->currentText()) return;
    if (FContext.RestoreBrowser) FContext.RestoreBrowser();
    c.SetBrowser(cmbBrowser->currentText());
    if (FContext.SetupBrowser) FContext.SetupBrowser();
}

// Only a change touches the entry, so an entry the user wrote by hand stays as it is.
void TOptions::ApplyAutostart() {
    // A failure becomes a warning, but ssClick still goes on and closes the dialog.
    if (cbAutostart->isChecked() == AutostartEnabled()) return;
    try {
        SetAutostart(cbAutostart->isChecked(), QCoreApplication::applicationFilePath());
    } catch (const Exception& e) {
        FContext.Warn(e.Message());
    }
}

/*
 * The proxy checker window. It builds its controls and fills a table with the records of the VIP
 * and user lists that pass the current filter, then runs the check engine over exactly the records
 * shown. Whenever the user picks a filter item, the combos are read back into ProxyFilter and the
 * rows are refilled. The engine reports each record's progress through ProxyTest and the job's end
 * through JobEnd; JobEnd re-enables the buttons and ranks the rows. Save writes both lists and the
 * filter to the program config, and the window refuses to close while worker threads are listed.
 */
#include "checker/form/ProxyChackForm.h"

#include "app/Language.h"
#include "checker/CheckSites.h"
#include "checker/form/CountryImages.h"
#include "checker/form/ProxyRows.h"
#include "dialogs/Controls.h"
#include "model/MyExceptions.h"
#include "settings/ProgramConfig.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace ProxyChackForm {

namespace {

// One width per table column, in the same order as the captions below.
const int kColumnWidths[TProxyRows::kColumns] = {120, 79, 150, 100, 70, 70, 79, 79, 79, 82};
// English captions, used when the language gives no text for "Tests_TableCol" followed by the
// column's index.
const char* const kColumnCaptions[TProxyRows::kColumns] = {
    "Country",    "Active",      "IP",    "Type", "BotNet",
    "Get & Post", "SSL (HTTPS)", "Speed", "Ping", "Info"};

// The filter value of each fixed item of the country combo, index for index.
const QStringList kRegionItems = {QStringLiteral("any"),
                                  QStringLiteral("Unknown"),
                                  QStringLiteral("USA and Canada"),
                                  QStringLiteral("The Western Europe"),
                                  QStringLiteral("The Eastern Europ"),
                                  QStringLiteral("The Arab World"),
                                  QStringLiteral("The Western Asia"),
                                  QStringLiteral("The Eastern Asia")};
// FCountryCode starts as a copy of this list, and AddFilterChoices appends one code for each
// country item it adds. That keeps the country combo's current index valid as an index into
// FCountryCode.
const QStringList kRegionCodes = {
    QStringLiteral("Any"),
    QStringLiteral("NN"),
    QStringLiteral("US,CA"),
    QStringLiteral("AD,AT,BE,DK,FI,FR,DE,GI,GR,IS,IT,IE,LI,LU,MT,MC,NO,NL,PT,SM,ES,SE,CH"),
    QStringLiteral("AL,BY,BA,BG,HR,CZ,EE,HU,LV,LT,MK,PL,RP,RU,RS,SK,SL,UA"),
    QStringLiteral("DZ,BH,KM,DJ,EG,ER,IQ,JO,KW,LB,LY,MR,MA,OM,QA,SA,SO,SD,SY,TN,AE,YE"),
    QStringLiteral("AM,AZ,BH,CY,GE,IQ,IL,JO,KW,LB,OM,QA,SA,SY,TR,AE,YE"),
    QStringLiteral("CN,JP,MO,MN,TW")};

// The order any, yes, no is the tri-state value. SetCombosFromFilter and ReadFilterFromCombos
// convert directly between this combo index and TTriState.
const QStringList kAnyYesNo = {QStringLiteral("any"), QStringLiteral("yes"), QStringLiteral("no")};

// Above any real speed or ping, so the first real value replaces it.
constexpr long double kAboveAny = 9999999999999999.99L;

// The item whose text is `text`, else `fallback`.
void SelectText(QComboBox* combo, const QString& text, int fallback) {
    // MatchFixedString together with MatchCaseSensitive asks for a whole, exact, case-sensitive
    // match.
    const int i = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    combo->setCurrentIndex(i >= 0 ? i : fallback);
}

// Returns the first case-insensitive match, or -1 when there is none.
int IndexWithoutCase(const QStringList& list, const QString& text) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString WholeNumber(long double value) {
    // Truncates toward zero, so 15.9 gives "15". This lets a stored speed or ping be compared with
    // the whole-number combo items.
    return QString::number(static_cast<long long>(std::trunc(value)));
}

} // namespace

TProxyCheck::TProxyCheck(TFormContext context, QWidget* owner)
    : TProgramDialog(owner), FContext(std::move(context)) {
    FormCreate();
}

// The engine goes first (it waits for its workers), then the lists and the filter.
TProxyCheck::~TProxyCheck() {
    KSProxyTest.reset();
}

void TProxyCheck::FormCreate() {
    // The engine calls both handlers on this window's thread, so they may change the rows and
    // labels directly.
    KSProxyTest = std::make_unique<TKSProxyTest>();
    KSProxyTest->SetOnProxyTest(
        [this](QObject*, TProxtData* proxy, TChackAction action) { ProxyTest(proxy, action); });
    KSProxyTest->SetOnJobEnd([this](QObject*) { JobEnd(); });
    ProxyFilter = std::make_unique<TProxyFilter>();
    FCountryList = std::make_unique<TCountryImages>();
    // The test sites are registered once here. Each job shuffles these lists and hands them to the
    // workers in rotation.
    AddCheckSites(*KSProxyTest, CheckSites());
    CreateControls();
    LayOut();
    // Translate sets the column captions through FRows, so it must run after CreateControls has
    // made the row model.
    Translate();
    // The fixed codes line up with the fixed region items that CreateControls put into cmbcountry.
    FCountryCode = kRegionCodes;
    // The handlers are connected last, once every control they use exists.
    ConnectHandlers();
}

void TProxyCheck::CreateControls() {
    gbTests = new QGroupBox(this);
    CheckBoxInfo = new QCheckBox(gbTests);
    CheckBoxSpeed = new QCheckBox(gbTests);
    CheckBoxBotnet = new QCheckBox(gbTests);
    CheckBoxHttps = new QCheckBox(gbTests);
    // All four tests start checked.
    for (QCheckBox* box : {CheckBoxInfo, CheckBoxSpeed, CheckBoxBotnet, CheckBoxHttps})
        box->setChecked(true);
    BtnStart = new QPushButton(this);
    BtnStop = new QPushButton(this);
    BtnStop->setEnabled(false);
    BtnReset = new QPushButton(this);
    sGroupBox2 = new QGroupBox(this);
    lblThreads = new QLabel(sGroupBox2);
    lblTimeOutBasic = new QLabel(sGroupBox2);
    lblTimeOutSpeed = new QLabel(sGroupBox2);
    SpinEdit1 = ArrowsOnly(sGroupBox2, 1, 100, 5);
    TimeOutBasic = ArrowsOnly(sGroupBox2, 1, 60, 10);
    TimeOutSpeed = ArrowsOnly(sGroupBox2, 1, 60, 30);
    sGroupBox1 = new QGroupBox(this);
    for (QLabel** label : {&lblCountry, &lblPort, &lblType, &lblSSL, &lblPost, &lblBotNet,
                           &lblMiniSpeed, &lblMaxPing})
        *label = new QLabel(sGroupBox1);
    cmbcountry = DropDownList(sGroupBox1, kRegionItems);
    cmbPort = DropDownList(sGroupBox1, {QStringLiteral("any")});
    cmbType = DropDownList(sGroupBox1, {QStringLiteral("any"), QStringLiteral("transparent"),
                                        QStringLiteral("anonymous"), QStringLiteral("elite"),
                                        QStringLiteral("anonymous or elite")});
    cmbSSL = DropDownList(sGroupBox1, kAnyYesNo);
    cmbPost = DropDownList(sGroupBox1, kAnyYesNo);
    cmbBotNet = DropDownList(sGroupBox1, kAnyYesNo);
    spnMiniSpeed = DropDownList(sGroupBox1, {"0", "5", "10", "20", "30", "40", "50"});
    spnMaxPing = DropDownList(sGroupBox1, {"5", "10", "15", "20", "25", "30"});
    // Fifteen is the default maximum ping. SetCombosFromFilter keeps this choice when the stored
    // value matches no item.
    spnMaxPing->setCurrentText(QStringLiteral("15"));

    // The row model takes the image index of each row's country from FCountryList and draws that
    // image.
    FRows = new TProxyRows(*FContext.ms, *FCountryList, this);
    ProxyList = new QTableView(this);
    ProxyList->setModel(FRows);
    // The table is read-only, and a selection is always one whole row.
    ProxyList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProxyList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProxyList->setSelectionMode(QAbstractItemView::SingleSelection);
    ProxyList->setShowGrid(false);
    ProxyList->setWordWrap(false);
    ProxyList->setIconSize(QSize(TCountryImages::kSize, TCountryImages::kSize));
    ProxyList->verticalHeader()->hide();
    // A fixed row height of 22 leaves room for the 20-pixel icons set above.
    ProxyList->verticalHeader()->setDefaultSectionSize(22);
    ProxyList->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ProxyList->horizontalHeader()->setHighlightSections(false);
    for (int i = 0; i < TProxyRows::kColumns; ++i)
        ProxyList->setColumnWidth(i, kColumnWidths[i]);
    lblProgress = new QLabel(this);
    BtnDelDead = new QPushButton(this);
    BtnSave = new QPushButton(this);
    BtnCancel = new QPushButton(this);
}

void TProxyCheck::LayOut() {
    auto* tests = new QGridLayout(gbTests);
    tests->addWidget(CheckBoxInfo, 0, 0);
    tests->addWidget(CheckBoxBotnet, 0, 1);
    tests->addWidget(CheckBoxSpeed, 1, 0);
    tests->addWidget(CheckBoxHttps, 1, 1);

    auto* settings = new QGridLayout(sGroupBox2);
    settings->addWidget(lblThreads, 0, 0);
    settings->addWidget(SpinEdit1, 0, 1);
    settings->addWidget(lblTimeOutBasic, 1, 0);
    settings->addWidget(TimeOutBasic, 1, 1);
    settings->addWidget(lblTimeOutSpeed, 2, 0);
    settings->addWidget(TimeOutSpeed, 2, 1);
    settings->setColumnStretch(0, 1);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BtnStart, BtnStop, BtnReset}) {
        b->setMinimumWidth(150);
        buttons->addWidget(b);
    }
    buttons->addStretch();

    auto* top = new QHBoxLayout;
    top->addWidget(gbTests, 3);
    top->addWidget(sGroupBox2, 3);
    top->addLayout(buttons, 0);

    auto* filter = new QGridLayout(sGroupBox1);
    const QList<QPair<QLabel*, QComboBox*>> pairs = {
        {lblCountry, cmbcountry},     {lblPort, cmbPort},
        {lblType, cmbType},           {lblSSL, cmbSSL},
        {lblPost, cmbPost},           {lblBotNet, cmbBotNet},
        {lblMiniSpeed, spnMiniSpeed}, {lblMaxPing, spnMaxPing}};
    for (int i = 0; i < pairs.size(); ++i) {
        // Four label and combo pairs share a band of two grid rows. For example, i = 5 (BotNet)
        // puts its label in row 2 and its combo in row 3, both in column 1.
        filter->addWidget(pairs[i].first, (i / 4) * 2, i % 4);
        filter->addWidget(pairs[i].second, (i / 4) * 2 + 1, i % 4);
        filter->setColumnStretch(i % 4, 1);
    }

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblProgress, 1);
    for (QPushButton* b : {BtnDelDead, BtnSave, BtnCancel}) {
        b->setMinimumWidth(150);
        bottom->addWidget(b);
    }

    auto* form = new QVBoxLayout(this);
    form->addLayout(top);
    form->addWidget(sGroupBox1);
    form->addWidget(ProxyList, 1);
    form->addLayout(bottom);
    setFixedSize(947, 651);
}

void TProxyCheck::Translate() {
    const TFormTexts t(FContext.ProgramConfig->Language());
    lblCountry->setText(t.Plain("Options_Country", QStringLiteral(" Proxy Country")));
    lblPort->setText(t.Plain("Options_Port", QStringLiteral("Proxy Port")));
    lblType->setText(t.Plain("Options_Type", QStringLiteral("Proxy Type")));
    lblBotNet->setText(t.Plain("ProxyIsBotnet", QStringLiteral("Proxy is BotNet")));
    lblSSL->setText(t.Plain("Options_SSL", QStringLiteral("Support SSL/HTTPS")));
    lblPost->setText(t.Plain("Options_POST_GET", QStringLiteral("Support POST / GET")));
    lblMiniSpeed->setText(
        t.Plain("Options_MiniSpped", QStringLiteral("Min. Proxy Speed (kb/sec)")));
    lblMaxPing->setText(t.Plain("Options_MaxPing", QStringLiteral("Max. Proxy Ping (sec)")));
    lblThreads->setText(t.Plain("Tests_Threads", QStringLiteral("Threads")));
    lblTimeOutBasic->setText(t.Plain("Tests_TimeOutBasic", QStringLiteral("Timeout basic tests")));
    lblTimeOutSpeed->setText(t.Plain("Tests_TimeOutSpeed", QStringLiteral("Timeout speed tests")));
    gbTests->setTitle(t.Text("Tests_Tests", QStringLiteral("Tests")));
    CheckBoxSpeed->setText(t.Text("Tests_Speed", QStringLiteral("Speed")));
    CheckBoxBotnet->setText(t.Text("Tests_Botnet", QStringLiteral("Botnet")));
    CheckBoxInfo->setText(t.Text("Tests_Info", QStringLiteral("Info")));
    CheckBoxHttps->setText(t.Text("Tests_SSL", QStringLiteral("SSL")));
    BtnCancel->setText(t.Text("Tests_Cancel", QStringLiteral("Cancel")));
    BtnSave->setText(t.Text("Tests_Save", QStringLiteral("Save")));
    BtnDelDead->setText(t.Text("Tests_DelDead", QStringLiteral("Delete Dead")));
    BtnStop->setText(t.Text("Tests_Stop", QStringLiteral("Stop")));
    BtnStart->setText(t.Text("Tests_Start", QStringLiteral("Start")));
    BtnReset->setText(t.Text("Tests_Reset", QStringLiteral("Reset All Data")));
    sGroupBox2->setTitle(t.Text("Tests_Proxysettings", QStringLiteral("Proxy checker settings")));
    sGroupBox1->setTitle(t.Text("Tests_Filter", QStringLiteral("Filter proxy servers by")));
    QStringList captions;
    for (int i = 0; i < TProxyRows::kColumns; ++i) {
        // For example, column 7 (Speed) looks up "Tests_TableCol7".
        const QByteArray key = "Tests_TableCol" + QByteArray::number(i);
        captions << t.Plain(key.constData(), QString::fromLatin1(kColumnCaptions[i]));
    }
    FRows->SetCaptions(captions);
    t.SetTitle(*this, "sTitleChecker", QStringLiteral("Proxy checker"));
}

void TProxyCheck::ConnectHandlers() {
    connect(BtnStart, &QPushButton::clicked, this, [this] { BtnStartClick(); });
    connect(BtnStop, &QPushButton::clicked, this, [this] { BtnStopClick(); });
    connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
    connect(BtnDelDead, &QPushButton::clicked, this, [this] { BtnDelDeadClick(); });
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
    // Only the user's choices refresh; the window's own settings of the combos do not.
    for (QComboBox* combo :
         {cmbcountry, cmbPort, cmbType, cmbSSL, cmbPost, cmbBotNet, spnMiniSpeed, spnMaxPing})
        connect(combo, &QComboBox::activated, this, [this] { BtnRefreshClick(); });
}

void TProxyCheck::FormShow() {
    // The window works on its own copy of the stored filter; the config changes only in
    // BtnSaveClick.
    ProxyFilter->Assign(*FContext.ProgramConfig->ProxyFilter());
    // The combos must hold the list's countries and ports before SetCombosFromFilter tries to
    // select the stored ones.
    FillCombos();
    SetCombosFromFilter();
    // The refresh fills the rows; a fill before it would be thrown away at once.
    BtnRefreshClick();
}

void TProxyCheck::FillCombos() {
    AddFilterChoices(FProxyListVIP);
    AddFilterChoices(FProxyListUser);
}

void TProxyCheck::AddFilterChoices(const TProxyCollection& list) {
    for (int i = 0; i < list.Count(); ++i) {
        const TProxtData* r = list.Items(i);
        // Countries are merged by their displayed name, and the code of the first record with that
        // name is the one kept. Ports are merged by their text in the same way.
        if (cmbcountry->findText(r->Country(), Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
            cmbcountry->addItem(r->Country());
            FCountryCode << r->CountryCode();
        }
        const QString port = QString::number(r->Port());
        if (cmbPort->findText(port, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            cmbPort->addItem(port);
    }
}

void TProxyCheck::SetCombosFromFilter() {
    // A stored code missing from FCountryCode makes IndexWithoutCase return -1, which selects item
    // 0, "any".
    cmbcountry->setCurrentIndex(
        std::max(0, IndexWithoutCase(FCountryCode, ProxyFilter->Country())));
    SelectText(cmbPort, ProxyFilter->Port(), 0);
    SelectText(cmbType, ProxyFilter->ProxyType(), 0);
    // The modulo keeps any stored value within the three items any, yes and no.
    cmbSSL->setCurrentIndex(int(ProxyFilter->HttpsPost()) % 3);
    cmbPost->setCurrentIndex(int(ProxyFilter->HttpPost()) % 3);
    cmbBotNet->setCurrentIndex(int(ProxyFilter->BotNetProxy()) % 3);
    // A stored value that is no item leaves the design selection.
    SelectText(spnMiniSpeed, WholeNumber(ProxyFilter->MiniSpeed()), spnMiniSpeed->currentIndex());
    SelectText(spnMaxPing, WholeNumber(ProxyFilter->MaxPing()), spnMaxPing->currentIndex());
}

void TProxyCheck::ReadFilterFromCombos() {
    // An index outside FCountryCode, such as -1 for no selection, gives an empty code.
    ProxyFilter->SetCountry(FCountryCode.value(cmbcountry->currentIndex()));
    ProxyFilter->SetPort(cmbPort->currentText());
    ProxyFilter->SetProxyType(cmbType->currentText());
    ProxyFilter->SetHttpsPost(TTriState(cmbSSL->currentIndex()));
    ProxyFilter->SetHttpPost(TTriState(cmbPost->currentIndex()));
    ProxyFilter->SetBotNetProxy(TTriState(cmbBotNet->currentIndex()));
    // The items are whole numbers, so their text converts as shown.
    ProxyFilter->SetMiniSpeed(spnMiniSpeed->currentText().toInt());
    ProxyFilter->SetMaxPing(spnMaxPing->currentText().toInt());
    ProxyFilter->SetActive(true);
}

void TProxyCheck::BtnRefreshClick() {
    ReadFilterFromCombos();
    FillRows();
}

void TProxyCheck::FillRows() {
    FRows->BeginFill();
    AddRows(FProxyListVIP);
    AddRows(FProxyListUser);
    FRows->EndFill();
}

void TProxyCheck::AddRows(TProxyCollection& list) {
    // LinkCollection points the filter at one list. First and Next then walk the records it
    // yields, and a null pointer ends the walk.
    ProxyFilter->LinkCollection(&list);
    for (auto* item = ProxyFilter->First(); item; item = ProxyFilter->Next()) {
        auto* record = static_cast<TProxtData*>(item);
        // Each row receives its country's image index; a country seen for the first time has its
        // flag appended then.
        FRows->Add(record, FCountryList->IndexOf(record->CountryCode()));
    }
}

TTests TProxyCheck::ChosenTests() const {
    // Dead-or-alive is always included. Info adds one of the two type tests, chosen by the Botnet
    // box, so Botnet alone adds nothing. For example, Info and Speed checked without Botnet give
    // bits 1 + 4 + 16 = 21.
    std::uint8_t bits = 1u << ttDeadOrAlive;
    if (CheckBoxInfo->isChecked())
        bits |= 1u << (CheckBoxBotnet->isChecked() ? ttTest1 : ttTest1NoBootnet);
    if (CheckBoxSpeed->isChecked()) bits |= 1u << ttSpeed;
    if (CheckBoxHttps->isChecked()) bits |= 1u << ttHttps;
    return TTests::FromBits(bits);
}

// Queues exactly the records the filter yields at this moment, counting each into FJobTotal.
void TProxyCheck::QueueShown(TProxyCollection& list) {
    ProxyFilter->LinkCollection(&list);
    for (auto* item = ProxyFilter->First(); item; item = ProxyFilter->Next()) {
        KSProxyTest->AddProxyServer(static_cast<TProxtData*>(item));
        ++FJobTotal;
    }
}

void TProxyCheck::BtnStartClick() {
    SetRunning(true);
    KSProxyTest->ClearProxyList();
    FJobTotal = 0;
    // FJobChecked is a set, so a record reported done more than once counts only once in the
    // progress.
    FJobChecked.clear();
    QueueShown(FProxyListVIP);
    QueueShown(FProxyListUser);
    FRows->SetAllInfo(TProxyRows::inPending);
    ShowProgress();
    try {
        // The spin boxes hold seconds and the engine expects milliseconds, so 10 becomes 10000.
        KSProxyTest->CheckProxyServer(ChosenTests(), TimeOutBasic->value() * 1000,
                                      TimeOutSpeed->value() * 1000,
                                      std::uint8_t(SpinEdit1->value()));
    } catch (const Exception& e) {
        // CheckProxyServer throws when a job is already running. The buttons then follow whether
        // workers are still listed.
        SetRunning(KSProxyTest->IsThreadsActive());
        FContext.Warn(e.Message());
    }
}

void TProxyCheck::SetRunning(bool running) {
    for (QPushButton* b : {BtnDelDead, BtnSave, BtnReset, BtnCancel, BtnStart}) {
        b->setEnabled(!running);
        b->update();
    }
    BtnStop->setEnabled(running);
    BtnStop->update();
}

void TProxyCheck::ShowProgress() {
    // Shows, for example, "3 / 12": records reported done, then records queued.
    lblProgress->setText(QStringLiteral("%1 / %2").arg(FJobChecked.size()).arg(FJobTotal));
}

void TProxyCheck::ProxyTest(TProxtData* proxy, TChackAction action) {
    const int row = proxy ? FRows->RowOf(proxy) : -1;
    if (row < 0) return; // hidden by a filter change during the job, or no record
    switch (action) {
    case caChacking:
        FRows->SetInfo(row, TProxyRows::inChecking);
        break;
    case caError:
        FRows->SetInfo(row, TProxyRows::inError);
        break;
    case caDone:
        // caDone also arrives for records whose worker was ended by force, and those count toward
        // the progress too.
        FRows->RecordChanged(row);
        FRows->SetInfo(row, TProxyRows::inDone);
        FJobChecked.insert(proxy);
        ShowProgress();
        break;
    case caPending:
        break; // the start has written it already
    }
}

void TProxyCheck::JobEnd() {
    if (!KSProxyTest->IsThreadsActive()) FContext.Warn(FContext.ms->sCheckingFinished);
    SetRunning(false);
    // The rows are ranked again after each job so that their ranks reflect the new speeds and
    // pings.
    RankRows();
}

// Speed and ping points are scaled between the best and the worst complete record shown.
void TProxyCheck::RankRows() {
    // Only records with complete data and a non-negative value set the bounds. With speeds of 100
    // and 600, each speed point is (600 - 100) / 50 = 10. When no record qualifies, the maximum
    // stays at -1 and the step is 0.
    long double minSpeed = kAboveAny, minPing = kAboveAny, maxSpeed = -1, maxPing = -1;
    for (int i = 0; i < FRows->Count(); ++i) {
        const TProxtData* r = FRows->Record(i);
        if (!r->DataCompleat()) continue;
        if (r->Speed() >= 0) {
            minSpeed = std::min(minSpeed, r->Speed());
            maxSpeed = std::max(maxSpeed, r->Speed());
        }
        if (r->Ping() >= 0) {
            minPing = std::min(minPing, r->Ping());
            maxPing = std::max(maxPing, r->Ping());
        }
    }
    const long double speedPerPoint = maxSpeed == -1 ? 0 : (maxSpeed - minSpeed) / 50;
    const long double pingPerPoint = maxPing == -1 ? 0 : (maxPing - minPing) / 30;
    for (int i = 0; i < FRows->Count(); ++i)
        FRows->Record(i)->MakeRank(50, 30, speedPerPoint, pingPerPoint, minSpeed, minPing);
}

void TProxyCheck::BtnStopClick() {
    // Workers are asked to stop after their current test. Any still running 5000 ms later are
    // ended by force.
    KSProxyTest->StopTest(true, 5000);
}

void TProxyCheck::BtnResetClick() {
    // Only the records the filter yields in each list are marked untested; the rows are then
    // refilled to show the change.
    for (TProxyCollection* list : {&FProxyListVIP, &FProxyListUser}) {
        ProxyFilter->LinkCollection(list);
        for (auto* item = ProxyFilter->First(); item; item = ProxyFilter->Next())
            static_cast<TProxtData*>(item)->SetTested(false);
    }
    FillRows();
}

// Only shown rows go; a record hidden by the filter stays whatever its state.
void TProxyCheck::BtnDelDeadClick() {
    QSet<const TProxtData*> deleted;
    // The walk goes from the last row backward. The deleted set keeps a record that appears twice
    // from being deleted twice, and all its rows are dropped in the single pass after the loop.
    for (int i = FRows->Count() - 1; i >= 0; --i) {
        TProxtData* r = FRows->Record(i);
        if (r->Alive() != tsFalse || deleted.contains(r)) continue;
        deleted.insert(r);
        r->Collection()->DeleteAt(r->Index());
    }
    FRows->RemoveIf([&](const TProxtData* r) { return deleted.contains(r); });
}

void TProxyCheck::BtnSaveClick() {
    // Ranks are recomputed, and the filter is read from the combos, so that what gets stored
    // matches what is shown.
    RankRows();
    ReadFilterFromCombos();
    TProgramConfig& config = *FContext.ProgramConfig;
    config.SetProxyList(FProxyListVIP);
    config.SetProxyListUser(FProxyListUser);
    config.SetProxyFilter(*ProxyFilter);
    FContext.RebuildMenu();
    close();
}

void TProxyCheck::BtnCancelClick() {
    close();
}

bool TProxyCheck::FormCloseQuery() {
    // Closing is allowed only once the engine lists no running workers.
    if (!KSProxyTest->IsThreadsActive()) return true;
    FContext.Warn(FContext.ms->sCheckinNotFinished);
    return false;
}

void TProxyCheck::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery())
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Escape and the caller's accept or reject end the window too; the same rule holds.
void TProxyCheck::done(int result) {
    if (KSProxyTest->IsThreadsActive()) {
        // Shows the same warning and leaves the window open.
        FormCloseQuery();
        return;
    }
    QDialog::done(result);
}

} // namespace ProxyChackForm

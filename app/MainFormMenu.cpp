// The tray icon and its menu: the items, the proxy submenu, the enabled states and texts.
#include "app/CoolTrayIcon.h"
#include "app/MainFormCode.h"

#include "app/ServiceAddress.h"
#include "app/UsageHistory.h"
#include "country/CountryDatabase.h"
#include "menu/MenuItemEx.h"
#include "menu/MenuSkin.h"
#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"
#include "settings/ProgramConfig.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QUrl>

// Resources of a static library are registered only when asked for by name.
static void InitAppResources() {
    Q_INIT_RESOURCE(app);
}

namespace {

constexpr int kItemHeight = 25;
// Height of the separator between the user's proxies and the others in the proxy submenu;
// kMenuSeparatorHeight is the thinner one in the main menu.
constexpr int kSeparatorHeight = 8;
constexpr int kMenuSeparatorHeight = 2;
// RotatingGlobe loads frames numbered 1 to 20, so the resource names run from "Layer 1" to "Layer
// 20".
constexpr int kGlobeFrames = 20;

// A single frame, used while the proxy is disabled; with cycling off, frame index 0 is this icon.
QList<QIcon> GlobeStopped() {
    return {QIcon(QStringLiteral(":/icons/rotating_globe-2_stopped_gray"))};
}

QList<QIcon> RotatingGlobe() {
    QList<QIcon> frames;
    for (int i = 1; i <= kGlobeFrames; ++i)
        frames << QIcon(QStringLiteral(":/icons/rotating_globe-2_Layer %1").arg(i));
    return frames;
}

} // namespace

// Registers the "app" resources before anything else, since every ":/icons/..." path in the two
// helpers above resolves only after that. The tray's click toggles the proxy, passing the icon
// itself as a non-null sender so it counts as a user command. Right-button release opens the menu
// through CoolTrayIcon1MouseUp.
void TMainForm::CreateTrayIcon() {
    InitAppResources();
    CoolTrayIcon1 = new TCoolTrayIcon(this);
    CoolTrayIcon1->SetIconList(GlobeStopped());
    CoolTrayIcon1->SetHint(QStringLiteral("Tollvane"));
    connect(CoolTrayIcon1, &TCoolTrayIcon::Click, this,
            [this] { EnableProxyClick(CoolTrayIcon1); });
    connect(CoolTrayIcon1, &TCoolTrayIcon::MouseUp, this, &TMainForm::CoolTrayIcon1MouseUp);
    CoolTrayIcon1->Show();
}

void TMainForm::CreateMainMenu() {
    // The 22-pixel list serves as both image lists of the main menu. The flag list begins with the
    // "NN" picture at index 0, which FlagIndex falls back to. The 100x18 list holds the rating
    // bars drawn beside each proxy.
    PngImageList1 = std::make_unique<TPngImageList>(22, 22);
    LoadMenuIcons(*PngImageList1);
    CountryListImg = std::make_unique<TPngImageList>(20, 20);
    InitCountryResources();
    CountryListImg->AddFile(FlagResourceName(QStringLiteral("NN")));
    RankImage = std::make_unique<TPngImageList>(100, 18);
    LoadRatingBars(*RankImage);
    MainMenu = new TPopupMenuEx(this);
    MainMenu->SetImageList(PngImageList1.get());
    MainMenu->SetImageList2(PngImageList1.get());
    ApplyTraySkin(*MainMenu);
}

// A negative image means no picture (the separator). Handlers are wrapped so the clicked item
// becomes the sender. A null handler leaves OnClick unset, for the caller to fill in (About, Exit)
// or for a submenu holder.
TMenuItemEx* TMainForm::AddMenuItem(int image, const char* shortCut,
                                    void (TMainForm::*handler)(QObject*)) {
    auto* item = new TMenuItemEx(this);
    item->SetHeight(kItemHeight);
    item->ImageIndex = image;
    if (shortCut) item->ShortCut = QKeySequence(QString::fromLatin1(shortCut));
    if (handler) item->OnClick = [this, handler](TMenuItemEx* sender) { (this->*handler)(sender); };
    MainMenu->Add(item);
    return item;
}

void TMainForm::CreateMenuItems() {
    // Items appear in the order they are added. SelectProxy gets no handler because its children,
    // made by AddProxyItems, carry their own; it needs the flag and rating lists for them.
    SelectProxy = AddMenuItem(0, nullptr, nullptr);
    SelectProxy->SetSubImageList(CountryListImg.get());
    SelectProxy->SetSubImageList2(RankImage.get());
    EditProxy = AddMenuItem(1, "CTRL+SHIFT+M", &TMainForm::EditProxyClick);
    SwitchProxy = AddMenuItem(2, "CTRL+SHIFT+S", &TMainForm::SwitchProxyClick);
    DeleteProxy = AddMenuItem(3, "CTRL+SHIFT+D", &TMainForm::DeleteProxyClick);
    EnableProxy = AddMenuItem(4, "CTRL+SHIFT+E", &TMainForm::EnableProxyClick);
    LoadProxyMnu = AddMenuItem(5, "CTRL+SHIFT+R", &TMainForm::LoadProxyClick);
    TestProxy = AddMenuItem(6, "CTRL+SHIFT+C", &TMainForm::TestProxyClick);
    TMenuItemEx* separator = AddMenuItem(-1, nullptr, nullptr);
    separator->SetSeparator(true);
    separator->SetHeight(kMenuSeparatorHeight);
    Preferences = AddMenuItem(7, "CTRL+SHIFT+P", &TMainForm::PreferencesClick);
    About = AddMenuItem(8, nullptr, nullptr);
    About->OnClick = [this](TMenuItemEx*) { AboutClick(); };
    Exitbtn = AddMenuItem(9, nullptr, nullptr);
    Exitbtn->OnClick = [this](TMenuItemEx*) { ExitClick(); };
}

// Clears the counts and FActiveProxy first, because AddProxyItems only sets the active proxy when
// an item's address matches the saved one. The user's proxies go first, so a separator inserted at
// FUSerProxyCount sits between the two groups; with 3 user and 5 other items it lands at index 3.
void TMainForm::ReBuildProxyMenu() {
    if (FProgramConfig->Sort()) {
        FProgramConfig->ProxyList()->Sort(FProgramConfig->SortOption());
        FProgramConfig->ProxyListUser()->Sort(FProgramConfig->SortOption());
    }
    FUSerProxyCount = 0;
    FVipProxyCount = 0;
    FActiveProxy = nullptr;
    SelectProxy->Clear();
    AddProxyItems(*FProgramConfig->ProxyListUser(), true, FUSerProxyCount);
    AddProxyItems(*FProgramConfig->ProxyList(), false, FVipProxyCount);
    if (FUSerProxyCount > 0 && FVipProxyCount > 0) {
        auto* separator = new TMenuItemEx(this);
        separator->SetSeparator(true);
        separator->SetHeight(kSeparatorHeight);
        SelectProxy->Insert(FUSerProxyCount, separator);
    }
    // Posted rather than called, so the enabled states are refreshed from the event loop once the
    // rebuild has returned.
    PostMenuState();
    // No listed proxy matched the saved address, so the proxy is switched off and the tray shows
    // the stopped globe.
    if (!FActiveProxy) {
        FProgramConfig->SetEnabled(false);
        ShowEnableDisabledStatus();
    }
}

void TMainForm::AddProxyItems(TProxyCollection& list, bool userList, int& count) {
    const QString& active = FProgramConfig->ActiveProxyServer();
    TProxyFilter* filter = FProgramConfig->ProxyFilter();
    for (int i = 0; i < list.Count(); ++i) {
        TProxtData* record = list.Items(i);
        // A record left out of the menu must not point at an item of an earlier one.
        record->SetGUILink(nullptr);
        // Records banned in the history, or rejected by an active filter, get no item and are not
        // counted.
        if (IsInHistory(record->IP())) continue;
        if (filter->Active() && !filter->FilterOK(record)) continue;
        const QString address = record->IP() + u':' + QString::number(record->Port());
        auto* item = new TMenuItemEx(this);
        // User records show their own text; the others show ip:port, the same form compared with
        // ActiveProxyServer below.
        item->Caption = userList ? record->AsString() : address;
        item->Hint = record->Country();
        item->SetHeight(kItemHeight);
        item->ImageIndex = FlagIndex(record->CountryCode());
        // Picks the rating bar at two per rank unit, e.g. rank 2.5 gives bar 5.
        item->SetImageIndex2(int(record->Rank() / 0.5));
        item->OnClick = [this](TMenuItemEx* sender) { ProxyClicked(sender); };
        record->SetGUILink(item);
        item->SetData(record);
        if (!active.isEmpty() && active == address) {
            FActiveProxy = record;
            item->SetSelected(true);
        }
        SelectProxy->Add(item);
        ++count;
    }
}

// The flag cache grows with every code met for the first time; a code without a picture
// gets the "unknown" one and is tried again next time.
int TMainForm::FlagIndex(const QString& code) {
    // The comparison ignores case, so "de" and "DE" share one cache entry.
    for (int i = 0; i < CountryCode.size(); ++i)
        if (CountryCode[i].compare(code, Qt::CaseInsensitive) == 0) return i;
    if (code.isEmpty()) return 0;
    const int index = CountryListImg->AddFile(FlagResourceName(code));
    // A negative index means no picture was found; the code is not cached, so it is looked up
    // again next time.
    if (index < 0) return 0;
    CountryCode.append(code);
    return index;
}

bool TMainForm::IsInHistory(const QString& ip) {
    // Passes the ban list, whether history is kept and for how many hours, and the current time to
    // the shared check.
    return ::IsInHistory(*FProgramConfig->BanedProxy(), FProgramConfig->KeepHistory(),
                         FProgramConfig->KeepHistoryHours(), ip, QDateTime::currentDateTime());
}

void TMainForm::PostMenuState() {
    QCoreApplication::postEvent(this, new QEvent(kMenuStateMessage));
}

// Handles the posted menu-state event and returns true; every other event goes to QWidget.
bool TMainForm::event(QEvent* event) {
    if (event->type() == kMenuStateMessage) {
        UpdateMenuState();
        return true;
    }
    return QWidget::event(event);
}

void TMainForm::UpdateMenuState() {
    // A posted event can arrive before CreateMenuItems has run, when the items are still null.
    if (!SelectProxy) return;
    const bool any = FUSerProxyCount + FVipProxyCount > 0;
    SelectProxy->Enabled = any;
    SwitchProxy->Enabled = any;
    // Deleting also needs an active proxy, not just a non-empty list.
    DeleteProxy->Enabled = any && FActiveProxy;
    EnableProxy->Enabled = any;
}

void TMainForm::ShowEnableDisabledStatus() {
    const bool on = FProgramConfig->Enabled();
    // While enabled, the item offers to disable. A stopped tray is reset to frame 0 so the gray
    // globe is what shows.
    EnableProxy->Caption = on ? ProxyDisableCaption : ProxyEnableCaption;
    EnableProxy->Hint = on ? ProxyDisableHint : ProxyEnableHint;
    CoolTrayIcon1->SetIconList(on ? RotatingGlobe() : GlobeStopped());
    CoolTrayIcon1->SetCycleIcons(on);
    if (!on) CoolTrayIcon1->SetIconIndex(0);
}

// Without a hint key, or when the language has no text for it, the hint repeats the caption.
void TMainForm::SetItemTexts(TMenuItemEx* item, const QString& language, const char* key,
                             const QString& def, const char* hintKey) {
    item->Caption = ReadLanguageText(language, QLatin1String(key), def);
    item->Hint =
        hintKey ? ReadLanguageText(language, QLatin1String(hintKey), item->Caption) : item->Caption;
}

void TMainForm::LoadMenuStrings(const QString& language) {
    const auto text = [&language](const char* key, const QString& def) {
        return ReadLanguageText(language, QLatin1String(key), def);
    };
    SetItemTexts(SelectProxy, language, "SelectProxy", QStringLiteral("Select proxy server"),
                 "SelectProxyHint");
    SetItemTexts(EditProxy, language, "EditProxy", QStringLiteral("Manage proxy server"),
                 "EditProxyHint");
    SetItemTexts(SwitchProxy, language, "SwitchProxy", QStringLiteral("Switch proxy server"),
                 "SwitchProxyHint");
    SetItemTexts(DeleteProxy, language, "DeleteProxy",
                 QStringLiteral("Delete selected proxy server"), "DeleteProxyHint");
    // The enable and disable texts are kept in fields so ShowEnableDisabledStatus can swap them
    // without reading the language again.
    ProxyEnableCaption = text("EnableProxy", QStringLiteral("Enable proxy server"));
    ProxyEnableHint = text("EnableProxyHint", ProxyEnableCaption);
    ProxyDisableCaption = text("DisableProxy", QStringLiteral("Disable proxy server"));
    ProxyDisableHint = text("DisableProxyHint", ProxyDisableCaption);
    const bool on = FProgramConfig->Enabled();
    EnableProxy->Caption = on ? ProxyDisableCaption : ProxyEnableCaption;
    EnableProxy->Hint = on ? ProxyDisableHint : ProxyEnableHint;
    SetItemTexts(LoadProxyMnu, language, "LoadBtn", QStringLiteral("Download proxy servers"),
                 nullptr);
    SetItemTexts(Preferences, language, "PreferencesBtn", QStringLiteral("Preferences..."),
                 "PreferencesBtnHint");
    SetItemTexts(About, language, "AboutBtn", QStringLiteral("About Tollvane"), "AboutBtnHint");
    SetItemTexts(TestProxy, language, "TestProxyBtn", QStringLiteral("Test Proxy...."),
                 "TesatProxyBtnHint");
    SetItemTexts(Exitbtn, language, "ExitBtn", QStringLiteral("Exit"), "ExitBtnHint");
    LoadMessageStrings(language, ms);
}

void TMainForm::CoolTrayIcon1MouseUp(Qt::MouseButton button) {
    if (!FMainMenuReady || button != Qt::RightButton) return;
    // Texts are reloaded at every right-click, so a language chosen in the preferences shows the
    // next time the menu opens. Clicks before start-up has finished building the menu are ignored.
    LoadMenuStrings(FProgramConfig->Language());
    const QPoint at = QCursor::pos();
    MainMenu->Show(at.x(), at.y());
}

void TMainForm::ShowActiveProxyHint() {
    CoolTrayIcon1->ShowBalloonHint(ms.sProxyChangedTitle, ActiveProxyHintText(), kBalloonSeconds);
}

// Requires FActiveProxy to be set. Produces a proxy line with ip:port, then, only when the country
// is known, a second line with the country name and its code in brackets.
QString TMainForm::ActiveProxyHintText() const {
    QString text = ms.sProxyChangedProxy + QStringLiteral(": ") + FActiveProxy->IP() + u':' +
                   QString::number(FActiveProxy->Port());
    if (!FActiveProxy->Country().isEmpty()) {
        text += QStringLiteral("\r\n") + ms.sProxyChangedCountry + QStringLiteral(": ") +
                FActiveProxy->Country();
        if (!FActiveProxy->CountryCode().isEmpty())
            text += QStringLiteral(" (") + FActiveProxy->CountryCode() + u')';
    }
    return text;
}

void TMainForm::AboutClick() {
    // Opens the home page only when one is configured.
    if (!HomePageUrl().isEmpty()) QDesktopServices::openUrl(QUrl(HomePageUrl()));
}

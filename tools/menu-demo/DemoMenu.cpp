/*
 * Builds a demo popup menu that looks like the tray's: a fixed list of commands with icons and
 * shortcuts, then a proxy submenu filled with generated addresses. The constructor loads the
 * resources, skin and image lists first, then calls AddCommand for each top-level entry, and ends
 * with AddProxies, which fills the submenu of the first item. Every item is parented to FOwner.
 * Clicking any item except the separator prints its caption through PrintChoice.
 */
#include "DemoMenu.h"

#include "country/CountryDatabase.h"
#include "menu/MenuItemEx.h"
#include "menu/MenuSkin.h"

#include <QRandomGenerator>

#include <array>
#include <cstdio>

namespace {

// Country for a made-up proxy: the code picks the flag resource and the name becomes the item's
// hint.
struct TDemoCountry {
    const char* code;
    const char* name;
};

const std::array<TDemoCountry, 16> kCountries = {{
    {"DE", "Germany"},
    {"US", "United States"},
    {"FR", "France"},
    {"NL", "Netherlands"},
    {"GB", "United Kingdom"},
    {"BR", "Brazil"},
    {"JP", "Japan"},
    {"CA", "Canada"},
    {"SE", "Sweden"},
    {"PL", "Poland"},
    {"IN", "India"},
    {"KR", "Korea"},
    {"IT", "Italy"},
    {"ES", "Spain"},
    {"CH", "Switzerland"},
    {"AU", "Australia"},
}};
// The proxy ports are drawn at random from these.
const std::array<int, 6> kPorts = {80, 3128, 8080, 8000, 1080, 8888};

// Shared click handler. It flushes right away, so a process reading stdout gets the chosen caption
// without waiting on buffered output.
void PrintChoice(TMenuItemEx* item) {
    std::printf("menu_demo: %s\n", qPrintable(item->Caption));
    std::fflush(stdout);
}

} // namespace

// The image lists are attached before any item is added, because items refer to icons only by
// index into them. The proxy submenu takes FFlags for each item's ImageIndex and FRatings for its
// second index.
TDemoMenu::TDemoMenu(int proxyCount) : FMenu(std::make_unique<TPopupMenuEx>(&FOwner)) {
    InitCountryResources();
    ApplyTraySkin(*FMenu);
    LoadMenuIcons(FIcons);
    LoadRatingBars(FRatings);
    FMenu->SetImageList(&FIcons);
    FMenu->SetImageList2(&FIcons);

    // This has to stay the first item, because main's --open-submenu option clicks item 0.
    FSelectProxy = AddCommand(QStringLiteral("Select proxy server"), 0, QString());
    FSelectProxy->SetSubImageList(&FFlags);
    FSelectProxy->SetSubImageList2(&FRatings);
    AddCommand(QStringLiteral("Edit proxy list"), 1, QStringLiteral("Ctrl+Shift+M"));
    AddCommand(QStringLiteral("Switch proxy"), 2, QStringLiteral("Ctrl+Shift+S"));
    AddCommand(QStringLiteral("Delete proxy"), 3, QStringLiteral("Ctrl+Shift+D"));
    AddCommand(QStringLiteral("Disable proxy server"), 4, QStringLiteral("Ctrl+Shift+E"));
    AddCommand(QStringLiteral("Download proxy list"), 5, QStringLiteral("Ctrl+Shift+R"));
    AddCommand(QStringLiteral("Check proxies"), 6, QStringLiteral("Ctrl+Shift+C"))->Enabled = false;
    // The separator has icon -1 and no click handler, so choosing it prints nothing.
    TMenuItemEx* separator = AddCommand(QString(), -1, QString());
    separator->SetSeparator(true);
    separator->SetHeight(2);
    separator->OnClick = nullptr;
    AddCommand(QStringLiteral("Preferences"), 7, QStringLiteral("Ctrl+Shift+P"));
    AddCommand(QStringLiteral("About"), 8, QString());
    AddCommand(QStringLiteral("Exit"), 9, QString());
    AddProxies(proxyCount);
}

// An empty shortcut string gives an empty QKeySequence, so the item shows no shortcut.
TMenuItemEx* TDemoMenu::AddCommand(const QString& caption, int icon, const QString& shortcut) {
    auto* item = new TMenuItemEx(&FOwner);
    item->Caption = caption;
    item->SetHeight(25);
    item->ImageIndex = icon;
    item->ShortCut = QKeySequence(shortcut);
    item->OnClick = PrintChoice;
    FMenu->Add(item);
    return item;
}

void TDemoMenu::AddProxies(int count) {
    // Index 0 is the "unknown" flag, as in the tray menu.
    FFlags.AddFile(QStringLiteral(":/FLAG_NN"));
    for (const TDemoCountry& country : kCountries)
        FFlags.AddFile(QStringLiteral(":/FLAG_") + QLatin1String(country.code));
    // A fixed seed makes every run produce the same addresses, flags and ratings.
    QRandomGenerator random(20261212);
    for (int i = 0; i < count; ++i) {
        // Flag image index is c + 1 because FFlags slot 0 holds the unknown flag. For example, c =
        // 0 ("DE") uses image 1, which is FLAG_DE.
        const int c = random.bounded(static_cast<int>(kCountries.size()));
        auto* item = new TMenuItemEx(&FOwner);
        // bounded's upper limit is exclusive, so the first octet is 1..223 and the last is 1..254.
        item->Caption = QStringLiteral("%1.%2.%3.%4:%5")
                            .arg(random.bounded(1, 224))
                            .arg(random.bounded(256))
                            .arg(random.bounded(256))
                            .arg(random.bounded(1, 255))
                            .arg(kPorts[random.bounded(static_cast<int>(kPorts.size()))]);
        item->Hint = QLatin1String(kCountries[c].name);
        item->SetHeight(25);
        item->ImageIndex = c + 1;
        // Picks a rating 0..10, one for each of the eleven rating bar images.
        item->SetImageIndex2(random.bounded(11));
        // Only the third proxy is marked selected, so with fewer than three proxies none is.
        item->SetSelected(i == 2);
        item->OnClick = PrintChoice;
        FSelectProxy->Add(item);
    }
}

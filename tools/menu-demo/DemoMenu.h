#pragma once

#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"

#include <QObject>

#include <memory>

class TMenuItemEx;

// The tray menu's items and look, with a proxy submenu of made-up addresses carrying flags and
// rating bars. Owns its items and image lists.
class TDemoMenu {
public:
    explicit TDemoMenu(int proxyCount);

    TPopupMenuEx& Menu() { return *FMenu; }
    TMenuItemEx* SelectProxy() const { return FSelectProxy; }

private:
    TMenuItemEx* AddCommand(const QString& caption, int icon, const QString& shortcut);
    void AddProxies(int count);

    QObject FOwner;
    TPngImageList FIcons{22, 22};
    TPngImageList FFlags{20, 20};
    TPngImageList FRatings{100, 18};
    std::unique_ptr<TPopupMenuEx> FMenu;
    TMenuItemEx* FSelectProxy = nullptr;
};

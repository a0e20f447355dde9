#pragma once

#include "menu/MenuItemEx.h"
#include "menu/PopupMenuEx.h"

#include <QImage>
#include <QObject>

#include <memory>

// A solid picture of the given size and colour (premultiplied).
QImage SolidPicture(int width, int height, QColor color);

// A menu with the tray menu's sizes (border 30, frame border 39, item border 2, overlap -2,
// buttons 13 x 20, thumb 13 x 30, track 13 x 1) drawn in plain colours, and an owner for its
// items.
struct MenuFixture {
    MenuFixture();

    // Adds `count` items of the given height, captions "item N", each with a click counter.
    void AddItems(int count, int height = 25);
    TMenuItemEx* NewItem(const QString& caption, int height = 25);

    QObject owner;
    std::unique_ptr<TPopupMenuEx> menu;
    int clicks = 0;
    int lastClicked = -1;
};

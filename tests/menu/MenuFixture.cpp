/*
 * Builds a popup menu with fixed skin sizes from solid-colour pictures and adds items owned by a
 * shared QObject, each counting its clicks.
 */
#include "MenuFixture.h"

QImage SolidPicture(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Each setter gets a plain picture of the size it needs, so tests of layout and scrolling can work
// out positions from these numbers alone.
MenuFixture::MenuFixture() : menu(std::make_unique<TPopupMenuEx>(&owner)) {
    menu->SetBorderWidth(30);
    menu->FrameImage() = SolidPicture(400, 800, QColor(20, 30, 40, 220));
    menu->FrameBorder().SetAll(39);
    menu->MenuItemBorder().SetAll(2);
    menu->SetScrollbarOverLap(-2);
    menu->SetScrollBarUpImage(SolidPicture(39, 20, Qt::gray));
    menu->SetScrollBarDownImage(SolidPicture(39, 20, Qt::gray));
    menu->SetScrollBarElevatorImage(SolidPicture(39, 30, Qt::lightGray));
    menu->SetScrollBarBodyImage(SolidPicture(13, 1, Qt::darkGray));
    menu->SetSubMenuImage(SolidPicture(42, 14, Qt::white));
    menu->SetMenuItemImage(SolidPicture(15, 5, QColor(60, 60, 60, 200)));
    menu->SetMenuSeparatorImage(SolidPicture(5, 2, Qt::gray));
}

TMenuItemEx* MenuFixture::NewItem(const QString& caption, int height) {
    auto* item = new TMenuItemEx(&owner);
    item->Caption = caption;
    item->SetHeight(height);
    return item;
}

void MenuFixture::AddItems(int count, int height) {
    for (int i = 0; i < count; ++i) {
        TMenuItemEx* item = NewItem(QStringLiteral("item %1").arg(i), height);
        // The index is captured by value, so each item reports its own position, while clicks
        // counts the clicks on all items together.
        item->OnClick = [this, i](TMenuItemEx*) {
            ++clicks;
            lastClicked = i;
        };
        menu->Add(item);
    }
}

/*
 * Supplies the built-in menu pictures from the Qt resource system and gives the tray menu its
 * look. Each loader registers the resources first, and LoadMenuPicture fetches PNGs by name.
 * ApplyTraySkin writes sizes, the four shared fonts and the skin pictures into the menu, and the
 * list loaders fill image lists in a fixed order.
 */
#include "menu/MenuSkin.h"

#include "menu/PngImageList.h"
#include "menu/PopupMenuEx.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>

// Q_INIT_RESOURCE has to be used outside any namespace.
void InitMenuResources() {
    Q_INIT_RESOURCE(menu);
}

namespace {

constexpr int kTrayBorderWidth = 30;
constexpr int kTrayMaxHeight = 1000;
constexpr int kFrameBorder = 39;
constexpr int kItemBorder = 2;
constexpr int kScrollbarOverLap = -2;

const std::array<const char*, 10> kMenuIcons = {"locale",
                                                "fileshare",
                                                "agt reload",
                                                "x",
                                                "cache",
                                                "agt update drivers",
                                                "agt action success",
                                                "package utilities",
                                                "agt login",
                                                "exit"};
constexpr int kRatingBars = 11;

// Changes the menu's font objects in place, so every menu sharing them sees the change.
void SetFont(TMenuFont& font, QColor color, bool bold, int pointSize) {
    font.Color = color;
    font.Font.setBold(bold);
    font.Font.setPointSize(pointSize);
}

} // namespace

QImage LoadMenuPicture(const QString& name) {
    QImage image(QStringLiteral(":/") + name, "PNG");
    // Pictures are converted to premultiplied ARGB32, the format the popup form composes its
    // frames in; a missing picture stays null.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ApplyTraySkin(TPopupMenuEx& menu) {
    InitMenuResources();
    menu.SetBorderWidth(kTrayBorderWidth);
    // The menu's maximum height is the screen height, capped at 1000 pixels.
    menu.SetMaxHeight(qMin(menu.ScreenSize().height(), kTrayMaxHeight));
    SetFont(*menu.Font(), QColor(0xFF, 0xFF, 0xFF), true, 10);
    SetFont(*menu.SelectedFont(), QColor(0xFF, 0xFF, 0xFF), true, 10);
    SetFont(*menu.DisabledFont(), QColor(0xA3, 0xA3, 0xA3), false, 10);
    SetFont(*menu.ShortCutFont(), QColor(0xDA, 0xDA, 0xDA), false, 11);
    menu.FrameImage() = LoadMenuPicture(QStringLiteral("WINDOW_FRAME"));
    menu.FrameBorder().SetAll(kFrameBorder);
    menu.MenuItemBorder().SetAll(kItemBorder);
    menu.SetScrollbarOverLap(kScrollbarOverLap);
    menu.SetScrollBarUpImage(LoadMenuPicture(QStringLiteral("SCROLLBAR_BUTTON_UP")));
    menu.SetScrollBarDownImage(LoadMenuPicture(QStringLiteral("SCROLLBAR_BUTTON_DOWN")));
    menu.SetScrollBarElevatorImage(LoadMenuPicture(QStringLiteral("SCROLLBAR_ELEVATOR")));
    menu.SetScrollBarBodyImage(LoadMenuPicture(QStringLiteral("SCROLLBAR_BACKGROUND")));
    menu.SetSubMenuImage(LoadMenuPicture(QStringLiteral("MENU_ARROR")));
    menu.SetMenuItemImage(LoadMenuPicture(QStringLiteral("MENU_ITEM")));
    menu.SetMenuSeparatorImage(LoadMenuPicture(QStringLiteral("MENU_SEPARATOR")));
}

void LoadMenuIcons(TPngImageList& list) {
    InitMenuResources();
    // The list's image indices follow kMenuIcons, so an item's ImageIndex picks the icon at that
    // position.
    for (const char* name : kMenuIcons)
        list.Add(LoadMenuPicture(QString::fromLatin1(name)));
}

void LoadRatingBars(TPngImageList& list) {
    InitMenuResources();
    // The bars are loaded in order from 0 to 10, so each bar's list index matches the number in
    // its name.
    for (int i = 0; i < kRatingBars; ++i)
        list.Add(LoadMenuPicture(QStringLiteral("rating-%1").arg(i)));
}

/*
 * Checks that the built-in menu resources load with the expected sizes and alpha, and that a menu
 * drawn with the tray skin composes a window whose corners are transparent and cut out of its
 * mask, while its caption text is opaque white.
 */
#include "MenuFixture.h"

#include "menu/CustomPopupForm.h"
#include "menu/MenuSkin.h"
#include "menu/PngImageList.h"

#include <gtest/gtest.h>

TEST(MenuSkin, PicturesHaveTheirSizesAndAlpha) {
    InitMenuResources();
    const std::pair<const char*, QSize> pictures[] = {
        {"WINDOW_FRAME", {400, 800}},
        {"SCROLLBAR_BUTTON_UP", {39, 20}},
        {"SCROLLBAR_BUTTON_DOWN", {39, 20}},
        {"SCROLLBAR_ELEVATOR", {39, 30}},
        {"SCROLLBAR_BACKGROUND", {13, 1}},
        {"MENU_ARROR", {42, 14}},
        {"MENU_ITEM", {15, 5}},
        {"MENU_SEPARATOR", {5, 2}},
    };
    for (const auto& [name, size] : pictures) {
        const QImage image = LoadMenuPicture(QString::fromLatin1(name));
        EXPECT_EQ(image.size(), size) << name;
        EXPECT_TRUE(image.hasAlphaChannel()) << name;
    }
    // Each image list is built with its cell size, and every loaded image must match it: ten 22 ×
    // 22 icons and eleven 100 × 18 rating bars.
    TPngImageList icons(22, 22), bars(100, 18);
    LoadMenuIcons(icons);
    LoadRatingBars(bars);
    ASSERT_EQ(icons.Count(), 10);
    ASSERT_EQ(bars.Count(), 11);
    for (int i = 0; i < icons.Count(); ++i)
        EXPECT_EQ(icons.Image(i).size(), QSize(22, 22));
    for (int i = 0; i < bars.Count(); ++i)
        EXPECT_EQ(bars.Image(i).size(), QSize(100, 18));
}

TEST(MenuSkin, ComposedWindowHasTransparentCornersAndOpaqueWhiteCaptions) {
    QObject owner;
    TPopupMenuEx menu(&owner);
    ApplyTraySkin(menu);
    auto* item = new TMenuItemEx(&owner);
    item->Caption = QStringLiteral("WWWWWWWW");
    item->SetHeight(25);
    menu.Add(item);
    // Showing composes the window image that OutBitmap returns.
    menu.Show(10, 10);
    const QImage out = menu.PopupForm()->OutBitmap();
    EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(out.pixel(out.width() - 1, out.height() - 1)), 0);
    // The corner pixel is both transparent and outside the mask, while the centre is inside it.
    EXPECT_FALSE(menu.PopupForm()->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(menu.PopupForm()->mask().contains(out.rect().center()));
    // Somewhere in the caption's row a pixel is white and opaque.
    const QRect area = menu.PopupForm()->ItemArea();
    bool whiteText = false;
    // The scan covers the item area's width and the first item's 25 rows.
    for (int x = area.left(); x < area.right() && !whiteText; ++x)
        for (int y = area.top(); y < area.top() + 25 && !whiteText; ++y)
            whiteText = out.pixel(x, y) == qRgba(255, 255, 255, 255);
    EXPECT_TRUE(whiteText);
}

/*
 * Checks TPopupMenuEx and TMenuItemEx without user input. It covers default values, how setters
 * clamp or keep values, shared fonts versus copied pictures, window size sums, which item lies at
 * a given height, and where Show places the form and a submenu. The screen-derived values, such as
 * MaxHeight 1080 and MaxWidth 960, follow from the test screen set up in main.
 */
#include "MenuFixture.h"

#include "menu/CustomPopupForm.h"
#include "menu/PngImageList.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <gtest/gtest.h>

// The offscreen screen of these tests is 1920 x 1080.

TEST(PopupMenuModel, DefaultsOfMenuAndItem) {
    TPopupMenuEx menu;
    EXPECT_EQ(menu.BorderWidth(), 10);
    EXPECT_EQ(menu.MaxHeight(), 1080);
    // The default width limit is half the test screen's width.
    EXPECT_EQ(menu.MaxWidth(), 960);
    EXPECT_EQ(menu.ItemSpace(), 3);
    EXPECT_EQ(menu.SubMenuDistance(), -6);
    EXPECT_EQ(menu.DisabledFont()->Color, QColor(128, 128, 128));
    // The top-level form only hides, unlike submenu forms, which close.
    EXPECT_EQ(menu.PopupForm()->HideAction(), haHide);

    TMenuItemEx item;
    EXPECT_EQ(item.Height(), 31);
    EXPECT_EQ(item.ImageIndex2(), -1);
    EXPECT_EQ(item.ShortCurSpace(), 5);
}

TEST(PopupMenuModel, SeparatorSetsHeightFiveAndClearingKeepsIt) {
    TMenuItemEx item;
    item.SetSeparator(true);
    EXPECT_EQ(item.Height(), 5);
    item.SetSeparator(false);
    // Clearing the separator flag does not restore the default height of 31.
    EXPECT_EQ(item.Height(), 5);
}

TEST(PopupMenuModel, MaxHeightAboveScreenOrNegativeBecomesScreenHeight) {
    TPopupMenuEx menu;
    // Values above the screen height, and negative ones, are replaced by 1080; zero and values in
    // range are kept exactly.
    for (const auto& [given, stored] : {std::pair{2000, 1080}, {-1, 1080}, {700, 700}, {0, 0}}) {
        menu.SetMaxHeight(given);
        EXPECT_EQ(menu.MaxHeight(), stored) << given;
    }
}

TEST(PopupMenuModel, FontsAreSharedAndPicturesCopied) {
    TPopupMenuEx menu;
    TMenuFont font;
    menu.SetFont(&font);
    font.Color = Qt::red;
    // SetFont keeps the caller's object rather than a copy, so a change made after setting it
    // shows through the menu.
    EXPECT_EQ(menu.Font()->Color, Qt::red);

    QImage picture = SolidPicture(42, 14, Qt::blue);
    menu.SetSubMenuImage(picture);
    menu.SetMenuSeparatorImage(picture);
    picture.fill(Qt::green);
    // Pictures are copied when set: filling the original afterwards leaves the stored ones blue.
    EXPECT_EQ(menu.SubMenuImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(menu.MenuSeparatorImage().pixelColor(0, 0), QColor(Qt::blue));
    // The skin cuts frames 14 wide from the 42-wide picture, while SubMenuImage still returns the
    // full width.
    EXPECT_EQ(menu.SubMenuSkin().FrameWidth(), 14);
    EXPECT_EQ(menu.SubMenuSkin().FrameHeight(), 14);
    EXPECT_EQ(menu.SubMenuImage().width(), 42) << "read returns the whole picture";
}

TEST(PopupMenuModel, EmptyMenuSize) {
    MenuFixture f;
    f.menu->SetHorizontalSpace(4);
    f.menu->SetVerticalSpace(7);
    EXPECT_EQ(f.menu->DisplayItemCount(), 0);
    // The horizontal and vertical spacing enter both size sums even when the menu has no items.
    EXPECT_EQ(f.menu->WindowWidth(false), 250 + 39 + 39 + 2 * 4);
    EXPECT_EQ(f.menu->WindowHeight(), 2 * 30 + 2 * 7 - 3);
}

TEST(PopupMenuModel, ItemsThatFitAndWindowHeight) {
    MenuFixture f;
    f.menu->SetMaxHeight(200);
    f.AddItems(10); // each adds 28 to a start of 57
    // 57 + 4 * 28 = 169 fits; the fifth item reaches 197 < 200 fits too; the sixth 225 not.
    EXPECT_EQ(f.menu->DisplayItemCount(), 5);
    EXPECT_EQ(f.menu->WindowHeight(), 197);

    f.menu->SetMaxHeight(197); // reaching the limit is already too much
    // The fit test is strict: an item that would end exactly at MaxHeight no longer counts.
    EXPECT_EQ(f.menu->DisplayItemCount(), 4);
}

TEST(PopupMenuModel, WidthCountsCaptionShortcutIconsFrameAndElevator) {
    MenuFixture f;
    TPngImageList icons(22, 22), bars(100, 18);
    TMenuItemEx* item = f.NewItem(QStringLiteral("A rather long caption"));
    item->ShortCut = QKeySequence(Qt::CTRL | Qt::Key_P);
    f.menu->Add(item);
    f.menu->Add(f.NewItem(QStringLiteral("x")));
    // Widths are measured with the menu's own fonts, so the expected value follows whatever font
    // the test platform provides.
    const int caption = QFontMetrics(f.menu->Font()->Font).horizontalAdvance(item->Caption);
    const int shortcut =
        QFontMetrics(f.menu->ShortCutFont()->Font).horizontalAdvance(item->ShortCutText());
    // The 5 matches the default ShortCurSpace. Only the widest item sets the window width, so the
    // short "x" item adds nothing.
    const int itemWidth = caption + 16 + shortcut + 5;
    EXPECT_EQ(f.menu->ItemWidth(item), itemWidth);
    EXPECT_EQ(f.menu->WindowWidth(false), itemWidth + 78);

    f.menu->SetImageList(&icons);
    f.menu->SetImageList2(&bars);
    // Each image list adds its image width once: 22 for icons and 100 for the second list.
    EXPECT_EQ(f.menu->WindowWidth(false), itemWidth + 22 + 100 + 78);
    // Passing true adds the 13-pixel scroll bar.
    EXPECT_EQ(f.menu->WindowWidth(true), itemWidth + 22 + 100 + 78 + 13);

    f.menu->SetMaxWidth(150);
    f.menu->SetMinWidth(170);
    EXPECT_EQ(f.menu->WindowWidth(true), 170) << "the floor wins over the limit";
}

TEST(PopupMenuModel, ItemAtHeightIncludesBothEdgesOfAnItem) {
    MenuFixture f;
    f.AddItems(5);
    // Items start at 30; item 0 spans 30..55, item 1 58..83.
    const std::pair<int, int> cases[] = {{29, -1}, {30, 0}, {55, 0},  {56, -1},
                                         {58, 1},  {83, 1}, {150, 4}, {1000, -1}};
    // Both edges of an item count as inside it, and the 3-pixel gap (56, 57) belongs to no item.
    for (const auto& [y, index] : cases)
        EXPECT_EQ(f.menu->ItemAtHeight(0, y), index) << y;
    // The first argument is the top index: row 30 then holds item 2. A top index equal to the
    // count, or a negative one, gives -1.
    EXPECT_EQ(f.menu->ItemAtHeight(2, 30), 2);
    EXPECT_EQ(f.menu->ItemAtHeight(5, 30), -1);
    EXPECT_EQ(f.menu->ItemAtHeight(-1, 30), -1);
}

TEST(PopupMenuModel, ShowKeepsTheWindowOnTheScreen) {
    MenuFixture f;
    f.AddItems(3);
    const QSize size(f.menu->WindowWidth(false), f.menu->WindowHeight());
    const QPoint corner = f.menu->ShowPosition({1915, 1075}, size);
    // Near the bottom-right corner, the window is pulled back so that it ends 10 pixels inside the
    // screen on both axes.
    EXPECT_EQ(corner, QPoint(1920 - size.width() - 10, 1080 - size.height() - 10));
    EXPECT_EQ(f.menu->ShowPosition({100, 200}, size), QPoint(100, 200));
    // Negative positions clamp to 0 with no margin.
    EXPECT_EQ(f.menu->ShowPosition({-5, -7}, size), QPoint(0, 0));

    f.menu->Show(1915, 1075);
    EXPECT_EQ(f.menu->PopupForm()->pos(), corner);
    EXPECT_EQ(f.menu->PopupForm()->size(), size);
}

TEST(PopupMenuModel, SubmenuAtTheRightEdgeOpensLeftOfItsParent) {
    MenuFixture f;
    f.AddItems(3);
    TMenuItemEx* parent = f.menu->Items(1);
    for (int i = 0; i < 4; ++i)
        parent->Add(f.NewItem(QStringLiteral("child %1").arg(i)));
    f.menu->Show(1700, 100);
    TCustomPopupForm* form = f.menu->PopupForm();
    // y = 30 + 28 + 5 falls inside the second item, the one that has children.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(60, 30 + 28 + 5), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form, &click);

    TPopupMenuEx* sub = form->SubMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsSubMenu());
    const QWidget* subForm = sub->PopupForm();
    EXPECT_TRUE(subForm->isVisible());
    // Opened at x 1700, the submenu would not fit on the right, so it opens to the left,
    // overlapping the parent by the same 6 pixels it overlaps on the right.
    EXPECT_EQ(subForm->x() + subForm->width(), form->x() + 6) << "overlaps its parent by 6";
    EXPECT_EQ(subForm->y(), form->y() + 28) << "level with the clicked item";
}

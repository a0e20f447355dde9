/*
 * Holds a popup menu's items, skin and size settings, and computes its window geometry for the
 * TCustomPopupForm it owns. Show asks DisplayItemCount how many items fit under FMaxHeight, and
 * needs a scroll bar when not all of them fit. It then sizes the window with WindowWidth and
 * WindowHeight, keeps it on the screen with ShowPosition, and passes the position, the count and
 * the scroll flag to the form. For submenus, ShowChildrenOf and ItemsGone keep a parent item's
 * FChildMenu and this menu's FParentItem pointing at each other, and AssignLookFrom copies a
 * parent's look.
 */
#include "menu/PopupMenuEx.h"

#include "menu/CustomPopupForm.h"
#include "menu/MenuItemEx.h"
#include "menu/PngImageList.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Grey of red, green and blue 128.
const QColor kDisabledGrey(128, 128, 128);
// Where a window must leave the screen's right or bottom edge, it ends this far inside.
constexpr int kScreenEdgeInset = 10;
// Width used when there are no items, before the borders, the spacing and the scroll bar are
// added.
constexpr int kEmptyMenuWidth = 250;
// Added to each caption's text width, before any shortcut or image list width.
constexpr int kCaptionExtra = 16;

// A missing image list takes no width.
int ListWidth(const TPngImageList* list) {
    return list ? list->Width() : 0;
}

} // namespace

// The form is created together with the menu. By default the maximum height is the full height of
// the primary screen and the maximum width is half its width.
TPopupMenuEx::TPopupMenuEx(QObject* AOwner)
    : QObject(AOwner), FOwner(AOwner), FPopupForm(std::make_unique<TCustomPopupForm>(this)) {
    const QSize screen = ScreenSize();
    FMaxHeight = screen.height();
    FMaxWidth = screen.width() / 2;
    // Only the menu's own disabled font is greyed; a font set through SetDisabledFont keeps its
    // colour.
    FOwnDisabledFont.Color = kDisabledGrey;
}

TPopupMenuEx::~TPopupMenuEx() {
    // Clears the parent item's link only while it still points here, so an item now linked to
    // another menu is left alone.
    if (FParentItem && FParentItem->FChildMenu == this) FParentItem->FChildMenu = nullptr;
}

QSize TPopupMenuEx::ScreenSize() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, the size falls back to 1024 by 768.
    return screen ? screen->geometry().size() : QSize(1024, 768);
}

void TPopupMenuEx::Add(TMenuItemEx* Item) {
    if (Item) FItems.append(Item);
}

void TPopupMenuEx::ClearItems() {
    FItems.clear();
}

void TPopupMenuEx::SetMaxHeight(int value) {
    const int screenHeight = ScreenSize().height();
    // Example: on a 768-pixel screen, 900 or -1 gives 768 and 500 gives 500.
    FMaxHeight = value < 0 || value > screenHeight ? screenHeight : value;
}

int TPopupMenuEx::DisplayItemCount() const {
    // Starts with the border and the vertical space on both sides, minus one FItemSpace, because
    // each item adds one space after itself, so n items get n - 1 gaps. Example: border 10,
    // vertical space 0, item space 3, items 20 high, maximum 100: the running totals are 40, 63,
    // 86, 109, so 3 items fit.
    int total = 2 * FBorderWidth + 2 * FVerticalSpace - FItemSpace;
    int count = 0;
    for (const TMenuItemEx* item : FItems) {
        total += item->Height() + FItemSpace;
        // A total that reaches the maximum exactly already counts as not fitting.
        if (total >= FMaxHeight) break;
        ++count;
    }
    return count;
}

int TPopupMenuEx::WindowHeight() const {
    // The same sum as DisplayItemCount, taken over the fitting items only; in the example above it
    // gives 86.
    int total = 2 * FBorderWidth + 2 * FVerticalSpace - FItemSpace;
    const int fitting = DisplayItemCount();
    for (int i = 0; i < fitting; ++i)
        total += FItems.at(i)->Height() + FItemSpace;
    return total;
}

int TPopupMenuEx::ItemWidth(const TMenuItemEx* item) const {
    // Builds new font metrics on each call; WindowWidth uses one pair for all its items instead.
    return ItemWidthWith(QFontMetrics(FFont->Font), QFontMetrics(FShortCutFont->Font), item);
}

int TPopupMenuEx::ItemWidthWith(const QFontMetrics& caption, const QFontMetrics& shortcut,
                                const TMenuItemEx* item) {
    // The width is the caption's advance plus kCaptionExtra, plus the shortcut text's advance and
    // the item's ShortCurSpace when a shortcut is set.
    int width = caption.horizontalAdvance(item->Caption) + kCaptionExtra;
    if (!item->ShortCut.isEmpty())
        width += shortcut.horizontalAdvance(item->ShortCutText()) + item->ShortCurSpace();
    return width;
}

int TPopupMenuEx::WindowWidth(bool scrollBar) const {
    int w = kEmptyMenuWidth;
    if (!FItems.isEmpty()) {
        // One set of metrics for the whole walk: long proxy lists make this the costly part.
        const QFontMetrics caption(FFont->Font);
        const QFontMetrics shortcut(FShortCutFont->Font);
        int widest = 0;
        for (const TMenuItemEx* item : FItems)
            widest = qMax(widest, ItemWidthWith(caption, shortcut, item));
        // The image list widths are added once, to the widest item.
        w = widest + ListWidth(FImageList) + ListWidth(FImageList2);
    }
    w += FBorder.Left + FBorder.Right + 2 * FHorizontalSpace;
    if (scrollBar) w += FScrollBarElevatorSkin.FrameWidth();
    // A maximum of 0 or less means no upper limit. FMinWidth is applied last, so it wins over
    // FMaxWidth.
    if (FMaxWidth > 0 && w > FMaxWidth) w = FMaxWidth;
    return qMax(w, FMinWidth);
}

int TPopupMenuEx::ItemAtHeight(int topIndex, int y) const {
    // Example: border 10, vertical space 0, item space 3, items 20 high, topIndex 0: item 0 spans
    // y 10 to 30 and item 1 spans 33 to 53, so y 31 falls in the gap and gives -1.
    if (topIndex < 0 || topIndex >= Count()) return -1;
    int top = FBorderWidth + FVerticalSpace;
    for (int i = topIndex; i < Count(); ++i) {
        const int height = FItems.at(i)->Height();
        // Both ends are inclusive, so with FItemSpace 0 a shared boundary belongs to the upper
        // item.
        if (y >= top && y <= top + height) return i;
        top += height + FItemSpace;
        // Stops once the next item starts below y.
        if (top > y) break;
    }
    return -1;
}

QPoint TPopupMenuEx::ShowPosition(QPoint at, QSize size) const {
    const QSize screen = ScreenSize();
    int x = at.x();
    int y = at.y();
    // On a right overflow the window moves inside the screen edge. A submenu with a parent window
    // instead goes to the left of that window, FSubMenuDistance apart.
    if (x + size.width() > screen.width()) {
        x = screen.width() - size.width() - kScreenEdgeInset;
        if (FIsSubMenu && FParentForm) x = FParentForm->x() - size.width() - FSubMenuDistance;
    }
    if (y + size.height() > screen.height()) y = screen.height() - size.height() - kScreenEdgeInset;
    // Clamped to 0, so a window larger than the screen starts at its top or left edge.
    return {qMax(x, 0), qMax(y, 0)};
}

void TPopupMenuEx::Show(int X, int Y) {
    const int displayCount = DisplayItemCount();
    // A scroll bar is needed exactly when some items do not fit; its frame width then enters
    // WindowWidth.
    const bool scrollBar = displayCount < Count();
    const QSize size(WindowWidth(scrollBar), WindowHeight());
    FPopupForm->ShowAt(ShowPosition({X, Y}, size), displayCount, scrollBar);
}

// The font pointers are copied, so the submenu draws with the parent's font objects and later
// changes to them show in both. The image lists, the minimum width and the submenu distance are
// not taken over.
void TPopupMenuEx::AssignLookFrom(const TPopupMenuEx& parent) {
    FBorderWidth = parent.FBorderWidth;
    FMaxHeight = parent.FMaxHeight;
    FMaxWidth = parent.FMaxWidth;
    FBorder = parent.FBorder;
    FItemBorder = parent.FItemBorder;
    FScrollbarOverLap = parent.FScrollbarOverLap;
    FHorizontalSpace = parent.FHorizontalSpace;
    FVerticalSpace = parent.FVerticalSpace;
    FItemSpace = parent.FItemSpace;
    FHorizontalAnchor = parent.FHorizontalAnchor;
    FVerticalAnchor = parent.FVerticalAnchor;
    // Qt's images share their pixels until written, so these copies cost nothing per submenu.
    FBackgroungImage = parent.FBackgroungImage;
    FBorderImage = parent.FBorderImage;
    FScrollBarUpSkin = parent.FScrollBarUpSkin;
    FScrollBarDownSkin = parent.FScrollBarDownSkin;
    FScrollBarBodyImage = parent.FScrollBarBodyImage;
    FScrollBarElevatorSkin = parent.FScrollBarElevatorSkin;
    FSubMenuSkin = parent.FSubMenuSkin;
    FMenuItemSkin = parent.FMenuItemSkin;
    FMenuSeparatorImage = parent.FMenuSeparatorImage;
    FFont = parent.FFont;
    FSelectedFont = parent.FSelectedFont;
    FDisabledFont = parent.FDisabledFont;
    FShortCutFont = parent.FShortCutFont;
}

void TPopupMenuEx::ShowChildrenOf(TMenuItemEx* item) {
    // Releases the previously shown item first, so only one item at a time has this menu as its
    // child.
    if (FParentItem && FParentItem->FChildMenu == this) FParentItem->FChildMenu = nullptr;
    ClearItems();
    FParentItem = item;
    item->FChildMenu = this;
    for (int i = 0; i < item->Count(); ++i)
        FItems.append(item->Items(i));
}

void TPopupMenuEx::ItemsGone() {
    // Drops the link in both directions and the item references, then hides the form.
    if (FParentItem) FParentItem->FChildMenu = nullptr;
    FParentItem = nullptr;
    ClearItems();
    FPopupForm->HideForm();
}

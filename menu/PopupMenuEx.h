#pragma once

#include "menu/BorderWidths.h"
#include "menu/MenuFont.h"
#include "menu/ThreeStatePicture.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>

#include <memory>

class TCustomPopupForm;
class TMenuItemEx;
class TPngImageList;
class QFontMetrics;
class QWidget;

enum THorizontalAnchor { haLeft, haCenter, haRight };
enum TVerticalAnchor { vaTop, vaCenter, vaBottom };

// The program's own skinned popup menu: a flat list of items, the pictures of its look, four
// fonts, spacing and size limits, and the window that shows it.
class TPopupMenuEx : public QObject {
public:
    explicit TPopupMenuEx(QObject* AOwner = nullptr);
    ~TPopupMenuEx() override;

    // The items stay owned by whoever created them.
    void Add(TMenuItemEx* Item);
    void ClearItems();
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItemEx* Items(int index) const { return FItems.at(index); }
    const QList<TMenuItemEx*>& ItemList() const { return FItems; }

    // Lays the window out for the current items and shows it at (X, Y), kept on the screen.
    void Show(int X, int Y);

    // Size rules, shared with the window.
    int DisplayItemCount() const;
    int WindowHeight() const;
    int ItemWidth(const TMenuItemEx* item) const;
    int WindowWidth(bool scrollBar) const;
    // The item whose span holds y (window coordinates) when `topIndex` is the first visible
    // one; -1 for none.
    int ItemAtHeight(int topIndex, int y) const;
    // Where Show puts a window of the given size asked for at `at`.
    QPoint ShowPosition(QPoint at, QSize size) const;

    TCustomPopupForm* PopupForm() const { return FPopupForm.get(); }
    QSize ScreenSize() const;

    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value) { FBorderWidth = value; }
    TPngImageList* ImageList() const { return FImageList; }
    void SetImageList(TPngImageList* value) { FImageList = value; }
    TPngImageList* ImageList2() const { return FImageList2; }
    void SetImageList2(TPngImageList* value) { FImageList2 = value; }
    bool IsSubMenu() const { return FIsSubMenu; }
    int MaxHeight() const { return FMaxHeight; }
    // Below 0 or above the screen height means the screen height.
    void SetMaxHeight(int value);
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int value) { FMaxWidth = value; }
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int value) { FMinWidth = value; }
    int ItemIndex() const { return FItemIndex; }

    // The menu keeps the very font objects it is given; the caller keeps them alive.
    TMenuFont* Font() const { return FFont; }
    void SetFont(TMenuFont* value) { FFont = value; }
    TMenuFont* SelectedFont() const { return FSelectedFont; }
    void SetSelectedFont(TMenuFont* value) { FSelectedFont = value; }
    TMenuFont* DisabledFont() const { return FDisabledFont; }
    void SetDisabledFont(TMenuFont* value) { FDisabledFont = value; }
    TMenuFont* ShortCutFont() const { return FShortCutFont; }
    void SetShortCutFont(TMenuFont* value) { FShortCutFont = value; }

    const QImage& BackgroudImage() const { return FBackgroungImage; }
    void SetBackgroudImage(const QImage& value) { FBackgroungImage = Copied(value); }
    QImage& FrameImage() { return FBorderImage; }
    const QImage& FrameImage() const { return FBorderImage; }
    TBorderWidths& FrameBorder() { return FBorder; }
    const TBorderWidths& FrameBorder() const { return FBorder; }
    TBorderWidths& MenuItemBorder() { return FItemBorder; }
    const TBorderWidths& MenuItemBorder() const { return FItemBorder; }
    const QImage& MenuSeparatorImage() const { return FMenuSeparatorImage; }
    void SetMenuSeparatorImage(const QImage& value) { FMenuSeparatorImage = Copied(value); }
    const QImage& ScrollBarBodyImage() const { return FScrollBarBodyImage; }
    void SetScrollBarBodyImage(const QImage& value) { FScrollBarBodyImage = Copied(value); }

    const QImage& ScrollBarUpImage() const { return FScrollBarUpSkin.Picture(); }
    void SetScrollBarUpImage(const QImage& value) { FScrollBarUpSkin.SetPicture(value); }
    const QImage& ScrollBarDownImage() const { return FScrollBarDownSkin.Picture(); }
    void SetScrollBarDownImage(const QImage& value) { FScrollBarDownSkin.SetPicture(value); }
    const QImage& ScrollBarElevatorImage() const { return FScrollBarElevatorSkin.Picture(); }
    void SetScrollBarElevatorImage(const QImage& v) { FScrollBarElevatorSkin.SetPicture(v); }
    const QImage& SubMenuImage() const { return FSubMenuSkin.Picture(); }
    void SetSubMenuImage(const QImage& value) { FSubMenuSkin.SetPicture(value); }
    const QImage& MenuItemImage() const { return FMenuItemSkin.Picture(); }
    void SetMenuItemImage(const QImage& value) { FMenuItemSkin.SetPicture(value); }

    const TThreeStatePicture& ScrollBarUpSkin() const { return FScrollBarUpSkin; }
    const TThreeStatePicture& ScrollBarDownSkin() const { return FScrollBarDownSkin; }
    const TThreeStatePicture& ScrollBarElevatorSkin() const { return FScrollBarElevatorSkin; }
    const TThreeStatePicture& SubMenuSkin() const { return FSubMenuSkin; }
    const TThreeStatePicture& MenuItemSkin() const { return FMenuItemSkin; }

    THorizontalAnchor HorizontalAnchor() const { return FHorizontalAnchor; }
    void SetHorizontalAnchor(THorizontalAnchor value) { FHorizontalAnchor = value; }
    TVerticalAnchor VerticalAnchor() const { return FVerticalAnchor; }
    void SetVerticalAnchor(TVerticalAnchor value) { FVerticalAnchor = value; }
    int HorizontalSpace() const { return FHorizontalSpace; }
    void SetHorizontalSpace(int value) { FHorizontalSpace = value; }
    int VerticalSpace() const { return FVerticalSpace; }
    void SetVerticalSpace(int value) { FVerticalSpace = value; }
    int ItemSpace() const { return FItemSpace; }
    void SetItemSpace(int value) { FItemSpace = value; }
    int SubMenuDistance() const { return FSubMenuDistance; }
    void SetSubMenuDistance(int value) { FSubMenuDistance = value; }
    int ScrollbarOverLap() const { return FScrollbarOverLap; }
    void SetScrollbarOverLap(int value) { FScrollbarOverLap = value; }

    // Set by the window that opens this menu as its submenu.
    QWidget* FParentForm = nullptr;
    TMenuItemEx* FParentItem = nullptr;

    // Takes over the look of `parent` for a submenu opened from it: sizes, spaces, anchors,
    // pictures (copied) and the very same font objects.
    void AssignLookFrom(const TPopupMenuEx& parent);
    // For a submenu: an item it shows is being destroyed, so it drops its items and hides.
    void ItemsGone();
    // For a submenu: shows the children of `item` from now on.
    void ShowChildrenOf(TMenuItemEx* item);

private:
    friend class TCustomPopupForm;

    static QImage Copied(const QImage& image) { return image.copy(); }
    static int ItemWidthWith(const QFontMetrics& caption, const QFontMetrics& shortcut,
                             const TMenuItemEx* item);

    QObject* FOwner;
    std::unique_ptr<TCustomPopupForm> FPopupForm;
    int FBorderWidth = 10;
    TPngImageList* FImageList = nullptr;
    TPngImageList* FImageList2 = nullptr;
    QList<TMenuItemEx*> FItems;
    bool FIsSubMenu = false;
    int FMaxHeight;
    int FMaxWidth;
    int FMinWidth = 0;
    TMenuFont FOwnFont, FOwnSelectedFont, FOwnDisabledFont, FOwnShortCutFont;
    TMenuFont* FFont = &FOwnFont;
    TMenuFont* FSelectedFont = &FOwnSelectedFont;
    TMenuFont* FDisabledFont = &FOwnDisabledFont;
    TMenuFont* FShortCutFont = &FOwnShortCutFont;
    QImage FBackgroungImage;
    QImage FBorderImage;
    TBorderWidths FItemBorder;
    TBorderWidths FBorder;
    TThreeStatePicture FScrollBarUpSkin;
    TThreeStatePicture FScrollBarDownSkin;
    QImage FScrollBarBodyImage;
    TThreeStatePicture FScrollBarElevatorSkin;
    TThreeStatePicture FSubMenuSkin;
    TThreeStatePicture FMenuItemSkin;
    QImage FMenuSeparatorImage;
    THorizontalAnchor FHorizontalAnchor = haLeft;
    TVerticalAnchor FVerticalAnchor = vaTop;
    int FHorizontalSpace = 0;
    int FVerticalSpace = 0;
    int FItemSpace = 3;
    int FSubMenuDistance = -6;
    int FScrollbarOverLap = 0;
    int FItemIndex = 0;
};

#pragma once

#include "menu/MenuItemHint.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <memory>

class TPopupMenuEx;

enum TMoveDirection { mdUp, mdDown, mdNone };
enum TScrollItem { siUpBtn, siDownBtn, siScroller, siNone };
enum THideAction { haHide, haClose };

// The frameless, top-most, translucent window that shows one popup menu. Every frame is
// composed off screen into premultiplied 32-bit images and painted as a whole.
class TCustomPopupForm : public QWidget {
public:
    static constexpr int kAnimationInterval = 20;
    static constexpr int kAnimationLastStep = 40;

    explicit TCustomPopupForm(TPopupMenuEx* menu);
    ~TCustomPopupForm() override;

    // Called by the menu's Show: lays the window out at `pos` and shows it.
    void ShowAt(QPoint pos, int displayCount, bool scrollBar);

    // Scrolling: one item (the wheel) or a page with a sliding animation.
    void ScrollLine(bool up);
    void PageUp();
    void PageDown();
    // One frame of the page animation (the timer's tick).
    void ATimerTimer();
    // The window lost the keyboard focus.
    void FormDeactivate();
    // Hides the window (root menu) or closes it (submenu), with any hint of its items.
    void HideForm();

    int TopIndex() const { return FTopIndex; }
    void SetTopIndex(int value) { FTopIndex = value; }
    int SelectedItem() const { return FSelectedItem; }
    int DisplayItemCnt() const { return FDisplayItemCnt; }
    bool ScrollerShow() const { return FScrollerShow; }
    bool Animating() const { return ATimer.isActive(); }
    THideAction HideAction() const { return FHideAction; }
    void SetHideAction(THideAction value) { FHideAction = value; }
    TPopupMenuEx* SubMenu() const { return FSubmenu.get(); }
    TPopupMenuEx* Menu() const { return FMenu; }
    const QImage& OutBitmap() const { return FOutBitmap; }

    // Geometry after layout, in window coordinates.
    QRect UpButtonRect() const { return {FScrlUpT, FScrlUpL, FScrlUpW0, FScrlUpH}; }
    QRect DownButtonRect() const { return {FScrlDnT, FScrlDnL, FScrlDnW, FScrlDnH}; }
    QRect ThumbRect() const { return {FScrollerX, FScrollerY, FScrollerW0, FScrollerS}; }
    QRect ItemArea() const { return {FItemsX, FItemsY, FItemsWidth, FItemsHeight}; }
    int ScrollerT() const { return FScrollerT; }
    int ScrollerH() const { return FScrollerH; }
    int ScrollBarWidth() const { return FScrlUpW; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Layout();
    void LayoutStill(int W, int H);
    void LayoutScrollBar(int W, int H);
    void Render();
    void HandOver();
    void DrawScrollParts(TScrollItem highlighted, bool handOver);
    void DrawScrollButton(QPainter& painter, TScrollItem part, TScrollItem highlighted);
    int RestingThumbY() const;
    void AnimateBy(int a);
    void BlendItems(const QImage& items, int row);

    void MouseMoveScrollBar(QPoint p);
    void MouseMoveItems(QPoint p);
    void MouseMoveDrag(int y);
    bool MouseDownScrollBar(QPoint p);
    void MouseDownItem(QPoint p);
    bool OpensSubMenu(QPoint p) const;
    void OpenSubMenu(int index);
    void GoAway();
    void HideParents();
    // A submenu remembers where it was scrolled in the item that opened it.
    void KeepScrollPosition();

    bool OnUpButton(QPoint p) const;
    bool OnDownButton(QPoint p) const;
    bool InThumbColumn(QPoint p) const;
    bool OnThumb(QPoint p) const;
    bool InItemArea(QPoint p) const;
    int ItemCount() const;

    TPopupMenuEx* FMenu;
    QTimer ATimer;
    std::unique_ptr<TMenuItemHint> FMenuItemHint;
    // Scroll-up button: left x, top y, width, height; after layout FScrlUpW holds the scroll-bar
    // width of the item area (0 without scroll bar) and FScrlUpW0 the button's own width.
    int FScrlUpT = 0, FScrlUpL = 0, FScrlUpW = 0, FScrlUpH = 0, FScrlUpW0 = 0;
    int FScrlDnT = 0, FScrlDnL = 0, FScrlDnW = 0, FScrlDnH = 0;
    int FScrollerT = 0;
    int FScrollerX = 0, FScrollerY = 0;
    int FScrollerH = 0;
    int FScrollerW = 0;
    int FScrollerW0 = 0; // the thumb's own width
    int FScrollerS = 0;
    QRect FScrollerRect;
    int FScrollerStart = 0, FScrollerEnd = 0;
    int FScrollerDelta = 0;
    int FItemsX = 0, FItemsY = 0;
    int FItemsHeight = 0, FItemsWidth = 0;
    bool FScrollerChanged = false;
    bool FMouseClicked = false;
    QImage FBitmap;
    QImage FMenuBitmap;
    QImage FOutBitmap;
    // FOutBitmap before the scroll-bar parts were drawn on it, to draw them again.
    QImage FPlainOutBitmap;
    int FStripHeight = 0;
    int FTopIndex = 0;
    int FDisplayItemCnt = 0;
    TMoveDirection FDirection = mdNone;
    TScrollItem FPressedItem = siNone;
    int FMaxHeight = 0;
    int FMaxWidth = 0;
    int FItemX = 0, FItemY = 0;
    int FSelectedItem = -1;
    bool FScroll = false;
    bool FSubMenuShowed = false;
    std::unique_ptr<TPopupMenuEx> FSubmenu;
    bool FScrollerShow = false;
    THideAction FHideAction = haHide;
    int FAnimationStep = 0;
};

/*
 * Draws a skinned menu of a TPopupMenuEx in a frameless, translucent window of its own, with a
 * scroll bar, sliding page animation and cascading submenus. ShowAt sets how many items show and
 * whether the bar shows, then Layout builds the still layer (background, nine-slice frame, scroll
 * track) and the scroll-bar geometry. Render blends the visible item strip from TItemRenderer over
 * a copy of that layer into FOutBitmap, which paintEvent copies to the screen. Paging renders a
 * strip holding both pages and lets ATimerTimer slide it before a final Render. Hiding runs down
 * through the one reused submenu and up through inactive parents, saving scroll positions in the
 * parent items.
 */
#include "menu/CustomPopupForm.h"

#include "menu/Compositor.h"
#include "menu/ItemRenderer.h"
#include "menu/MenuItemEx.h"
#include "menu/NineSlice.h"
#include "menu/PopupMenuEx.h"
#include "menu/Scanline.h"
#include "menu/ShapeMask.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace {

// Nearest integer, a half to the even neighbour (the default rounding mode).
int RoundEven(double value) {
    return static_cast<int>(std::nearbyint(value));
}

// Alpha cut-off for the window mask when no compositor runs; Layout passes 1 otherwise.
constexpr int kSolidAlpha = 128;

// Inclusive at both ends, so each hit area below reaches one pixel past its part's width and
// height.
bool Between(int value, int low, int high) {
    return value >= low && value <= high;
}

// Hovered gives frame 1, or 2 while the button is down; not hovered gives 2 only during a drag,
// else 0.
int ThumbFrame(bool highlighted, bool clicked, bool dragging) {
    if (highlighted) return clicked ? 2 : 1;
    return dragging ? 2 : 0;
}

} // namespace

TCustomPopupForm::TCustomPopupForm(TPopupMenuEx* menu)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint),
      FMenu(menu), FMenuItemHint(std::make_unique<TMenuItemHint>()) {
    setWindowTitle(QStringLiteral("CustomPopupForm"));
    // With a translucent background and no system background, paintEvent's copy of FOutBitmap
    // decides every pixel, alpha included; mouse tracking sends moves with no button down, which
    // hover highlighting needs.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    ATimer.setInterval(kAnimationInterval);
    connect(&ATimer, &QTimer::timeout, this, &TCustomPopupForm::ATimerTimer);
}

TCustomPopupForm::~TCustomPopupForm() = default;

int TCustomPopupForm::ItemCount() const {
    return FMenu->Count();
}

void TCustomPopupForm::ShowAt(QPoint pos, int displayCount, bool scrollBar) {
    // Both values feed Layout, which sizes the window and the item area from them, so they are set
    // first.
    FDisplayItemCnt = displayCount;
    FScrollerShow = scrollBar;
    // A page still sliding belongs to the old layout.
    ATimer.stop();
    move(pos);
    Layout();
    show();
    raise();
    // Activation gives this window the keyboard focus that PageUp and PageDown need, and makes a
    // later loss of it reach FormDeactivate.
    activateWindow();
}

// ---- layout and drawing ----

void TCustomPopupForm::Layout() {
    // Rebuilds everything that depends on size: the still layer, the scroll-bar geometry, the item
    // area inside border and spacing, the window size and shape, then the drawn output.
    const int W = FMenu->WindowWidth(FScrollerShow);
    const int H = FMenu->WindowHeight();
    // The item list may have shrunk since the scroll position was kept.
    FTopIndex = qBound(0, FTopIndex, qMax(ItemCount() - FDisplayItemCnt, 0));
    LayoutStill(W, H);
    FOutBitmap = NewLayer(W, H);
    LayoutScrollBar(W, H);
    const int c = FMenu->BorderWidth();
    // FScrlUpW0 was set by LayoutScrollBar just above; with the bar hidden the items also get its
    // column.
    FScrlUpW = FScrollerShow ? FScrlUpW0 : 0;
    // For example, width 200, border 4, button width 16 and horizontal space 3 leave 200 - 8 - 16
    // - 6 = 170 pixels for items.
    FItemsWidth = qMax(W - 2 * c - FScrlUpW - 2 * FMenu->HorizontalSpace(), 0);
    FItemsX = FItemX = c + FMenu->HorizontalSpace();
    FItemsY = FItemY = c + FMenu->VerticalSpace();
    FItemsHeight = qMax(H - 2 * c - 2 * FMenu->VerticalSpace(), 0);
    FMaxWidth = FItemsWidth;
    FMaxHeight = H;
    setFixedSize(W, H);
    // Without a compositor, faint pixels (the shadow) would show dark: only solid ones stay.
    setMask(VisibleRegion(FBitmap, CompositorRunning() ? 1 : kSolidAlpha));
    Render();
}

// Paints what does not change while items scroll: the background cut to the inside of the border,
// the nine-slice frame over the whole window, and the scroll track when the bar shows.
void TCustomPopupForm::LayoutStill(int W, int H) {
    const int c = FMenu->BorderWidth();
    FBitmap = NewLayer(W, H);
    QPainter painter(&FBitmap);
    const QImage& background = FMenu->BackgroudImage();
    if (!background.isNull()) {
        // The anchors choose which part of a larger background shows: a background 300 wide in a
        // window 200 wide gives dx 100, so centre takes x 50 onward and right takes x 100 onward.
        const int dx = background.width() - W;
        const int dy = background.height() - H;
        const int ox = FMenu->HorizontalAnchor() == haLeft     ? 0
                       : FMenu->HorizontalAnchor() == haCenter ? dx / 2
                                                               : dx;
        const int oy = FMenu->VerticalAnchor() == vaTop      ? 0
                       : FMenu->VerticalAnchor() == vaCenter ? dy / 2
                                                             : dy;
        // Source mode copies the background's pixels and alpha as they are instead of blending
        // them over the new layer.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(c, c), background, QRect(ox, oy, W - 2 * c, H - 2 * c));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    DrawNineSlice(painter, QRect(0, 0, W, H), FMenu->FrameImage(), FMenu->FrameBorder());
    const QImage& track = FMenu->ScrollBarBodyImage();
    FScrollerW = track.width();
    // The track sits against the right border, one pixel inside it at top and bottom and one pixel
    // wider than its picture.
    const int left = W - c - FScrollerW - 1;
    FScrollerRect = QRect(left, c + 1, W - c - left, H - 2 * c - 2);
    if (FScrollerShow && !track.isNull()) painter.drawImage(FScrollerRect, track);
}

// Places the up button at the top right inside the border, the down button at the bottom right and
// the thumb's travel between them; FScrlUpT, FScrlDnT and FScrollerX are x positions and FScrlUpL,
// FScrlDnL and FScrollerT y positions, as drawing and hit tests use them.
void TCustomPopupForm::LayoutScrollBar(int W, int H) {
    const int c = FMenu->BorderWidth();
    const TThreeStatePicture& up = FMenu->ScrollBarUpSkin();
    const TThreeStatePicture& down = FMenu->ScrollBarDownSkin();
    const TThreeStatePicture& thumb = FMenu->ScrollBarElevatorSkin();
    FScrlUpW0 = up.FrameWidth();
    FScrlUpH = up.FrameHeight();
    FScrlUpT = W - c - FScrlUpW0;
    FScrlUpL = c + 1;
    FScrlDnW = down.FrameWidth();
    FScrlDnH = down.FrameHeight();
    FScrlDnT = W - c - FScrlDnW;
    FScrlDnL = H - c - FScrlDnH;
    FScrollerW0 = thumb.FrameWidth();
    FScrollerS = thumb.FrameHeight();
    FScrollerX = W - c - FScrollerW0 - 2;
    // FScrollerT is the thumb's highest top and FScrollerH how far that top travels. With height
    // 300, border 4, buttons 16 high, overlap 2 and a thumb 20 high, T is 4 + 16 - 2 = 18 and H is
    // 280 + 2 - 20 - 18 + 2 = 246.
    FScrollerT = c + FScrlUpH - FMenu->ScrollbarOverLap();
    FScrollerY = FScrollerT;
    FScrollerH = (H - c - FScrlDnH) + FMenu->ScrollbarOverLap() - FScrollerS - FScrollerT + 2;
}

// FPlainOutBitmap keeps frame and items without scroll parts, so DrawScrollParts can redraw the
// bar on hover without rendering items again.
void TCustomPopupForm::Render() {
    // The last item that fits; -1 when the menu is empty.
    const int last = qMin(FTopIndex + FDisplayItemCnt, ItemCount()) - 1;
    FMenuBitmap = TItemRenderer(*FMenu, FItemsWidth).Render(FTopIndex, last, FItemsHeight);
    FOutBitmap = FBitmap.copy();
    BlendItems(FMenuBitmap, 0);
    FPlainOutBitmap = FOutBitmap;
    if (ItemCount() > 0) {
        // While the thumb is dragged it stays where the mouse put it; otherwise its place follows
        // FTopIndex.
        if (!FScroll) FScrollerY = RestingThumbY();
        DrawScrollParts(FScroll ? siScroller : siNone, false);
    }
    HandOver();
}

// row is the strip's pixel offset shown at the top of the item area; only FItemsHeight rows are
// copied, so a taller strip shows just a window of itself.
void TCustomPopupForm::BlendItems(const QImage& items, int row) {
    QPainter painter(&FOutBitmap);
    painter.drawImage(QPoint(FItemsX, FItemsY), items,
                      QRect(0, qMax(row, 0), FItemsWidth, FItemsHeight));
}

int TCustomPopupForm::RestingThumbY() const {
    const int N = ItemCount();
    const int D = FDisplayItemCnt;
    // r runs from 0 at the first page to 1 at the last: 20 items, 5 shown and FTopIndex 5 give 1 -
    // 10 / 15 = 0.33, so with travel 246 the thumb sits 82 below FScrollerT. All items shown puts
    // it at the bottom.
    const double r = N == D ? 1.0 : 1.0 - double(N - FTopIndex - D) / double(N - D);
    return FScrollerT + RoundEven(r * FScrollerH);
}

void TCustomPopupForm::DrawScrollParts(TScrollItem highlighted, bool handOver) {
    // During a slide ATimerTimer draws the scroll parts itself.
    if (Animating() || !FScrollerShow) return;
    {
        QPainter painter(&FOutBitmap);
        // Parts drawn before are replaced, not blended over again.
        const int left = qMin(FScrlUpT, FScrollerX);
        const QRect column(left, 0, FOutBitmap.width() - left, FOutBitmap.height());
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(column.topLeft(), FPlainOutBitmap, column);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawScrollButton(painter, siUpBtn, highlighted);
        DrawScrollButton(painter, siDownBtn, highlighted);
        FMenu->ScrollBarElevatorSkin().DrawFrame(
            painter, FScrollerX, FScrollerY,
            ThumbFrame(highlighted == siScroller, FMouseClicked, FScroll));
    }
    // Remembers that a highlight is on screen so MouseMoveScrollBar clears it once the mouse
    // leaves every part.
    FScrollerChanged = highlighted != siNone;
    if (handOver) HandOver();
}

void TCustomPopupForm::DrawScrollButton(QPainter& painter, TScrollItem part,
                                        TScrollItem highlighted) {
    // Frame 2 is pressed, 1 hovered, 0 plain.
    const int frame = part == highlighted ? (FMouseClicked ? 2 : 1) : 0;
    if (part == siUpBtn)
        FMenu->ScrollBarUpSkin().DrawFrame(painter, FScrlUpT, FScrlUpL, frame);
    else
        FMenu->ScrollBarDownSkin().DrawFrame(painter, FScrlDnT, FScrlDnL, frame);
}

// paintEvent draws FOutBitmap as it is when the repaint happens.
void TCustomPopupForm::HandOver() {
    if (size() != FOutBitmap.size()) setFixedSize(FOutBitmap.size());
    update();
}

void TCustomPopupForm::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Source mode writes the image's alpha as is, so transparent pixels stay transparent instead
    // of blending over old content.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, FOutBitmap);
}

// ---- scrolling ----

void TCustomPopupForm::ScrollLine(bool up) {
    // Down moves only while items remain below the last visible one: with 10 items, 6 shown and
    // FTopIndex 4, 4 + 6 is not below 10, so nothing moves or redraws.
    const int N = ItemCount();
    const int old = FTopIndex;
    if (up)
        --FTopIndex;
    else if (FTopIndex + FDisplayItemCnt < N)
        ++FTopIndex;
    if (FTopIndex < 0) FTopIndex = 0;
    if (FTopIndex > N) FTopIndex = N - 1;
    if (FTopIndex != old) Render();
}

void TCustomPopupForm::PageDown() {
    if (Animating()) return;
    const int N = ItemCount();
    int a = FDisplayItemCnt;
    // Near the end the step shrinks to reach the last full page: 20 items, 5 shown, FTopIndex 12
    // gives a = 20 - 12 - 5 = 3, ending at 15; at 15, a is 0 and AnimateBy does nothing.
    if (FTopIndex + 2 * a >= N) a = N - FTopIndex - FDisplayItemCnt;
    FDirection = mdDown;
    AnimateBy(a);
}

void TCustomPopupForm::PageUp() {
    if (Animating()) return;
    FDirection = mdUp;
    // Never past the first item: with FTopIndex 3 and 5 shown the page moves by 3.
    AnimateBy(qMin(FDisplayItemCnt, FTopIndex));
}

// One strip holds old and new pages together, from the old top to the new last item going down, or
// from the new top to the old last going up; FTopIndex moves at once, so the thumb's end and the
// final Render use the new page.
void TCustomPopupForm::AnimateBy(int a) {
    if (a <= 0) return;
    const bool down = FDirection == mdDown;
    const int first = down ? FTopIndex : FTopIndex - a;
    const int last =
        qMin(down ? FTopIndex + FDisplayItemCnt + a : FTopIndex + FDisplayItemCnt, ItemCount()) - 1;
    const TItemRenderer renderer(*FMenu, FItemsWidth);
    FStripHeight = renderer.RunHeight(first, last);
    FMenuBitmap = renderer.Render(first, last, FStripHeight);
    FAnimationStep = 0;
    FTopIndex += down ? a : -a;
    FScrollerStart = FScrollerY;
    FScrollerEnd = RestingThumbY();
    ATimer.start();
}

void TCustomPopupForm::ATimerTimer() {
    // tanh eases the slide, fast then slow: k is 0 at step 0 and tanh(pi), about 0.996, at the
    // last step, so the final Render sets the exact end; the timer ticks kAnimationLastStep + 1
    // times.
    const double k = std::tanh(FAnimationStep * std::numbers::pi / kAnimationLastStep);
    ++FAnimationStep;
    // Going down the offset grows from 0 to about travel; going up it shrinks from travel toward
    // 0.
    const int travel = FStripHeight - FItemsHeight;
    const int off = RoundEven(k * travel);
    FOutBitmap = FBitmap.copy();
    BlendItems(FMenuBitmap, FDirection == mdDown ? off : travel - off);
    if (FScrollerShow) {
        FScrollerY = FScrollerStart + RoundEven(k * (FScrollerEnd - FScrollerStart));
        QPainter painter(&FOutBitmap);
        FMenu->ScrollBarElevatorSkin().DrawFrame(painter, FScrollerX, FScrollerY, 0);
        const TScrollItem pressed = FMouseClicked ? FPressedItem : siNone;
        // A pressed button shows pressed while the page slides; the other one stays plain.
        FMenu->ScrollBarUpSkin().DrawFrame(painter, FScrlUpT, FScrlUpL, pressed == siUpBtn ? 2 : 0);
        FMenu->ScrollBarDownSkin().DrawFrame(painter, FScrlDnT, FScrlDnL,
                                             pressed == siDownBtn ? 2 : 0);
    }
    HandOver();
    if (FAnimationStep > kAnimationLastStep) {
        ATimer.stop();
        Render();
    }
}

// ---- hit areas ----

bool TCustomPopupForm::OnUpButton(QPoint p) const {
    return Between(p.x(), FScrlUpT, FScrlUpT + FScrlUpW0) &&
           Between(p.y(), FScrlUpL, FScrlUpL + FScrlUpH);
}

bool TCustomPopupForm::OnDownButton(QPoint p) const {
    return Between(p.x(), FScrlDnT, FScrlDnT + FScrlDnW) &&
           Between(p.y(), FScrlDnL, FScrlDnL + FScrlDnH);
}

bool TCustomPopupForm::InThumbColumn(QPoint p) const {
    return Between(p.x(), FScrollerX, FScrollerX + FScrollerW0);
}

bool TCustomPopupForm::OnThumb(QPoint p) const {
    return InThumbColumn(p) && Between(p.y(), FScrollerY, FScrollerY + FScrollerS);
}

bool TCustomPopupForm::InItemArea(QPoint p) const {
    // Only the item area's own height: below it lie the frame and items not shown.
    return Between(p.x(), FItemX, FItemX + FItemsWidth) &&
           Between(p.y(), FItemY, FItemY + FItemsHeight);
}

// ---- mouse and keys ----

void TCustomPopupForm::mouseMoveEvent(QMouseEvent* event) {
    if (Animating()) return;
    const QPoint p = event->position().toPoint();
    // The previous item's hover flag is cleared first; MouseMoveItems sets it on a newly entered
    // item.
    if (FSelectedItem >= 0 && FSelectedItem < ItemCount())
        FMenu->Items(FSelectedItem)->SetMouseOver(false);
    // Scroll-part highlighting is left alone while the thumb is dragged.
    if (!FScroll) MouseMoveScrollBar(p);
    if (InItemArea(p)) MouseMoveItems(p);
    if (FScroll) MouseMoveDrag(p.y());
}

void TCustomPopupForm::MouseMoveScrollBar(QPoint p) {
    if (!FScrollerShow) return;
    // A plain redraw happens only while a highlight shows, not on every move elsewhere.
    if (OnUpButton(p))
        DrawScrollParts(siUpBtn, true);
    else if (OnDownButton(p))
        DrawScrollParts(siDownBtn, true);
    else if (OnThumb(p))
        DrawScrollParts(siScroller, true);
    else if (FScrollerChanged)
        DrawScrollParts(siNone, true);
}

void TCustomPopupForm::MouseMoveItems(QPoint p) {
    // A negative index means no item lies at that height.
    const int index = FMenu->ItemAtHeight(FTopIndex, p.y());
    if (index < 0 || index == FSelectedItem) return;
    TMenuItemEx* item = FMenu->Items(index);
    item->SetMouseOver(true);
    // The item is rendered with its hover look before FSelectedItem changes; disabled items show
    // no hint.
    Render();
    FSelectedItem = index;
    if (item->Enabled) FMenuItemHint->DoActivateHint(item->Hint);
}

// Moves the thumb with the mouse, keeping the grab offset d so the thumb does not jump to the
// pointer, and maps its place back to FTopIndex.
void TCustomPopupForm::MouseMoveDrag(int y) {
    const int N = ItemCount();
    const int D = FDisplayItemCnt;
    const int T = FScrollerT;
    const int L = FScrollerH;
    const int d = FScrollerDelta;
    if (L > 0 && Between(y, T - d, T + L - d - 1)) {
        FScrollerY = y + d;
        const double along = 1.0 - double(FScrollerY - T) / L;
        // With 20 items, 5 shown and travel 246, the thumb's top at 123 gives along 0.5 and
        // RoundEven(20 - 8 - 5) + 1 = 8; at the top, along 1 gives 0; the bound keeps 0 to 15.
        FTopIndex = qBound(0, RoundEven(N - along * (N - D + 1) - D) + 1, qMax(N - D, 0));
        Render();
    } else if (y < T) {
        FTopIndex = 0;
        FScrollerY = T;
        Render();
    } else if (y > FScrlDnL) {
        FTopIndex = qMax(N - D, 0);
        FScrollerY = T + L;
        Render();
    }
}

void TCustomPopupForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    // Our windows bypass the window manager, so a click does not move the focus by itself.
    // Taking it makes an open submenu lose it and go; opening a submenu leaves it to that.
    if (!isActiveWindow() && !OpensSubMenu(p)) activateWindow();
    // FMouseClicked selects the pressed frames of the scroll parts until the button is released.
    FMouseClicked = p.y() > FMenu->FrameBorder().Top || p.x() >= FScrlUpT;
    // The scroll bar comes before items where the two overlap.
    if (FScrollerShow && MouseDownScrollBar(p)) return;
    if (InItemArea(p)) MouseDownItem(p);
}

// True when the press hit a scroll part: buttons page and show pressed, the track above or below
// the thumb pages, and the thumb starts a drag.
bool TCustomPopupForm::MouseDownScrollBar(QPoint p) {
    if (OnUpButton(p)) {
        DrawScrollParts(siUpBtn, true);
        FPressedItem = siUpBtn;
        PageUp();
    } else if (OnDownButton(p)) {
        DrawScrollParts(siDownBtn, true);
        FPressedItem = siDownBtn;
        PageDown();
    } else if (!InThumbColumn(p)) {
        return false;
    } else if (Between(p.y(), FScrollerT, FScrollerY)) {
        PageUp();
    } else if (Between(p.y(), FScrollerY + FScrollerS, FScrollerT + FScrollerH)) {
        PageDown();
    } else if (OnThumb(p)) {
        FScroll = true;
        // The grab offset MouseMoveDrag adds to each mouse y.
        FScrollerDelta = FScrollerY - p.y();
        DrawScrollParts(siScroller, true);
    } else {
        return false;
    }
    return true;
}

void TCustomPopupForm::MouseDownItem(QPoint p) {
    const int index = FMenu->ItemAtHeight(FTopIndex, p.y());
    // Disabled items, and items with neither children nor OnClick, leave the menu open.
    if (index < 0) return;
    TMenuItemEx* item = FMenu->Items(index);
    if (!item->Enabled) return;
    if (item->Count() > 0) {
        OpenSubMenu(index);
        return;
    }
    if (!item->OnClick) return;
    // The chosen index is stored before the menus go.
    FMenu->FItemIndex = index;
    GoAway();
    // Last: the handler may rebuild the menu and destroy this very item.
    item->Click();
}

// Repeats the choice of MouseDownScrollBar and MouseDownItem without acting, so mousePressEvent
// knows before activating; a press on a scroll part never opens a submenu.
bool TCustomPopupForm::OpensSubMenu(QPoint p) const {
    if (FScrollerShow && (OnUpButton(p) || OnDownButton(p) || InThumbColumn(p))) return false;
    const int index = InItemArea(p) ? FMenu->ItemAtHeight(FTopIndex, p.y()) : -1;
    return index >= 0 && FMenu->Items(index)->Enabled && FMenu->Items(index)->Count() > 0;
}

void TCustomPopupForm::mouseReleaseEvent(QMouseEvent*) {
    // Ends a drag and the pressed look.
    FScroll = false;
    FPressedItem = siNone;
    FMouseClicked = false;
}

void TCustomPopupForm::wheelEvent(QWheelEvent* event) {
    // An upward turn scrolls one line up; a zero or downward vertical delta, a horizontal wheel
    // included, scrolls one line down.
    ScrollLine(event->angleDelta().y() > 0);
}

void TCustomPopupForm::keyPressEvent(QKeyEvent* event) {
    // Other keys are ignored.
    if (event->key() == Qt::Key_PageUp)
        PageUp();
    else if (event->key() == Qt::Key_PageDown)
        PageDown();
}

// ---- submenus, focus and z-order ----

void TCustomPopupForm::OpenSubMenu(int index) {
    TMenuItemEx* item = FMenu->Items(index);
    // One child menu serves every item, made on first use and refitted each time with this menu's
    // look and the item's children.
    if (!FSubmenu) FSubmenu = std::make_unique<TPopupMenuEx>(nullptr);
    // Tells FormDeactivate that the coming loss of focus to the submenu must not close this menu.
    FSubMenuShowed = true;
    TPopupMenuEx& sub = *FSubmenu;
    sub.FIsSubMenu = true;
    sub.FPopupForm->FHideAction = haClose;
    sub.AssignLookFrom(*FMenu);
    sub.SetImageList(item->SubImageList());
    sub.SetImageList2(item->SubImageList2());
    sub.FParentForm = this;
    sub.ShowChildrenOf(item);
    // The child reopens at the scroll position KeepScrollPosition saved in the item.
    sub.FPopupForm->FTopIndex = item->FSubMenuTopItem;
    sub.FPopupForm->FSelectedItem = -1;
    int y = this->y();
    // The submenu's top lines up with its item: with FTopIndex 2 and index 5, the heights of items
    // 2, 3 and 4 and three item spaces are added to this window's top.
    for (int i = FTopIndex; i < index; ++i)
        y += FMenu->Items(i)->Height() + FMenu->ItemSpace();
    sub.Show(x() + FMenu->WindowWidth(FScrollerShow) + FMenu->SubMenuDistance(), y);
}

void TCustomPopupForm::HideForm() {
    // A hint still pending would show without its menu; an open submenu goes with it.
    FMenuItemHint->showTimer.stop();
    FMenuItemHint->HideHintAction();
    // A visible submenu saves its scroll position into its item, then hides with its own submenus.
    if (FSubmenu && FSubmenu->FPopupForm->isVisible()) {
        FSubmenu->FPopupForm->KeepScrollPosition();
        FSubmenu->FPopupForm->HideForm();
    }
    // OpenSubMenu sets submenus to close; other menus are only hidden.
    if (FHideAction == haClose)
        close();
    else
        hide();
}

// Closes the whole chain: this menu and its submenus, and for a submenu its parents.
void TCustomPopupForm::GoAway() {
    HideForm();
    if (FMenu->IsSubMenu()) HideParents();
}

void TCustomPopupForm::HideParents() {
    auto* parent = dynamic_cast<TCustomPopupForm*>(FMenu->FParentForm);
    // The walk stops at a parent that is the active window.
    if (parent && !parent->isActiveWindow() && parent->isVisible()) {
        parent->HideForm();
        if (parent->FMenu->IsSubMenu()) parent->HideParents();
    }
    // Each form saves its scroll position after its parents are handled.
    KeepScrollPosition();
}

void TCustomPopupForm::KeepScrollPosition() {
    if (FMenu->FParentItem) FMenu->FParentItem->FSubMenuTopItem = FTopIndex;
}

void TCustomPopupForm::FormDeactivate() {
    const QWidget* now = QApplication::activeWindow();
    // Focus going to a widget inside this window, or to a submenu just opened, keeps the menu; a
    // submenu then still hides parents that are not active.
    const bool toChild = now && now != this && isAncestorOf(now);
    if (!toChild && !FSubMenuShowed)
        GoAway();
    else if (FMenu->IsSubMenu())
        HideParents();
    // Reset, so the next loss of focus is judged afresh.
    FSubMenuShowed = false;
    if (FSelectedItem >= 0 && FSelectedItem < ItemCount())
        FMenu->Items(FSelectedItem)->SetMouseOver(false);
}

void TCustomPopupForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Gaining focus, or losing it while hidden, does nothing.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        FormDeactivate();
}

void TCustomPopupForm::moveEvent(QMoveEvent*) {
    // The window is raised again after each move and resize so it stays above others.
    raise();
}

void TCustomPopupForm::resizeEvent(QResizeEvent*) {
    raise();
}

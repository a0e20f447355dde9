/*
 * Drives a shown TCustomPopupForm with synthetic Qt mouse and wheel events and with direct timer
 * ticks. It checks scroll-bar layout, paging and its animation, wheel steps, thumb dragging,
 * clicks on items, and how submenus open, reopen and close. Events go through sendEvent, so each
 * check sees the state right after the handler returns. A page change only completes when
 * FinishAnimation ticks the timer, so tests call it before reading the final top index or thumb
 * position.
 */
#include "MenuFixture.h"

#include "menu/CustomPopupForm.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Press and move report the left button as held, and release reports no button held. Only press
// and release name the left button as the one that changed, because a move event carries no
// changed button.
void SendMouse(QWidget* w, QEvent::Type type, QPoint p) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    // Both local and global positions are filled in, so handlers that use either one see a
    // consistent point.
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

void Click(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonPress, p);
    SendMouse(w, QEvent::MouseButtonRelease, p);
}

// The wheel always acts at (60, 60), inside the item column. In the tests below, a delta of -120
// raises TopIndex by one and +120 lowers it.
void Wheel(QWidget* w, int delta) {
    QWheelEvent event(QPointF(60, 60), QPointF(w->mapToGlobal(QPoint(60, 60))), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

// Runs a page animation to its end; returns the number of frames it showed.
int FinishAnimation(TCustomPopupForm* form) {
    int frames = 0;
    // The cap of 100 ticks keeps a test from hanging if the animation never ends. The returned
    // count lets a test fix the exact number of frames.
    while (form->Animating() && frames < 100) {
        form->ATimerTimer();
        ++frames;
    }
    return frames;
}

// A point inside item `index` of the page shown (items 25 high, 3 apart, from y 30).
QPoint OnItem(const TCustomPopupForm* form, int index) {
    // The visible top index is subtracted, so an absolute item index still hits the right row
    // after scrolling. The offset of 10 keeps the point clear of the 3-pixel gaps between rows.
    return {60, 30 + (index - form->TopIndex()) * 28 + 10};
}

struct PopupForm : ::testing::Test {
    // 1000 pixels high: 33 items of 25 fit (57 + 33 * 28 = 981).
    void ShowItems(int count) {
        f.menu->SetMaxHeight(1000);
        f.AddItems(count);
        f.menu->Show(100, 0);
        // The form pointer is taken after Show, and tests drive this form directly.
        form = f.menu->PopupForm();
    }
    MenuFixture f;
    TCustomPopupForm* form = nullptr;
};

} // namespace

TEST_F(PopupForm, ScrollBarLayoutWithTraySizes) {
    ShowItems(100);
    ASSERT_TRUE(form->ScrollerShow());
    EXPECT_EQ(form->DisplayItemCnt(), 33);
    // The up button spans y 31 to 50, and the track and the unscrolled thumb both start at 52. The
    // item area loses 60 pixels of width to the two side insets plus 13 to the scroll bar, and 60
    // pixels of height to the top and bottom insets.
    EXPECT_EQ(form->UpButtonRect().top(), 31);
    EXPECT_EQ(form->UpButtonRect().bottom(), 50);
    EXPECT_EQ(form->ScrollerT(), 52);
    EXPECT_EQ(form->ThumbRect().top(), 52);
    EXPECT_EQ(form->ItemArea().width(), form->width() - 60 - 13);
    EXPECT_EQ(form->ItemArea().height(), 981 - 60);
}

TEST_F(PopupForm, WithoutScrollBarTheItemsReachTheRightInset) {
    ShowItems(5);
    EXPECT_FALSE(form->ScrollerShow());
    EXPECT_EQ(form->ScrollBarWidth(), 0);
    // With no bar, the item area ends 30 pixels in from the right edge, the same inset as on the
    // left.
    EXPECT_EQ(form->ItemArea().right() + 1, form->width() - 30);
    // The place of the hidden up button belongs to the items.
    Click(form, {form->UpButtonRect().left() + 2, 35});
    EXPECT_EQ(f.clicks, 1);
}

TEST_F(PopupForm, PageDownStopsAtTheEndAndRequestsDuringAnAnimationAreIgnored) {
    ShowItems(40);
    // With 40 items and 33 per page, TopIndex moves only to 7 rather than to 33.
    form->PageDown(); // only 7 items are still hidden below
    ASSERT_TRUE(form->Animating());
    EXPECT_EQ(form->TopIndex(), 7);
    // Both requests arrive while the animation runs and are dropped, so TopIndex stays at 7.
    form->PageDown();
    form->PageUp();
    EXPECT_EQ(form->TopIndex(), 7);
    // The page change takes 41 timer ticks. When it ends, the thumb rests at the bottom of its
    // travel, ScrollerT + ScrollerH.
    EXPECT_EQ(FinishAnimation(form), 41);
    EXPECT_EQ(form->ThumbRect().top(), form->ScrollerT() + form->ScrollerH());

    form->PageDown(); // the last page: nothing to do
    EXPECT_FALSE(form->Animating());
    EXPECT_EQ(form->TopIndex(), 7);

    form->PageUp();
    FinishAnimation(form);
    EXPECT_EQ(form->TopIndex(), 0);
    EXPECT_EQ(form->ThumbRect().top(), form->ScrollerT());
}

TEST_F(PopupForm, ScrollButtonsAndTrackPage) {
    ShowItems(100);
    Click(form, form->DownButtonRect().center());
    FinishAnimation(form);
    EXPECT_EQ(form->TopIndex(), 33);
    const QRect thumb = form->ThumbRect();
    // thumb was captured before this page-up, so 5 pixels above its top lies on the track above
    // the thumb.
    Click(form, {thumb.center().x(), thumb.top() - 5}); // the track above the thumb
    FinishAnimation(form);
    EXPECT_EQ(form->TopIndex(), 0);
    // This uses the thumb's current bottom, after the page-up moved it back to the top.
    Click(form, {thumb.center().x(), form->ThumbRect().bottom() + 5}); // below the thumb
    FinishAnimation(form);
    EXPECT_EQ(form->TopIndex(), 33);
}

TEST_F(PopupForm, WheelMovesOneItemAndStopsAtEitherEnd) {
    ShowItems(40);
    Wheel(form, 120);
    // A notch up on the first page changes nothing.
    EXPECT_EQ(form->TopIndex(), 0);
    Wheel(form, -120);
    EXPECT_EQ(form->TopIndex(), 1);
    for (int i = 0; i < 10; ++i)
        Wheel(form, -120);
    // Eleven notches down would reach 11, but 40 items with 33 shown allow no top index past 7.
    EXPECT_EQ(form->TopIndex(), 7);
    Wheel(form, 120);
    EXPECT_EQ(form->TopIndex(), 6);
}

TEST_F(PopupForm, ThumbDraggedPastEitherEndShowsFirstOrLastPage) {
    ShowItems(100);
    const QPoint grab = form->ThumbRect().center();
    SendMouse(form, QEvent::MouseButtonPress, grab);
    // ScrollerH is the thumb's travel along the track; it is used for the drag offsets and for the
    // end position.
    const int L = form->ScrollerH();
    SendMouse(form, QEvent::MouseMove, {grab.x(), grab.y() + L / 2});
    // round(100 - (1 - 0.5) * 68 - 33) + 1 with the thumb half way.
    EXPECT_EQ(form->TopIndex(), 34);
    // Pointing below the track clamps to the last page, 100 - 33 = 67, with the thumb at the end
    // of its travel.
    SendMouse(form, QEvent::MouseMove, {grab.x(), form->DownButtonRect().top() + 5});
    EXPECT_EQ(form->TopIndex(), 67);
    EXPECT_EQ(form->ThumbRect().top(), form->ScrollerT() + L);
    // y 5 lies above the up button, so the drag clamps to the first page.
    SendMouse(form, QEvent::MouseMove, {grab.x(), 5});
    EXPECT_EQ(form->TopIndex(), 0);
    EXPECT_EQ(form->ThumbRect().top(), form->ScrollerT());
    // After release, the move below is plain hovering and no longer scrolls.
    SendMouse(form, QEvent::MouseButtonRelease, {grab.x(), 5});
    SendMouse(form, QEvent::MouseMove, {grab.x(), form->DownButtonRect().top() + 5});
    EXPECT_EQ(form->TopIndex(), 0) << "dragging ended with the button";
}

TEST_F(PopupForm, ClicksOnDisabledOrHandlerlessItemsDoNothing) {
    ShowItems(5);
    f.menu->Items(1)->Enabled = false;
    f.menu->Items(2)->OnClick = nullptr;
    // Neither click runs a handler or closes the menu: disabled items and items without OnClick
    // are both ignored.
    Click(form, OnItem(form, 1));
    Click(form, OnItem(form, 2));
    EXPECT_EQ(f.clicks, 0);
    EXPECT_TRUE(form->isVisible());

    Click(form, OnItem(form, 3));
    EXPECT_EQ(f.lastClicked, 3);
    // ItemIndex records which item was chosen.
    EXPECT_EQ(f.menu->ItemIndex(), 3);
    EXPECT_FALSE(form->isVisible()) << "the menu goes away before the handler runs";
}

TEST_F(PopupForm, ClickBelowTheLastItemOnTheFrameRunsNothing) {
    ShowItems(100);
    Click(form, {60, form->height() - 10}); // item 33, not shown, would lie here
    // Hit testing covers only the items shown on the page, not the whole item list.
    EXPECT_EQ(f.clicks, 0);
}

TEST_F(PopupForm, HoverMarksTheItemUnderThePointer) {
    ShowItems(5);
    SendMouse(form, QEvent::MouseMove, OnItem(form, 2));
    EXPECT_EQ(form->SelectedItem(), 2);
    // The hovered item's own MouseOver flag follows SelectedItem and is cleared when the pointer
    // moves on.
    EXPECT_TRUE(f.menu->Items(2)->MouseOver());
    SendMouse(form, QEvent::MouseMove, OnItem(form, 4));
    EXPECT_FALSE(f.menu->Items(2)->MouseOver());
    EXPECT_TRUE(f.menu->Items(4)->MouseOver());
}

struct PopupSubmenu : PopupForm {
    void SetUpSubmenu(int index, int children) {
        parent = f.menu->Items(index);
        for (int i = 0; i < children; ++i) {
            TMenuItemEx* child = f.NewItem(QStringLiteral("child %1").arg(i));
            // Child clicks are counted apart from the fixture's counters, so a test can tell which
            // level ran a handler.
            child->OnClick = [this](TMenuItemEx*) { ++childClicks; };
            parent->Add(child);
        }
    }
    TCustomPopupForm* Open() {
        // indexOf gives the absolute index and OnItem turns it into a point on the current page,
        // so Open still works when the parent is scrolled.
        Click(form, OnItem(form, f.menu->ItemList().indexOf(parent)));
        return form->SubMenu()->PopupForm();
    }
    TMenuItemEx* parent = nullptr;
    int childClicks = 0;
};

TEST_F(PopupSubmenu, OpensLevelWithTheItemAlsoWhenScrolled) {
    ShowItems(100);
    SetUpSubmenu(40, 3);
    for (int i = 0; i < 30; ++i)
        Wheel(form, -120);
    TCustomPopupForm* sub = Open();
    // Thirty notches down put item 40 ten rows from the top of the page, so the submenu opens
    // level with that row, 10 * 28 below the parent's top.
    EXPECT_EQ(sub->y(), form->y() + (40 - 30) * 28);
    // The submenu starts 6 pixels inside the parent's right edge, matching the default
    // SubMenuDistance of -6.
    EXPECT_EQ(sub->x(), form->x() + form->width() - 6);
    EXPECT_EQ(f.clicks, 0) << "an item with children opens, it does not run";
    // Submenu forms close when hidden, while the top-level form only hides (haHide).
    EXPECT_EQ(sub->HideAction(), haClose);
    EXPECT_EQ(sub->Menu()->Font(), f.menu->Font()) << "the same font objects";
}

TEST_F(PopupSubmenu, ReopensAtItsLastScrollPosition) {
    ShowItems(3);
    SetUpSubmenu(1, 200);
    TCustomPopupForm* sub = Open();
    for (int i = 0; i < 5; ++i)
        Wheel(sub, -120);
    // Deactivation hides the submenu and stores its top index in the parent item; the next Open
    // restores it from there.
    sub->FormDeactivate();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(parent->FSubMenuTopItem, 5);
    form->show();
    EXPECT_EQ(Open()->TopIndex(), 5);
}

TEST_F(PopupSubmenu, ChoosingInTheSubmenuOrClickingElsewhereHidesBoth) {
    ShowItems(3);
    SetUpSubmenu(1, 4);
    TCustomPopupForm* sub = Open();
    form->FormDeactivate(); // the submenu took the focus: the parent stays
    EXPECT_TRUE(form->isVisible());
    Click(sub, OnItem(sub, 2));
    EXPECT_EQ(childClicks, 1);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(form->isVisible());

    form->show();
    // Reopening after show gives a fresh submenu form, and deactivating that one with no other
    // popup taking focus hides both levels.
    sub = Open();
    sub->FormDeactivate(); // focus went elsewhere
    EXPECT_FALSE(sub->isVisible());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(PopupSubmenu, DestroyingItsItemsWhileShownClosesTheSubmenu) {
    ShowItems(3);
    SetUpSubmenu(1, 50);
    TCustomPopupForm* sub = Open();
    SendMouse(sub, QEvent::MouseMove, OnItem(sub, 4));
    delete parent->Items(4); // the lists are rebuilt while the menu is open
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(sub->Menu()->Count(), 0);
    // Mouse and wheel events that reach the hidden, emptied form must change nothing.
    SendMouse(sub, QEvent::MouseMove, OnItem(sub, 5));
    Wheel(sub, -120);
    // Reopening rebuilds the submenu from the 49 children that remain.
    EXPECT_EQ(Open()->Menu()->Count(), 49);
    parent->Clear();
    EXPECT_FALSE(sub->isVisible());
    EXPECT_EQ(parent->Count(), 0);
    EXPECT_EQ(Open()->Menu()->Count(), 0) << "without children it opens nothing";
}

TEST_F(PopupSubmenu, ClickingTheParentTakesTheFocusAndClosesTheSubmenu) {
    ShowItems(3);
    SetUpSubmenu(1, 4);
    TCustomPopupForm* sub = Open();
    // Window activation is delivered through the event loop, so pending events are processed
    // before the active window is checked.
    QApplication::processEvents();
    ASSERT_TRUE(sub->isActiveWindow());
    // y 10 is above the first item, which starts at 30, so this hits the parent's frame and not a
    // command.
    Click(form, {form->width() / 2, 10}); // the parent's frame
    QApplication::processEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(sub->isVisible());

    sub = Open();
    Click(form, OnItem(form, 2)); // a command of the parent: both go
    EXPECT_EQ(f.lastClicked, 2);
    EXPECT_FALSE(sub->isVisible());
}

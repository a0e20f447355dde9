/*
 * Keeps the tree of menu items: each item holds plain pointers to its children and parent and
 * keeps both sides in step as items move, are cleared or are destroyed.
 */
#include "menu/MenuItemEx.h"

#include "menu/CustomPopupForm.h"
#include "menu/PopupMenuEx.h"

#include <utility>

TMenuItemEx::TMenuItemEx(QObject* AOwner) : QObject(AOwner) {}

// Makes any submenu showing its children or siblings let go, then leaves the parent's list and
// detaches its own children.
TMenuItemEx::~TMenuItemEx() {
    if (FChildMenu) FChildMenu->ItemsGone();
    if (FParentItem && FParentItem->FChildMenu) FParentItem->FChildMenu->ItemsGone();
    if (FParentItem) FParentItem->FChildren.removeOne(this);
    for (TMenuItemEx* child : FChildren)
        child->FParentItem = nullptr;
}

void TMenuItemEx::Click() {
    if (OnClick) OnClick(this);
}

QString TMenuItemEx::ShortCutText() const {
    return ShortCut.toString(QKeySequence::NativeText);
}

void TMenuItemEx::Add(TMenuItemEx* Item) {
    Insert(Count(), Item);
}

void TMenuItemEx::Insert(int index, TMenuItemEx* Item) {
    if (!Item || Item == this) return;
    if (Item->FParentItem) Item->FParentItem->Remove(Item);
    // The index is clamped, so -3 inserts first and anything past Count appends.
    FChildren.insert(qBound(0, index, Count()), Item);
    Item->FParentItem = this;
}

void TMenuItemEx::Remove(TMenuItemEx* Item) {
    if (FChildren.removeOne(Item)) Item->FParentItem = nullptr;
}

void TMenuItemEx::Clear() {
    if (FChildMenu) FChildMenu->ItemsGone();
    // Emptying the list and nulling each parent first keeps the children's destructors from
    // touching this list or this item's submenu.
    const QList<TMenuItemEx*> children = std::exchange(FChildren, {});
    for (TMenuItemEx* child : children) {
        child->FParentItem = nullptr;
        delete child;
    }
}

void TMenuItemEx::SetSeparator(bool value) {
    FSeparator = value;
    if (value) FHeight = 5;
}

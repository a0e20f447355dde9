/*
 * Implements an owning list whose items each know their collection and their index. TMyCollection
 * creates items through NewItem and keeps each item's FIndex equal to its position across insert,
 * delete, move and sort. It calls ItemAdded after adding an item and ItemRemoving before removing
 * one. The base forms of item Assign, Compare and FilterOK throw. TKSCollectionFilter walks a
 * linked collection with First and Next, returning only the items that pass FilterOK while it is
 * active and every item otherwise.
 */
#include "model/MyCollection.h"

#include "model/MyExceptions.h"

#include <algorithm>

void TMyCollectionItem::Assign(const TMyCollectionItem&) {
    throw EConvertError(QStringLiteral("Cannot assign to a collection item"));
}

bool TMyCollectionItem::IsEqul(const TMyCollectionItem*) const {
    return false;
}

static void RequireCollection(const TMyCollection* collection) {
    if (!collection)
        throw ECollectonException(QStringLiteral("Item does not exist in current collection"),
                                  nullptr);
}

bool TMyCollectionItem::IsFirstItem() const {
    // An item with no collection throws rather than answering.
    RequireCollection(FCollection);
    return FIndex == 0;
}

bool TMyCollectionItem::IsLastItem() const {
    RequireCollection(FCollection);
    // Example: in a 3-item collection, index 2 is last.
    return FIndex + 1 == FCollection->Count();
}

TMyCollection::~TMyCollection() = default;

void TMyCollection::CheckIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

TMyCollectionItem* TMyCollection::GetItem(int index) const {
    CheckIndex(index);
    return FItems[size_t(index)].get();
}

TMyCollectionItem* TMyCollection::GetLast() const {
    // On an empty collection this asks for index -1 and throws EListError.
    return GetItem(Count() - 1);
}

TMyCollectionItem* TMyCollection::AddItem() {
    return InsertItem(Count());
}

TMyCollectionItem* TMyCollection::InsertItem(int index) {
    // An index equal to Count() appends.
    if (index < 0 || index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    auto item = NewItem();
    // The item's collection and its index are both set before ItemAdded sees it.
    item->FCollection = this;
    TMyCollectionItem* raw = item.get();
    FItems.insert(FItems.begin() + index, std::move(item));
    // Every item from index onward has moved by one, so all of them are renumbered.
    Renumber(index, Count() - 1);
    ItemAdded(raw);
    return raw;
}

void TMyCollection::Renumber(int from, int to) {
    for (int i = from; i <= to; ++i)
        FItems[size_t(i)]->FIndex = i;
}

int TMyCollection::Compare(const TMyCollectionItem*, const TMyCollectionItem*) const {
    throw EAbstractError();
}

void TMyCollection::Delete(TMyCollectionItem* item) {
    // Looks the item up by its stored index and checks that the slot holds this very item, so an
    // item from another collection with a valid index is refused.
    CheckIndex(item->Index());
    if (FItems[size_t(item->Index())].get() != item)
        throw ECollectonException(QStringLiteral("Item doest not belong to current collection"),
                                  this);
    DeleteAt(item->Index());
}

void TMyCollection::DeleteAt(int index) {
    CheckIndex(index);
    // ItemRemoving runs while the item is still listed under its old index; erase then destroys
    // it.
    ItemRemoving(FItems[size_t(index)].get());
    FItems.erase(FItems.begin() + index);
    Renumber(index, Count() - 1);
}

void TMyCollection::Clear() {
    // Each item is announced before any of them is destroyed.
    for (auto& item : FItems)
        ItemRemoving(item.get());
    FItems.clear();
}

void TMyCollection::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex) return;
    CheckIndex(currentIndex);
    CheckIndex(newIndex);
    auto first = FItems.begin();
    if (currentIndex < newIndex)
        std::rotate(first + currentIndex, first + currentIndex + 1, first + newIndex + 1);
    else
        std::rotate(first + newIndex, first + currentIndex, first + currentIndex + 1);
    // Only the rotated span changed positions, so only that span is renumbered.
    Renumber(std::min(currentIndex, newIndex), std::max(currentIndex, newIndex));
}

void TMyCollection::Assign(const TMyCollection& source) {
    // Assigning to itself would clear the source before copying, so it is skipped.
    if (&source == this) return;
    Clear();
    for (const auto& item : source.FItems)
        AddItem()->Assign(*item);
}

void TMyCollection::Sort() {
    if (Count() > 1) QuickSort(0, Count() - 1);
}

// The classic quicksort of the platform's lists. The pivot is tracked by index and the item
// there is fetched anew for every comparison, so ties always come out in the same order.
void TMyCollection::QuickSort(int left, int right) {
    int i;
    do {
        i = left;
        int j = right;
        // The middle index, found by a shift: for left 0 and right 5, p is 2.
        int p = (left + right) >> 1;
        do {
            while (Compare(FItems[size_t(i)].get(), FItems[size_t(p)].get()) < 0)
                ++i;
            while (Compare(FItems[size_t(j)].get(), FItems[size_t(p)].get()) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    std::swap(FItems[size_t(i)], FItems[size_t(j)]);
                    // Indices are updated on every swap, so FIndex matches the position during the
                    // sort as well as after it.
                    FItems[size_t(i)]->FIndex = i;
                    FItems[size_t(j)]->FIndex = j;
                }
                // When the pivot item itself is swapped, p follows it to its new slot, so later
                // comparisons still use the same item.
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        // Recurses on the left part and loops on the right part.
        if (left < j) QuickSort(left, j);
        left = i;
    } while (i < right);
}

bool TKSCollectionFilter::FilterOK(const TMyCollectionItem*) const {
    throw EAbstractError();
}

void TKSCollectionFilter::Assign(const TKSCollectionFilter& source) {
    // Only the active flag is copied; the linked collection and the position are not.
    FActive = source.FActive;
}

void TKSCollectionFilter::LinkCollection(TMyCollection* collection) {
    FCollection = collection;
    // Linking resets the position, so the next call to Next starts at the first item.
    FIndex = -1;
}

TMyCollectionItem* TKSCollectionFilter::First() {
    FIndex = -1;
    return Next();
}

TMyCollectionItem* TKSCollectionFilter::Next() {
    if (!FCollection) return nullptr;
    // FIndex is advanced before each check, so a walk from First starts at index 0.
    while (FIndex < FCollection->Count()) {
        ++FIndex;
        if (FIndex >= FCollection->Count()) break;
        TMyCollectionItem* item = FCollection->GetItem(FIndex);
        const bool passes = FilterOK(item);
        // An inactive filter returns every item, but FilterOK is still called on it.
        if (passes || !FActive) return item;
    }
    // At the end the position stays at Count(), so further calls return null until First or
    // LinkCollection resets it or the collection grows.
    FIndex = FCollection->Count();
    return nullptr;
}

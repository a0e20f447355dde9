/*
 * Copying and ordering for the recent-item list: Assign copies the address and keyword from
 * another recent item, Compare orders by keyword, and NewItem supplies the record type.
 */
#include "model/RecentItems.h"

void TResentItem::Assign(const TMyCollectionItem& source) {
    if (auto* other = dynamic_cast<const TResentItem*>(&source)) {
        FSrc = other->FSrc;
        FName = other->FName;
        return;
    }
    // A source of any other type goes to the base class's Assign.
    TMyCollectionItem::Assign(source);
}

int TResentItems::Compare(const TMyCollectionItem* item1, const TMyCollectionItem* item2) const {
    return QString::compare(static_cast<const TResentItem*>(item1)->Name(),
                            static_cast<const TResentItem*>(item2)->Name(), Qt::CaseSensitive);
}

std::unique_ptr<TMyCollectionItem> TResentItems::NewItem() const {
    return std::make_unique<TResentItem>();
}

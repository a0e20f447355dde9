/*
 * Tests TMyCollection sorting, moving, deleting and ownership checks, the exception classes'
 * messages, the TKSCollectionFilter cursor, TResentItems copying, and the shuffle helpers.
 * TNamedList orders items by an integer key and counts Compare calls, so tests can see both the
 * resulting order and whether any comparing happened. TEvenFilter counts its queries in the same
 * way.
 */
#include "model/MyExceptions.h"
#include "model/RecentItems.h"
#include "model/Shuffle.h"

#include <gtest/gtest.h>

namespace {

// Items named by a letter; equal keys compare equal, so tie order shows the sort's steps.
class TNamed : public TMyCollectionItem {
public:
    QString name;
    int key = 0;
};

class TNamedList : public TMyCollection {
public:
    // Mutable because Compare is const yet must count its calls.
    mutable int compares = 0;
    TNamed* Add(const QString& name, int key = 0) {
        // AddItem builds items through NewItem below, which always makes a TNamed, so this cast
        // holds.
        auto* item = static_cast<TNamed*>(AddItem());
        item->name = name;
        item->key = key;
        return item;
    }
    TNamed* At(int i) const { return static_cast<TNamed*>(GetItem(i)); }
    QString Names() const {
        QString s;
        for (int i = 0; i < Count(); ++i)
            s += At(i)->name;
        return s;
    }
    int Compare(const TMyCollectionItem* a, const TMyCollectionItem* b) const override {
        ++compares;
        // Returns negative, zero or positive by key difference; equal keys give 0.
        return static_cast<const TNamed*>(a)->key - static_cast<const TNamed*>(b)->key;
    }

protected:
    std::unique_ptr<TMyCollectionItem> NewItem() const override {
        return std::make_unique<TNamed>();
    }
};

// Provides no Compare, so sorting two or more items reaches the base comparison.
class TUnsortable : public TMyCollection {
protected:
    std::unique_ptr<TMyCollectionItem> NewItem() const override {
        return std::make_unique<TNamed>();
    }
};

// When there are fewer keys than names, the remaining items get key 0.
void Fill(TNamedList& list, const QString& names, std::initializer_list<int> keys = {}) {
    auto key = keys.begin();
    for (QChar c : names)
        list.Add(QString(c), key != keys.end() ? *key++ : 0);
}

const QString& NameOf(const TMyCollectionItem* item) {
    return static_cast<const TNamed*>(item)->name;
}

// Accepts items whose key is even and counts how often it was asked.
class TEvenFilter : public TKSCollectionFilter {
public:
    mutable int asked = 0;
    bool FilterOK(const TMyCollectionItem* item) const override {
        ++asked;
        return static_cast<const TNamed*>(item)->key % 2 == 0;
    }
};

} // namespace

TEST(Collection, QuickSortGivesFixedOrderForTies) {
    TNamedList equal;
    Fill(equal, "abc");
    equal.Sort();
    // All keys tie, so the reversed order shows exactly how the quick sort exchanged items.
    EXPECT_EQ(equal.Names(), "cba");

    TNamedList mixed;
    Fill(mixed, "abcdefg", {5, 3, 5, 1, 3, 5, 1});
    mixed.Sort();
    for (int i = 1; i < mixed.Count(); ++i)
        EXPECT_LE(mixed.At(i - 1)->key, mixed.At(i)->key);
    // Indexes follow the items after the exchanges.
    for (int i = 0; i < mixed.Count(); ++i)
        EXPECT_EQ(mixed.At(i)->Index(), i);
}

TEST(Collection, SortOfShortListsNeverCompares) {
    for (const char* names : {"", "a"}) {
        TNamedList list;
        Fill(list, names);
        list.Sort();
        // Lists of zero or one item return before any comparison.
        EXPECT_EQ(list.compares, 0);
    }
    TUnsortable plain;
    EXPECT_NO_THROW(plain.Sort());
    plain.AddItem();
    plain.AddItem();
    // Only with two items does Sort compare, and the missing Compare then raises EAbstractError.
    EXPECT_THROW(plain.Sort(), EAbstractError);
}

TEST(Collection, MoveShiftsTheItemsBetween) {
    TNamedList list;
    Fill(list, "abc");
    list.Move(2, 0);
    // Moving the item at index 2 to index 0 shifts the others up by one.
    EXPECT_EQ(list.Names(), "cab");
    list.Move(0, 2);
    EXPECT_EQ(list.Names(), "abc");
    EXPECT_TRUE(list.At(0)->IsFirstItem());
    EXPECT_TRUE(list.At(2)->IsLastItem());
    EXPECT_EQ(NameOf(list.GetLast()), "c");
}

TEST(Collection, DeleteChecksOwnership) {
    TNamedList list;
    Fill(list, "abc");
    TNamedList other;
    Fill(other, "xy");
    try {
        // other.At(1) has index 1, which is valid in list, so the ownership check is what rejects
        // it.
        list.Delete(other.At(1));
        FAIL() << "foreign item deleted";
    } catch (const ECollectonException& e) {
        EXPECT_EQ(e.Message(), "Item doest not belong to current collection");
        EXPECT_EQ(e.Collection(), &list);
    }
    TNamedList longer;
    Fill(longer, "abcdef");
    // An item whose index 5 is past this list's end raises EListError instead.
    EXPECT_THROW(list.Delete(longer.At(5)), EListError);
    list.Delete(list.At(1));
    EXPECT_EQ(list.Names(), "ac");
    // Deletion renumbers the items that follow, so the former index 2 is now 1.
    EXPECT_EQ(list.At(1)->Index(), 1);
}

TEST(Collection, ItemOutsideAnyListRaises) {
    TNamed loose;
    try {
        (void)loose.IsFirstItem();
        FAIL();
    } catch (const ECollectonException& e) {
        EXPECT_EQ(e.Message(), "Item does not exist in current collection");
        // A loose item reports no collection in the exception.
        EXPECT_EQ(e.Collection(), nullptr);
    }
    EXPECT_THROW((void)loose.IsLastItem(), ECollectonException);
}

TEST(Collection, ExceptionMessages) {
    EXPECT_EQ(EJobFinished().Message(), "Opration finished");
    EXPECT_EQ(EJobAlreadyActive().Message(), "Job is already running");
    EXPECT_TRUE(EAbortByUser().Message().isEmpty());
    const EThreadsRunning& base = EJobAlreadyActive();
    // EJobAlreadyActive can be caught as EThreadsRunning.
    EXPECT_NE(dynamic_cast<const EThreadsRunning*>(&base), nullptr);
}

TEST(FilterCursor, ActiveFilterSkipsAndInactiveYieldsAll) {
    TNamedList list;
    Fill(list, "abcd", {1, 2, 3, 4});
    TEvenFilter filter;
    filter.LinkCollection(&list);
    EXPECT_EQ(NameOf(filter.First()), "b");
    EXPECT_EQ(NameOf(filter.Next()), "d");
    EXPECT_EQ(filter.Next(), nullptr);
    // Once the end is reached, further Next calls keep returning null.
    EXPECT_EQ(filter.Next(), nullptr);

    filter.SetActive(false);
    filter.asked = 0;
    QString seen;
    for (auto* item = filter.First(); item; item = filter.Next())
        seen += static_cast<TNamed*>(item)->name;
    EXPECT_EQ(seen, "abcd");
    // When inactive, every item is yielded, yet FilterOK is still asked once per item.
    EXPECT_EQ(filter.asked, 4);
}

TEST(FilterCursor, NothingToYield) {
    TNamedList empty;
    TNamedList odd;
    Fill(odd, "ab", {1, 3});
    for (TNamedList* list : {&empty, &odd}) {
        TEvenFilter filter;
        filter.LinkCollection(list);
        EXPECT_EQ(filter.First(), nullptr);
        EXPECT_EQ(filter.Next(), nullptr);
    }
}

TEST(RecentItems, AssignSortAndCopy) {
    TResentItems sites;
    auto* a = sites.Add();
    a->SetSrc("http://b.example/");
    a->SetName("zeta");
    auto* b = sites.Add();
    b->SetSrc("http://a.example/");
    b->SetName("Alpha");
    sites.Sort();
    EXPECT_EQ(sites.Items(0)->Name(), "Alpha");

    TResentItems copy;
    copy.Assign(sites);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(1)->Src(), "http://b.example/");
    // Assign builds new item objects rather than sharing the source's.
    EXPECT_NE(copy.Items(1), sites.Items(1));
}

TEST(Shuffle, KeepsTheElements) {
    QStringList none, one{"x"};
    ShuffleStringList(none);
    ShuffleStringList(one);
    EXPECT_TRUE(none.isEmpty());
    // Empty and single-element lists come back unchanged.
    EXPECT_EQ(one, QStringList{"x"});

    QStringList many;
    for (int i = 0; i < 50; ++i)
        many << QString::number(i);
    QStringList shuffled = many;
    ShuffleStringList(shuffled);
    shuffled.sort();
    many.sort();
    EXPECT_EQ(shuffled, many);

    TNamedList list;
    Fill(list, "abcdefghij");
    ShuffleCollection(list);
    QString names = list.Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, "abcdefghij");
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.At(i)->Index(), i);
}

#pragma once

#include <memory>
#include <vector>

class TMyCollection;

// An item of an owning collection; it knows its list and its place in it.
class TMyCollectionItem {
public:
    virtual ~TMyCollectionItem() = default;

    // Copies another item's content; the base accepts nothing (conversion error).
    virtual void Assign(const TMyCollectionItem& source);
    virtual bool IsEqul(const TMyCollectionItem* item) const;

    bool IsFirstItem() const;
    bool IsLastItem() const;
    int Index() const { return FIndex; }
    TMyCollection* Collection() const { return FCollection; }

    void* FData = nullptr; // free for the item's user; not owned

protected:
    TMyCollectionItem() = default;

private:
    friend class TMyCollection;
    TMyCollection* FCollection = nullptr;
    int FIndex = -1;
};

// An ordered list that owns its items and creates them through its item class.
class TMyCollection {
public:
    TMyCollection() = default;
    TMyCollection(const TMyCollection&) = delete;
    TMyCollection& operator=(const TMyCollection&) = delete;
    virtual ~TMyCollection();

    int Count() const { return int(FItems.size()); }
    TMyCollectionItem* GetItem(int index) const; // list-index error outside the list
    TMyCollectionItem* GetLast() const;

    TMyCollectionItem* AddItem();
    TMyCollectionItem* InsertItem(int index);

    // Negative, zero or positive; lists that sort must supply it.
    virtual int Compare(const TMyCollectionItem* item1, const TMyCollectionItem* item2) const;
    virtual void Delete(TMyCollectionItem* item);
    virtual void Sort();

    void DeleteAt(int index);
    void Clear();
    void Move(int currentIndex, int newIndex);
    // Replaces the items by copies of the source's items (list settings are not copied).
    void Assign(const TMyCollection& source);

protected:
    // The item class of the list: a new, unlinked item.
    virtual std::unique_ptr<TMyCollectionItem> NewItem() const = 0;
    // Hooks for lists that keep an index over their items.
    virtual void ItemAdded(TMyCollectionItem*) {}
    virtual void ItemRemoving(TMyCollectionItem*) {}

private:
    void Renumber(int from, int to);
    void QuickSort(int left, int right);
    void CheckIndex(int index) const;

    std::vector<std::unique_ptr<TMyCollectionItem>> FItems;
};

// A cursor over a list that yields only the items its filter accepts.
class TKSCollectionFilter {
public:
    TKSCollectionFilter() = default;
    virtual ~TKSCollectionFilter() = default;

    virtual bool FilterOK(const TMyCollectionItem* item) const;
    virtual void Assign(const TKSCollectionFilter& source);

    void LinkCollection(TMyCollection* collection);
    TMyCollectionItem* First();
    TMyCollectionItem* Next();

    bool Active() const { return FActive; }
    void SetActive(bool value) { FActive = value; }

protected:
    bool FActive = true;
    TMyCollection* FCollection = nullptr;
    int FIndex = -1;
};

/*
 * Declares a list of address/keyword records, whose collection creates TResentItem entries through
 * NewItem and compares them by Name with a case-sensitive comparison.
 */
#pragma once

#include "model/MyCollection.h"

#include <QString>

// An address and a keyword, e.g. a checker test page and the word it must contain.
class TResentItem : public TMyCollectionItem {
public:
    void Assign(const TMyCollectionItem& source) override;

    const QString& Src() const { return FSrc; }
    const QString& Name() const { return FName; }
    void SetSrc(const QString& value) { FSrc = value; }
    void SetName(const QString& value) { FName = value; }

private:
    QString FSrc;
    QString FName;
};

// The typed Add, Insert and Items only cast the base collection's items, so they depend on every
// item coming from NewItem as a TResentItem.
class TResentItems : public TMyCollection {
public:
    TResentItem* Add() { return static_cast<TResentItem*>(AddItem()); }
    TResentItem* Insert(int index) { return static_cast<TResentItem*>(InsertItem(index)); }
    TResentItem* Items(int index) const { return static_cast<TResentItem*>(GetItem(index)); }

    // Compares by Name alone, so two records with equal keywords but different addresses compare
    // as 0.
    int Compare(const TMyCollectionItem* item1, const TMyCollectionItem* item2) const override;

protected:
    std::unique_ptr<TMyCollectionItem> NewItem() const override;
};

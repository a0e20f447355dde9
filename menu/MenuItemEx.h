#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TPngImageList;
class TPopupMenuEx;

// One entry of a popup menu. The owner given to the constructor frees it; menus and parent
// items only refer to it.
class TMenuItemEx : public QObject {
public:
    using TNotifyEvent = std::function<void(TMenuItemEx* sender)>;

    explicit TMenuItemEx(QObject* AOwner = nullptr);
    ~TMenuItemEx() override;

    // What every menu item has.
    QString Caption;
    bool Enabled = true;
    QString Hint;
    int ImageIndex = -1;
    QKeySequence ShortCut;
    TNotifyEvent OnClick;

    void Click();
    // The platform's standard text of the shortcut, such as "Ctrl+P"; empty without one.
    QString ShortCutText() const;

    // Child items (a submenu). The item refers to them; a child that is destroyed leaves.
    void Add(TMenuItemEx* Item);
    void Insert(int index, TMenuItemEx* Item);
    void Remove(TMenuItemEx* Item);
    // Removes and destroys every child, in one pass however long the list.
    void Clear();
    int Count() const { return static_cast<int>(FChildren.size()); }
    TMenuItemEx* Items(int index) const { return FChildren.at(index); }
    TMenuItemEx* Parent() const { return FParentItem; }

    int ImageIndex2() const { return FImageIndex2; }
    void SetImageIndex2(int value) { FImageIndex2 = value; }
    int Height() const { return FHeight; }
    void SetHeight(int value) { FHeight = value; }
    bool Separator() const { return FSeparator; }
    // A separator is 5 pixels high; clearing the flag keeps the height.
    void SetSeparator(bool value);
    bool MouseOver() const { return FMouseOver; }
    void SetMouseOver(bool value) { FMouseOver = value; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool value) { FSelected = value; }
    TPngImageList* SubImageList() const { return FSubImageList; }
    void SetSubImageList(TPngImageList* value) { FSubImageList = value; }
    TPngImageList* SubImageList2() const { return FSubImageList2; }
    void SetSubImageList2(TPngImageList* value) { FSubImageList2 = value; }
    int ShortCurSpace() const { return FShortCutSpace; }
    void SetShortCurSpace(int value) { FShortCutSpace = value; }
    // Free for the application (the tray keeps the proxy record here); never owned.
    void* Data() const { return FData; }
    void SetData(void* value) { FData = value; }

    // The first visible item of this item's submenu when it last went away.
    int FSubMenuTopItem = 0;
    // The submenu that shows this item's children at the moment, if any: it lets go of them
    // when one of them is destroyed, rather than keep a dangling reference.
    TPopupMenuEx* FChildMenu = nullptr;

private:
    int FImageIndex2 = -1;
    int FHeight = 31;
    bool FSeparator = false;
    bool FMouseOver = false;
    bool FSelected = false;
    TPngImageList* FSubImageList = nullptr;
    TPngImageList* FSubImageList2 = nullptr;
    int FShortCutSpace = 5;
    void* FData = nullptr;

    QList<TMenuItemEx*> FChildren;
    TMenuItemEx* FParentItem = nullptr;
};

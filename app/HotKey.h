#pragma once

#include "model/MyCollection.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class KeyGrabs;

// An event handler; the argument is the object that raised the event.
using TNotifyEvent = std::function<void(QObject* sender)>;

// One system-wide key combination and its handler.
class TShortCutData : public TMyCollectionItem {
public:
    // Takes the next identifier of the program-wide counter.
    TShortCutData();

    void Assign(const TMyCollectionItem& source) override;

    QChar ShortCut() const { return FShortCut; }
    void SetShortCut(QChar value);
    bool WinKey() const { return FWinKey; }
    void SetWinKey(bool value) { FWinKey = value; }
    bool AltKey() const { return FAltKey; }
    void SetAltKey(bool value) { FAltKey = value; }
    bool ShiftKey() const { return FShiftKey; }
    void SetShiftKey(bool value) { FShiftKey = value; }
    bool ControlKey() const { return FControlKey; }
    void SetControlKey(bool value) { FControlKey = value; }
    const TNotifyEvent& OnShortCut() const { return FOnShortCut; }
    void SetOnShortCut(TNotifyEvent value) { FOnShortCut = std::move(value); }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }

    QString GetDisplayName() const;
    // The modifier bits of the combination: Win 8, Alt 1, Control 2, Shift 4.
    unsigned Modifiers() const;

    quint32 msg; // the identifier the combination is registered under

private:
    QChar FShortCut;
    TNotifyEvent FOnShortCut;
    QString FName;
    bool FWinKey = false;
    bool FShiftKey = false;
    bool FControlKey = false;
    bool FAltKey = false;
};

class TShortCutCollection : public TMyCollection {
public:
    TShortCutData* Add() { return static_cast<TShortCutData*>(AddItem()); }
    TShortCutData* Items(int index) const { return static_cast<TShortCutData*>(GetItem(index)); }

protected:
    std::unique_ptr<TMyCollectionItem> NewItem() const override;
};

// Registers its combinations as global hotkeys and calls an item's handler, with the
// component as sender, when its combination is pressed in any program.
class TKSHotkey : public QObject {
    Q_OBJECT
public:
    // Grabs keys on the desktop the program runs on (nothing where that is not allowed).
    explicit TKSHotkey(QObject* parent = nullptr);
    // Grabs keys through the given layer.
    explicit TKSHotkey(std::unique_ptr<KeyGrabs> grabs, QObject* parent = nullptr);
    ~TKSHotkey() override;

    TShortCutCollection& ShortCuts() { return *FShortCuts; }
    // Copies the given items into the owned collection.
    void SetShortCuts(const TShortCutCollection& value);

    // A combination another program already holds is silently left out.
    void Activate();
    void Deactivate();

    // The item whose name is the given command, without case and trailing blanks; or null.
    TShortCutData* FindCommand(const QString& command) const;
    // Runs the item's handler as a press of its combination would.
    void RunShortCut(TShortCutData* item);

private:
    void ShortCutPressed(quint32 id);

    // The key-grab layer plays the part of a window of our own that hears the presses.
    std::unique_ptr<KeyGrabs> Handle;
    std::unique_ptr<TShortCutCollection> FShortCuts;
};

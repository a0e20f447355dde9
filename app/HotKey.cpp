/*
 * Keeps shortcut items in a collection and registers each with the key-grab layer under its msg
 * identifier. The layer reports presses by that identifier, and ShortCutPressed maps them back to
 * items. FindCommand lets a name reach the same handler through RunShortCut, and Deactivate
 * releases what Activate registered.
 */
#include "app/HotKey.h"
#include "platform/KeyGrabs.h"

namespace {

// Identifiers are unique for the whole run; the first item gets 100001.
quint32 gLastShortCutId = 100000;

QString WithoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

} // namespace

// Each new item takes a fresh number from the counter, including the items a collection creates
// while copying.
TShortCutData::TShortCutData() : msg(++gLastShortCutId) {}

void TShortCutData::Assign(const TMyCollectionItem& source) {
    auto* other = dynamic_cast<const TShortCutData*>(&source);
    // A source of another item type is handed to the base class's Assign.
    if (!other) {
        TMyCollectionItem::Assign(source);
        return;
    }
    // The copy keeps its own identifier: two registrations must never share one.
    FShortCut = other->FShortCut;
    FWinKey = other->FWinKey;
    FAltKey = other->FAltKey;
    FShiftKey = other->FShiftKey;
    FControlKey = other->FControlKey;
    FOnShortCut = other->FOnShortCut;
    FName = other->FName;
}

void TShortCutData::SetShortCut(QChar value) {
    const char16_t code = value.unicode();
    // ASCII lower-case letters are stored upper-case: 'q' (113) minus 32 gives 'Q' (81). Every
    // other character is kept as given.
    FShortCut = (code >= u'a' && code <= u'z') ? QChar(char16_t(code - 32)) : value;
}

QString TShortCutData::GetDisplayName() const {
    return FName.isEmpty() ? QStringLiteral("Unnamed") : FName;
}

unsigned TShortCutData::Modifiers() const {
    // Each flag that is set adds its constant once; the others add nothing.
    unsigned modifiers = 0;
    if (FWinKey) modifiers += kModSuper;
    if (FAltKey) modifiers += kModAlt;
    if (FControlKey) modifiers += kModControl;
    if (FShiftKey) modifiers += kModShift;
    return modifiers;
}

std::unique_ptr<TMyCollectionItem> TShortCutCollection::NewItem() const {
    return std::make_unique<TShortCutData>();
}

TKSHotkey::TKSHotkey(QObject* parent) : TKSHotkey(CreateKeyGrabs(), parent) {}

TKSHotkey::TKSHotkey(std::unique_ptr<KeyGrabs> grabs, QObject* parent)
    : QObject(parent), Handle(std::move(grabs)),
      FShortCuts(std::make_unique<TShortCutCollection>()) {
    Handle->SetOnPress([this](quint32 id) { ShortCutPressed(id); });
}

TKSHotkey::~TKSHotkey() {
    // The grabs go first: no press may reach a collection that is being destroyed.
    Handle.reset();
    FShortCuts.reset();
}

void TKSHotkey::SetShortCuts(const TShortCutCollection& value) {
    FShortCuts->Assign(value);
}

void TKSHotkey::Activate() {
    for (int i = 0; i < FShortCuts->Count(); ++i) {
        const TShortCutData* item = FShortCuts->Items(i);
        // The key is passed as the UTF-16 code of the stored character, which SetShortCut has
        // already upper-cased.
        Handle->Grab(item->msg, item->Modifiers(), item->ShortCut().unicode());
    }
}

void TKSHotkey::Deactivate() {
    for (int i = 0; i < FShortCuts->Count(); ++i)
        Handle->Release(FShortCuts->Items(i)->msg);
}

TShortCutData* TKSHotkey::FindCommand(const QString& command) const {
    // Only trailing whitespace is dropped, so 'edit ' matches an item named 'Edit' but ' edit'
    // does not. The first match in collection order wins.
    const QString wanted = WithoutTrailingBlanks(command);
    if (wanted.isEmpty()) return nullptr;
    for (int i = 0; i < FShortCuts->Count(); ++i) {
        TShortCutData* item = FShortCuts->Items(i);
        if (WithoutTrailingBlanks(item->Name()).compare(wanted, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

void TKSHotkey::RunShortCut(TShortCutData* item) {
    // A copy: the handler may change the collection and with it the item.
    const TNotifyEvent handler = item->OnShortCut();
    // An item without a handler does nothing.
    if (handler) handler(this);
}

void TKSHotkey::ShortCutPressed(quint32 id) {
    // Count is read again on each pass, and every item carrying the identifier is run.
    for (int i = 0; i < FShortCuts->Count(); ++i)
        if (FShortCuts->Items(i)->msg == id) RunShortCut(FShortCuts->Items(i));
}

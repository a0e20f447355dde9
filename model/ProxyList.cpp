/*
 * Holds proxy records and fills the list from scanned text, a service reply or a saved file. It
 * also keeps an optional index that refuses a second record with the same address and port. The
 * readers decode the bytes, pick out address and port, and look up the country in a database that
 * a background thread loads. Each record then goes through Add, which files it in the index. The
 * index is an open-addressing hash table of keys with record counts; records keep a link to their
 * list, so a change of address or port re-files them, and the list's add and remove hooks keep
 * link and index in step.
 */
#include "model/ProxyList.h"

#include "country/CountryDatabase.h"
#include "model/DelimitedText.h"
#include "model/ProxyTypeTexts.h"
#include "model/Warning.h"
#include "platform/Exception.h"
#include "platform/Format.h"
#include "platform/Shutdown.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>
#include <vector>

// A value outside the three states gives "?".
QString TriStateToText(TTriState value, const QString& unknownText, const QString& trueText,
                       const QString& falseText) {
    switch (value) {
    case tsUnknown:
        return unknownText;
    case tsTrue:
        return trueText;
    case tsFalse:
        return falseText;
    }
    return QStringLiteral("?");
}

// ---- TProxtData ----

// Address and port are the duplicate index's key: the owning list re-files the record.
void TProxtData::SetIP(const QString& value) {
    // Removed under the old key first: Erase finds a record by its current address and port, so
    // after the change it would miss the slot.
    if (FIndexLink.list) FIndexLink.list->UnindexProxy(this);
    FIP = value;
    if (FIndexLink.list) FIndexLink.list->IndexProxy(this);
}

void TProxtData::SetPort(int value) {
    if (FIndexLink.list) FIndexLink.list->UnindexProxy(this);
    FPort = value;
    if (FIndexLink.list) FIndexLink.list->IndexProxy(this);
}

// Marking a record untested resets every check result to tsUnknown and speed and ping to -1, which
// the display and filter read as not measured; marking it tested changes nothing else.
void TProxtData::SetTested(bool value) {
    FTested = value;
    if (value) return;
    for (TTriState* field : {&FAlive, &FTranparent, &FAnonymous, &FElite, &FBotnet, &FHttpGet,
                             &FHttpPost, &FHttpsGet, &FHttpsPost})
        *field = tsUnknown;
    FSpeed = -1;
    FPing = -1;
}

void TProxtData::Assign(const TMyCollectionItem& source) {
    const auto* s = dynamic_cast<const TProxtData*>(&source);
    // A source of another item class goes to the base Assign, which rejects it.
    if (!s) {
        TMyCollectionItem::Assign(source);
        return;
    }
    SetCountry(s->Country());
    SetCountryCode(s->CountryCode());
    SetRank(s->Rank());
    // Copied through the setters, so a record that belongs to a list is re-filed under the new
    // address and port.
    SetIP(s->IP());
    SetPort(s->Port());
    SetAlive(s->Alive());
    SetTranparent(s->Tranparent());
    SetAnonymous(s->Anonymous());
    SetElite(s->Elite());
    SetBotnet(s->Botnet());
    SetHttpGet(s->HttpGet());
    SetHttpPost(s->HttpPost());
    SetHttpsGet(s->HttpsGet());
    SetHttpsPost(s->HttpsPost());
    SetSpeed(s->Speed());
    SetPing(s->Ping());
    // Set last: when the source is untested, this clears the results just copied.
    SetTested(s->Tested());
}

// True only when none of the listed check results is still tsUnknown.
bool TProxtData::DataCompleat() const {
    for (TTriState v :
         {FAlive, FTranparent, FAnonymous, FElite, FBotnet, FHttpGet, FHttpPost, FHttpsGet})
        if (v == tsUnknown) return false;
    return true;
}

namespace {
// A division that fails (by zero, or to no finite number) counts as no points.
long double Points(long double numerator, long double divisor) {
    if (divisor == 0) return 0;
    const long double q = numerator / divisor;
    return std::isfinite(q) ? q : 0;
}
} // namespace

void TProxtData::MakeRank(long double /*MaxSpeedPoints*/, long double MaxPingPoints,
                          long double SpeedPerPoint, long double PingPerPoint, long double MinSpeed,
                          long double MinPing) {
    // Each SpeedPerPoint above MinSpeed is one point; an unmeasured speed (zero or below) earns
    // none.
    const long double speedPoints = FSpeed > 0 ? Points(FSpeed - MinSpeed, SpeedPerPoint) : 0;
    long double pingPoints = 0;
    // A ping at MinPing earns MaxPingPoints, and each further PingPerPoint of delay costs one
    // point; an unmeasured ping earns none.
    if (FPing > 0 && PingPerPoint != 0) {
        const long double q = (FPing - MinPing) / PingPerPoint;
        if (std::isfinite(q)) pingPoints = MaxPingPoints - q;
    }
    // A working HTTP POST and a working HTTPS POST each add ten points.
    const long double postBonus = FHttpPost == tsTrue ? 10 : 0;
    const long double httpsBonus = FHttpsPost == tsTrue ? 10 : 0;
    const long double sum = speedPoints + pingPoints + postBonus + httpsBonus;
    const long double truncated = std::truncl(sum);
    // Kept inside the range of long long before the cast; a non-finite or too large sum counts as
    // zero.
    const long long t =
        std::isfinite(truncated) && std::fabs(truncated) < 9.2e18L ? (long long)truncated : 0;
    // Whole points go down to a multiple of five toward zero and are divided by 20: speed points
    // 20.48, ping points 40 and one bonus of 10 give 70.48, then 70, then a rank of 3.5; a sum of
    // -7 gives -5 and -0.25.
    const long long r = (t / 5) * 5;
    FRank = double((long double)r / 20);
}

QString TProxtData::AsString() const {
    if (FIP.isEmpty()) return QString();
    return FIP + u':' + QString::number(FPort);
}

template <class Words> QString TProxtData::TypeText(const Words& words) const {
    QString text;
    // Checked in this order, so a later flag wins: elite over anonymous over transparent; with
    // none set, the text is "-".
    if (FTranparent == tsTrue) text = words[0];
    if (FAnonymous == tsTrue) text = words[1];
    if (FElite == tsTrue) text = words[2];
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString TProxtData::TypeAsString() const {
    const TProxyTypeTexts& t = ProxyTypeTexts();
    // Localized words for display; TypeAsStringEng uses fixed English words, and those are what
    // the filter matches against.
    const QString words[] = {t.sTransparent, t.sAnonymous, t.sElite};
    return TypeText(words);
}

QString TProxtData::TypeAsStringEng() const {
    static const QString words[] = {QStringLiteral("transparent"), QStringLiteral("anonymous"),
                                    QStringLiteral("elite")};
    return TypeText(words);
}

QString TProxtData::SpeedAsString() const {
    // A speed of -1 or below is unmeasured and shown as "-"; the same holds for ping below.
    if (!(FSpeed > -1)) return QStringLiteral("-");
    // Kilobytes per second rounded to four decimals, then half away from zero to two. Both
    // steps work on whole decimal units: on the binary value a tie such as 0.2650 lands low.
    const long long tenThousandths = std::llroundl(FSpeed / 1024 * 10000);
    const long long hundredths =
        tenThousandths < 0 ? -((-tenThousandths + 50) / 100) : (tenThousandths + 50) / 100;
    return fmt::GroupedHundredths(hundredths);
}

QString TProxtData::PingAsString() const {
    if (!(FPing > -1)) return QStringLiteral("-");
    return fmt::General(FPing, 15);
}

const TPublishedClass& TProxtData::Published() {
    using namespace published;
    using T = TProxtData;
    // Built once on first call. Each entry names a property and binds its getter, setter and kind;
    // the ReadOnly entries expose the text forms without a setter.
    static const TPublishedProp props[] = {
        Text<T, &T::Country, &T::SetCountry>("Country"),
        Text<T, &T::CountryCode, &T::SetCountryCode>("CountryCode"),
        Float<T, &T::Rank, &T::SetRank>("Rank"),
        Text<T, &T::IP, &T::SetIP>("IP"),
        Ord<T, &T::Port, &T::SetPort>("Port", TPropKind::Integer),
        Ord<T, &T::Alive, &T::SetAlive>("Alive", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::Tranparent, &T::SetTranparent>("Tranparent", TPropKind::Enumeration,
                                                  TTriStateNames),
        Ord<T, &T::Anonymous, &T::SetAnonymous>("Anonymous", TPropKind::Enumeration,
                                                TTriStateNames),
        Ord<T, &T::Elite, &T::SetElite>("Elite", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::Botnet, &T::SetBotnet>("Botnet", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::HttpGet, &T::SetHttpGet>("HttpGet", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::HttpPost, &T::SetHttpPost>("HttpPost", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::HttpsGet, &T::SetHttpsGet>("HttpsGet", TPropKind::Enumeration, TTriStateNames),
        Ord<T, &T::HttpsPost, &T::SetHttpsPost>("HttpsPost", TPropKind::Enumeration,
                                                TTriStateNames),
        Float<T, &T::Speed, &T::SetSpeed>("Speed"),
        Float<T, &T::Ping, &T::SetPing>("Ping"),
        Ord<T, &T::Tested, &T::SetTested>("Tested", TPropKind::Boolean),
        ReadOnly<T, &T::AsString>("AsString"),
        ReadOnly<T, &T::TypeAsString>("TypeAsString"),
        ReadOnly<T, &T::TypeAsStringEng>("TypeAsStringEng"),
        ReadOnly<T, &T::SpeedAsString>("SpeedAsString"),
        ReadOnly<T, &T::PingAsString>("PingAsString"),
    };
    static const TPublishedClass cls{.ClassName = "TProxtData", .Props = props};
    return cls;
}

// ---- TProxyCollection ----

TProxyCollection::TProxyCollection() = default;
// Emptied here, while this class's hooks and index still exist.
TProxyCollection::~TProxyCollection() {
    ClearAll();
}

std::unique_ptr<TMyCollectionItem> TProxyCollection::NewItem() const {
    // Every item this list creates is a TProxtData, which the static_casts in Compare and in the
    // hooks rely on.
    return std::make_unique<TProxtData>();
}

TProxtData* TProxyCollection::Add(const QString& Country, const QString& Code, double Rank,
                                  const QString& IP, int Port) {
    // Filed once with its final key rather than once per setter.
    FIndexSuspended = true;
    TProxtData* item;
    try {
        item = Add();
    } catch (...) {
        FIndexSuspended = false;
        throw;
    }
    FIndexSuspended = false;
    item->SetCountry(Country);
    item->SetCountryCode(Code);
    item->SetRank(Rank);
    // The key is written straight into the fields, because the setters would re-file the record on
    // each change; IndexProxy below files it once.
    item->FIP = IP;
    item->FPort = Port;
    IndexProxy(item);
    return item;
}

void TProxyCollection::Sort(TSortType sortType) {
    // Stored before sorting because Compare reads it for every pair.
    FSortType = sortType;
    TMyCollection::Sort();
}

int TProxyCollection::Compare(const TMyCollectionItem* item1,
                              const TMyCollectionItem* item2) const {
    const auto* a = static_cast<const TProxtData*>(item1);
    const auto* b = static_cast<const TProxtData*>(item2);
    switch (FSortType) {
    case stCountry: {
        // Case-sensitive comparison of the country names by character code.
        const int c = QString::compare(a->Country(), b->Country(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case stPort:
        return a->Port() < b->Port() ? -1 : (a->Port() > b->Port() ? 1 : 0);
    case stRating:
        // Reversed, so the higher rank comes first and stRating sorts from best to worst.
        return a->Rank() > b->Rank() ? -1 : (a->Rank() < b->Rank() ? 1 : 0);
    }
    // An unknown sort key leaves every pair equal.
    return 0;
}

// ---- duplicate index ----

size_t TProxyCollection::TDuplicateIndex::Hash(QStringView ip, int port) {
    // The port seeds the hash and each UTF-16 unit of the address is mixed in. The closing
    // shift-and-multiply steps spread the high bits into the low ones, which matters because a
    // slot is chosen by the low bits alone.
    std::uint64_t h = 0xcbf29ce484222325ull ^ std::uint32_t(port);
    for (QChar c : ip)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return size_t(h);
}

void TProxyCollection::TDuplicateIndex::Grow(size_t minimum) {
    std::vector<Slot> old = std::move(FSlots);
    // The size stays a power of two, at least 64 and at least minimum, so "hash & mask" is always
    // a valid slot; e.g. 64 slots grow to 128.
    size_t size = std::max<size_t>(64, old.size() * 2);
    while (size < minimum)
        size *= 2;
    FSlots.assign(size, Slot{});
    const size_t mask = FSlots.size() - 1;
    // Entries are placed again by their stored hash, so no key is hashed twice, and there are no
    // removed markers to skip.
    for (Slot& s : old) {
        if (!s.records) continue;
        size_t i = s.hash & mask;
        while (FSlots[i].records)
            i = (i + 1) & mask;
        FSlots[i] = std::move(s);
    }
}

size_t TProxyCollection::TDuplicateIndex::Find(QStringView ip, int port, size_t hash) const {
    const size_t mask = FSlots.size() - 1;
    // Linear probing from the home slot until the key or an empty slot turns up. The table is
    // never more than half full, so an empty slot always ends the search; the table must have at
    // least one slot.
    size_t i = hash & mask;
    while (FSlots[i].records &&
           !(FSlots[i].hash == hash && FSlots[i].port == port && FSlots[i].ip == ip))
        i = (i + 1) & mask;
    return i;
}

void TProxyCollection::TDuplicateIndex::Insert(const TProxtData* item) {
    // Grows before the keys would pass half the slots: with 64 slots, the 33rd key grows the table
    // to 128; an empty table gets 64.
    if ((FCount + 1) * 2 > FSlots.size()) Grow();
    const size_t h = Hash(item->FIP, item->FPort);
    Slot& slot = FSlots[Find(item->FIP, item->FPort, h)];
    // A new key takes the empty slot; a key already present only raises its record count, so two
    // records with one address and port need two erasures to free the slot.
    if (!slot.records) {
        slot = Slot{h, item->FIP, item->FPort, 0};
        ++FCount;
    }
    ++slot.records;
}

void TProxyCollection::TDuplicateIndex::Erase(const TProxtData* item) {
    if (FSlots.empty()) return;
    const size_t mask = FSlots.size() - 1;
    size_t i = Find(item->FIP, item->FPort, Hash(item->FIP, item->FPort));
    // Nothing more happens for a key that is not filed or that still has other records.
    if (!FSlots[i].records || --FSlots[i].records > 0) return;
    // Backward-shift deletion keeps every probe run unbroken without tombstones.
    size_t j = i;
    for (;;) {
        j = (j + 1) & mask;
        if (!FSlots[j].records) break;
        const size_t home = FSlots[j].hash & mask;
        // The entry at j may stay when its home slot lies cyclically in (i, j]; otherwise it moves
        // into the hole at i, and j becomes the new hole. With mask 63, i = 10 and j = 12, home 11
        // stays and home 9 moves to slot 10.
        const bool between = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!between) {
            FSlots[i] = std::move(FSlots[j]);
            FSlots[j] = Slot{};
            i = j;
        }
    }
    // The last hole is emptied and the key is no longer counted.
    FSlots[i] = Slot{};
    --FCount;
}

void TProxyCollection::TDuplicateIndex::Reserve(size_t count) {
    // Sizes the table for count keys at half load, so adding that many keys does not grow it on
    // the way.
    if (count * 2 > FSlots.size()) Grow(count * 2);
}

void TProxyCollection::TDuplicateIndex::Prefetch(size_t hash) const {
    // Only a hint to load the home slot early; results are unaffected.
    if (!FSlots.empty()) __builtin_prefetch(&FSlots[hash & (FSlots.size() - 1)]);
}

bool TProxyCollection::TDuplicateIndex::Contains(QStringView ip, int port, size_t h) const {
    // An empty table is never probed, since Find needs at least one slot.
    return !FSlots.empty() && FSlots[Find(ip, port, h)].records > 0;
}

void TProxyCollection::TDuplicateIndex::Clear() {
    FSlots.clear();
    FCount = 0;
}

void TProxyCollection::ItemAdded(TMyCollectionItem* item) {
    auto* proxy = static_cast<TProxtData*>(item);
    // Linked so that the record's address and port setters re-file it in this list.
    proxy->FIndexLink.list = this;
    IndexProxy(proxy);
}

void TProxyCollection::ItemRemoving(TMyCollectionItem* item) {
    auto* proxy = static_cast<TProxtData*>(item);
    // During ClearAll the index has already been emptied at once, so only the record's flag is
    // reset.
    if (FClearing)
        proxy->FIndexLink.indexed = false;
    else
        UnindexProxy(proxy);
    proxy->FIndexLink.list = nullptr;
}

void TProxyCollection::IndexProxy(TProxtData* item) {
    // Nothing is filed while duplicates are allowed, while Add holds the index off, or when the
    // record is already filed, so a record is never counted twice.
    if (!FNoDuplicates || FIndexSuspended || item->FIndexLink.indexed) return;
    FIndex.Insert(item);
    item->FIndexLink.indexed = true;
}

void TProxyCollection::UnindexProxy(TProxtData* item) {
    if (!item->FIndexLink.indexed) return;
    FIndex.Erase(item);
    item->FIndexLink.indexed = false;
}

void TProxyCollection::SetNoDuplicates(bool value) {
    if (value == FNoDuplicates) return;
    FNoDuplicates = value;
    // Rebuilt from scratch: turning the option on files every record, while turning it off leaves
    // the index empty because IndexProxy then files nothing.
    FIndex.Clear();
    for (int i = 0; i < Count(); ++i) {
        TProxtData* item = Items(i);
        item->FIndexLink.indexed = false;
        IndexProxy(item);
    }
}

bool TProxyCollection::ContainsProxy(QStringView ip, int port) const {
    // With duplicates allowed, every address counts as new.
    if (!FNoDuplicates) return false;
    return FIndex.Contains(ip, port);
}

// ---- reading texts ----

namespace {

[[noreturn]] void ThrowFileError(const QString& action, const QFileDevice& file) {
    // The message names the action, the file and the device's own error text.
    throw EStreamError(QStringLiteral("Cannot %1 file \"%2\". %3")
                           .arg(action, file.fileName(), file.errorString()));
}

// A byte-order mark selects UTF-8 or UTF-16; otherwise the bytes are 8-bit text, read as
// Latin-1 (or as UTF-8 where the source is known to send it).
QString DecodeText(const QByteArray& bytes, bool utf8WithoutMark) {
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        if (*enc == QStringConverter::Utf8 || *enc == QStringConverter::Utf16LE ||
            *enc == QStringConverter::Utf16BE) {
            QStringDecoder decoder(*enc);
            return decoder.decode(bytes);
        }
    }
    return utf8WithoutMark ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

// CR, LF and CR LF each end a line; a final line break starts no further line.
std::vector<QStringView> SplitLines(QStringView text) {
    std::vector<QStringView> lines;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        lines.push_back(text.mid(start, i - start));
        // Consumes the break, and a CR directly followed by LF counts as one: "a\r\nb\n" gives "a"
        // and "b", while "a\n\nb" gives "a", "" and "b".
        if (i < n && text[i++] == u'\r' && i < n && text[i] == u'\n') ++i;
    }
    return lines;
}

// Trims characters of codes 0 to 32 at both ends.
QString Trim32(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b).toString();
}

const QString& Field(const QStringList& fields, qsizetype index) {
    // An index outside the fields raises the list-index error, e.g. index 1 when a line split into
    // a single field.
    if (index < 0 || index >= fields.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return fields[index];
}

bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

// ---- parsers ----

void TProxyCollection::EnsureCountryDatabase(bool stopOnShutdown) {
    // The database and its loader thread are created on the first call only; later calls just wait
    // for the same loader.
    if (!CountryDB) {
        CountryDB = std::make_unique<TCountryDatabase>();
        const QString dir =
            QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        CountryDBThread = std::make_unique<TCountryDatabaseThread>(CountryDB.get(), dir);
    }
    // The loader runs at idle priority; meanwhile the user interface keeps being served.
    const TCountryDatabaseThread* loader = CountryDBThread.get();
    // Returns once the loader reports that it has finished; stopOnShutdown is passed on to the
    // wait.
    WaitServingEvents([loader] { return loader->Finished(); }, stopOnShutdown);
}

// Empties the list and its index at once rather than record by record.
void TProxyCollection::ClearAll() {
    // Makes ItemRemoving skip the erasure for each record while Clear empties the list.
    FClearing = true;
    FIndex.Clear();
    Clear();
    FClearing = false;
}

void TProxyCollection::StartWithActiveProxy(TProxtData* ActiveProxy) {
    if (!ActiveProxy) {
        ClearAll();
        return;
    }
    // The record may belong to this list and go with the clearing: keep its values first.
    const QString country = ActiveProxy->Country();
    const QString code = ActiveProxy->CountryCode();
    const double rank = ActiveProxy->Rank();
    const QString ip = ActiveProxy->IP();
    const int port = ActiveProxy->Port();
    ClearAll();
    // The kept record becomes the first record of the emptied list, with its country, code and
    // rank but without its check results.
    Add(country, code, rank, ip, port);
}

// One match of ParseStream: where the address lies in the decoded text, its port, its numeric
// address for the country lookup and its index hash. All are computed once, so the adding loop can
// request memory ahead of them.
struct TProxyCollection::TFoundProxy {
    qsizetype ipStart;
    int ipLength;
    int port;
    std::uint32_t address;
    size_t hash;
};

void TProxyCollection::ParseStream(QIODevice& Stream, TProxtData* ActiveProxy) {
    // Waits for the country table before the list is touched; parsing then starts from an empty
    // list, or from the active proxy alone.
    EnsureCountryDatabase(true);
    StartWithActiveProxy(ActiveProxy);
    // Line breaks are non-digits like any other separator, so the text is searched as read.
    const QString text = DecodeText(Stream.readAll(), false);
    // Possessive non-digit run: giving characters back could never let a digit match.
    static const QRegularExpression pattern = [] {
        QRegularExpression re(
            QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}[^\\d]++\\d{2,5}"));
        re.optimize();
        return re;
    }();
    // A match is a dotted quad, a run of non-digits and a port of 2 to 5 digits. The address
    // is the leading quad and the port the final digit run, whatever the text between them is
    // (a colon, blanks, "@", or the markup of an HTML table).
    std::vector<TFoundProxy> found;
    // Matches come left to right without overlapping.
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringView match = m.capturedView(0);
        qsizetype ipEnd = 0;
        int dots = 0;
        for (; ipEnd < match.size(); ++ipEnd) {
            const QChar c = match[ipEnd];
            if (c == u'.' && dots < 3)
                ++dots;
            else if (!IsDigit(c))
                break;
        }
        qsizetype portStart = match.size();
        // The port is the trailing digit run, read digit by digit: in the same match it starts at
        // offset 9 and gives 8080.
        while (portStart > ipEnd && IsDigit(match[portStart - 1]))
            --portStart;
        int port = 0;
        for (qsizetype i = portStart; i < match.size(); ++i)
            port = port * 10 + (match[i].unicode() - u'0');
        const QStringView ip = match.left(ipEnd);
        found.push_back({m.capturedStart(0), int(ipEnd), port, TCountryDatabase::AddressOf(ip),
                         TDuplicateIndex::Hash(ip, port)});
    }
    // Matches are collected first so that the adding loop can look ahead of the current one.
    AddFoundProxies(text, found);
}

// Adds the matches in order. Lookups in the duplicate index and the country table are
// memory-bound, so the places a later match will touch are requested a few matches ahead.
void TProxyCollection::AddFoundProxies(const QString& text, const std::vector<TFoundProxy>& found) {
    // Without a finished loader (only when the program is closing) countries stay empty.
    const TCountryDatabase* db =
        CountryDBThread && CountryDBThread->Finished() ? CountryDB.get() : nullptr;
    // Sizing the index for all matches beforehand keeps it from growing, and moving its slots,
    // inside the loop.
    if (FNoDuplicates) FIndex.Reserve(size_t(Count()) + found.size());
    // Matches ahead for the country-block request, and for the country-segment and index-slot
    // requests.
    constexpr size_t kBlockAhead = 16, kAhead = 8;
    const size_t n = found.size();
    for (size_t i = 0; i < n; ++i) {
        if (db && i + kBlockAhead < n) db->PrefetchBlock(found[i + kBlockAhead].address);
        if (i + kAhead < n) {
            if (db) db->PrefetchSegments(found[i + kAhead].address);
            if (FNoDuplicates) FIndex.Prefetch(found[i + kAhead].hash);
        }
        const TFoundProxy& f = found[i];
        const QStringView ip = QStringView(text).mid(f.ipStart, f.ipLength);
        // A match already in the list is skipped, including a repeat of an earlier match in the
        // same text.
        if (FNoDuplicates && FIndex.Contains(ip, f.port, f.hash)) continue;
        // With no database, the country name and code stay empty.
        const TCountryInfo country = db ? db->CountryOfAddress(f.address) : TCountryInfo();
        // Scanned proxies start with rank 0.
        Add(country.name, country.code, 0, ip.toString(), f.port);
    }
}

void TProxyCollection::ParseStreamVIP(QIODevice& Stream, TProxtData* ActiveProxy) {
    StartWithActiveProxy(ActiveProxy);
    // Reply bytes without a byte-order mark are read as UTF-8 here.
    const QString text = DecodeText(Stream.readAll(), true);
    const std::vector<QStringView> lines = SplitLines(text);

    QString joined;
    for (QStringView line : lines) {
        joined += line;
        joined += QStringLiteral("\r\n");
    }
    // A reply containing "error" anywhere is read as a message, not as data. In "error|Quota
    // used|more", the first "error|" is dropped, the text up to the next bar becomes the message
    // ("Quota used"), and the rest, trimmed and cut to 255 characters, becomes the link; no record
    // is added.
    if (joined.contains(QStringLiteral("error"), Qt::CaseInsensitive)) {
        const qsizetype at = joined.indexOf(QStringLiteral("error|"), 0, Qt::CaseInsensitive);
        if (at >= 0) joined.remove(at, 6);
        const qsizetype bar = joined.indexOf(u'|');
        const QString message =
            Trim32(bar < 0 ? QStringView(joined) : QStringView(joined).left(bar));
        const QString link =
            bar < 0 ? QString() : Trim32(QStringView(joined).mid(bar + 1)).left(255);
        ShowModelWarning(message, link);
        return;
    }

    for (QStringView line : lines) {
        QString record = line.toString();
        record.replace(u':', u'|');
        const QStringList fields = SplitDelimited(record, u'|');
        // A line that cannot be read, or names no address, is skipped; the lines after it
        // still count.
        if (fields.size() < 5 || fields[0].isEmpty()) continue;
        try {
            const int port = fmt::ToInt(fields[1]);
            if (ContainsProxy(fields[0], port)) continue;
            // The rating is halved into the rank: 7 becomes 3.5.
            const double rank = double(fmt::ToFloat(fields[4]) / 2);
            Add(fields[3], fields[2], rank, fields[0], port);
        } catch (const EConvertError&) {
            continue;
        }
    }
}

void TProxyCollection::ParseFile(const QString& FileName) {
    QFile file(FileName);
    // A file that cannot be opened raises EStreamError naming it. Otherwise the whole file is
    // parsed as scanned text with no active proxy, so the list is emptied first.
    if (!file.open(QIODevice::ReadOnly)) ThrowFileError(QStringLiteral("open"), file);
    ParseStream(file, nullptr);
}

void TProxyCollection::Merge(const TProxyCollection& Data) {
    // Only the values Add takes are kept; test results, speed and ping are not carried over.
    struct Values {
        QString country, code, ip;
        double rank;
        int port;
    };
    std::vector<Values> values;
    // Copied before ClearAll, because Data may be this list itself, whose records the clearing
    // destroys.
    values.reserve(size_t(Data.Count()));
    for (int i = 0; i < Data.Count(); ++i) {
        const TProxtData* p = Data.Items(i);
        values.push_back({p->Country(), p->CountryCode(), p->IP(), p->Rank(), p->Port()});
    }
    // The list ends up holding Data's records alone, in Data's order, with repeated addresses
    // dropped when duplicates are refused.
    ClearAll();
    for (const Values& v : values)
        if (!ContainsProxy(v.ip, v.port)) Add(v.country, v.code, v.rank, v.ip, v.port);
}

void TProxyCollection::SaveToFile(const QString& FileName) const {
    QString text;
    for (int i = 0; i < Count(); ++i) {
        const TProxtData* p = Items(i);
        // One line per record: country, code, rank, address and port, comma-separated and ended by
        // CR LF.
        text += JoinDelimited({p->Country(), p->CountryCode(), fmt::General(p->Rank(), 15), p->IP(),
                               QString::number(p->Port())},
                              u',');
        text += QStringLiteral("\r\n");
    }
    // Stored as Latin-1 text.
    const QByteArray bytes = text.toLatin1();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an existing file as it was.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) ThrowFileError(QStringLiteral("create"), file);
    if (file.write(bytes) != bytes.size() || !file.commit())
        ThrowFileError(QStringLiteral("write"), file);
}

void TProxyCollection::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    // A file that cannot be opened raises EStreamError.
    if (!file.open(QIODevice::ReadOnly)) ThrowFileError(QStringLiteral("open"), file);
    LoadFromStream(file);
}

void TProxyCollection::LoadFromStream(QIODevice& Stream) {
    // Unlike ParseStream, this passes false for stopOnShutdown; the database is used for every
    // line below.
    EnsureCountryDatabase(false);
    ClearAll();
    const QString text = DecodeText(Stream.readAll(), false);
    for (QStringView line : SplitLines(text)) {
        // Each line is address:port. A line that gives fewer than two fields, or a port that is
        // not a number, throws and ends the load, keeping the records read so far.
        const QStringList fields = SplitDelimited(line, u':');
        const QString& ip = Field(fields, 0);
        const int port = fmt::ToInt(Field(fields, 1));
        if (ContainsProxy(ip, port)) continue;
        const TCountryInfo country = CountryDB->GetCountryByIp(ip);
        // Loaded proxies start with rank 5.
        Add(country.name, country.code, 5, ip, port);
    }
}

const TPublishedClass& TProxyCollection::Published() {
    using namespace published;
    using T = TProxyCollection;
    static const TPublishedProp props[] = {
        Ord<T, &T::NoDuplicates, &T::SetNoDuplicates>("NoDuplicates", TPropKind::Boolean),
    };
    // The callbacks let generic code count, read, add and clear the records; the clear callback
    // calls the plain Clear rather than ClearAll.
    static const TPublishedClass cls{
        .ClassName = "TProxyCollection",
        .Props = props,
        .ItemClass = &TProxtData::Published(),
        .Count = [](const void* l) { return static_cast<const T*>(l)->Count(); },
        .Item = [](const void* l, int i) -> void* { return static_cast<const T*>(l)->Items(i); },
        .Add = [](void* l) -> void* { return static_cast<T*>(l)->Add(); },
        .Clear = [](void* l) { static_cast<T*>(l)->Clear(); },
    };
    return cls;
}

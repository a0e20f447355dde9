#pragma once

#include "model/MyCollection.h"
#include "model/Published.h"

#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TProxyCollection;

enum TTriState : std::uint8_t { tsUnknown = 0, tsTrue = 1, tsFalse = 2 };
enum TSortType : std::uint8_t { stCountry = 0, stPort = 1, stRating = 2 };

inline constexpr const char* TTriStateNames[] = {"tsUnknown", "tsTrue", "tsFalse"};
inline constexpr const char* TSortTypeNames[] = {"stCountry", "stPort", "stRating"};

// The text that belongs to a tri-state value, or "?" for a byte outside the enumeration.
QString TriStateToText(TTriState value, const QString& unknownText, const QString& trueText,
                       const QString& falseText);

// One public HTTP proxy: address, country, results of its last check and its rank.
class TProxtData : public TMyCollectionItem {
public:
    TProxtData() = default;

    void Assign(const TMyCollectionItem& source) override;

    double Rank() const { return FRank; }
    const QString& Country() const { return FCountry; }
    const QString& CountryCode() const { return FCountryCode; }
    const QString& IP() const { return FIP; }
    int Port() const { return FPort; }
    void* GUILink() const { return FGUILink; }
    TTriState Alive() const { return FAlive; }
    TTriState Elite() const { return FElite; }
    TTriState Tranparent() const { return FTranparent; }
    TTriState Anonymous() const { return FAnonymous; }
    TTriState Botnet() const { return FBotnet; }
    TTriState HttpPost() const { return FHttpPost; }
    TTriState HttpGet() const { return FHttpGet; }
    long double Speed() const { return FSpeed; }
    long double Ping() const { return FPing; }
    TTriState HttpsGet() const { return FHttpsGet; }
    TTriState HttpsPost() const { return FHttpsPost; }
    bool Tested() const { return FTested; }

    void SetRank(double value) { FRank = value; }
    void SetCountry(const QString& value) { FCountry = value; }
    void SetCountryCode(const QString& value) { FCountryCode = value; }
    void SetIP(const QString& value);
    void SetPort(int value);
    void SetGUILink(void* value) { FGUILink = value; }
    void SetAlive(TTriState value) { FAlive = value; }
    void SetElite(TTriState value) { FElite = value; }
    void SetTranparent(TTriState value) { FTranparent = value; }
    void SetAnonymous(TTriState value) { FAnonymous = value; }
    void SetBotnet(TTriState value) { FBotnet = value; }
    void SetHttpPost(TTriState value) { FHttpPost = value; }
    void SetHttpGet(TTriState value) { FHttpGet = value; }
    void SetSpeed(long double value) { FSpeed = value; }
    void SetPing(long double value) { FPing = value; }
    void SetHttpsGet(TTriState value) { FHttpsGet = value; }
    void SetHttpsPost(TTriState value) { FHttpsPost = value; }
    // false also forgets every test result.
    void SetTested(bool value);

    bool DataCompleat() const;
    void MakeRank(long double MaxSpeedPoints, long double MaxPingPoints, long double SpeedPerPoint,
                  long double PingPerPoint, long double MinSpeed, long double MinPing);

    QString AsString() const;
    QString TypeAsString() const;
    QString TypeAsStringEng() const;
    QString SpeedAsString() const;
    QString PingAsString() const;

    static const TPublishedClass& Published();

private:
    template <class Words> QString TypeText(const Words& words) const;

    friend class TProxyCollection;
    // The list whose duplicate index files this record. A copy of a record belongs to no
    // list, so copying leaves the link behind.
    struct TIndexLink {
        TProxyCollection* list = nullptr;
        bool indexed = false;
        TIndexLink() = default;
        TIndexLink(const TIndexLink&) {}
        TIndexLink& operator=(const TIndexLink&) { return *this; }
    };
    TIndexLink FIndexLink;

    double FRank = 0;
    QString FCountry;
    QString FCountryCode;
    QString FIP;
    int FPort = 0;
    void* FGUILink = nullptr;
    TTriState FAlive = tsUnknown;
    TTriState FElite = tsUnknown;
    TTriState FTranparent = tsUnknown;
    TTriState FAnonymous = tsUnknown;
    TTriState FBotnet = tsUnknown;
    TTriState FHttpPost = tsUnknown;
    TTriState FHttpGet = tsUnknown;
    long double FSpeed = -1;
    long double FPing = -1;
    TTriState FHttpsGet = tsUnknown;
    TTriState FHttpsPost = tsUnknown;
    bool FTested = false;
};

class TCountryDatabase;
class TCountryDatabaseThread;

// The owning, sortable list of proxy records, filled from plain proxy lists and from the
// proxy-list service's replies.
class TProxyCollection : public TMyCollection {
public:
    TProxyCollection();
    ~TProxyCollection() override;

    TProxtData* Add() { return static_cast<TProxtData*>(AddItem()); }
    TProxtData* Add(const QString& Country, const QString& Code, double Rank, const QString& IP,
                    int Port);
    TProxtData* Insert(int index) { return static_cast<TProxtData*>(InsertItem(index)); }
    TProxtData* Items(int index) const { return static_cast<TProxtData*>(GetItem(index)); }

    void Sort(TSortType sortType);
    using TMyCollection::Sort;
    int Compare(const TMyCollectionItem* item1, const TMyCollectionItem* item2) const override;

    // Replaces the content by the proxies found in a plain text; ActiveProxy (or none) is
    // kept as the first record.
    void ParseStream(QIODevice& Stream, TProxtData* ActiveProxy);
    // Replaces the content by the records of a proxy-list service reply, or shows the
    // service's error message through the warning hook.
    void ParseStreamVIP(QIODevice& Stream, TProxtData* ActiveProxy);
    void ParseFile(const QString& FileName);
    // Copies Data's records, without duplicates while NoDuplicates is set.
    void Merge(const TProxyCollection& Data);
    // Country, code, rank, IP, port per line, comma-delimited, 8-bit text.
    void SaveToFile(const QString& FileName) const;
    // Reads "ip:port" lines; each record gets rank 5 and its country.
    void LoadFromFile(const QString& FileName);
    void LoadFromStream(QIODevice& Stream);

    // The duplicate test: only while NoDuplicates is set. Answers from a hash index.
    bool ContainsProxy(QStringView ip, int port) const;
    bool ContainsProxy(const QString& ip, int port) const {
        return ContainsProxy(QStringView(ip), port);
    }

    bool NoDuplicates() const { return FNoDuplicates; }
    void SetNoDuplicates(bool value);
    TSortType SortType() const { return FSortType; }

    static const TPublishedClass& Published();

protected:
    std::unique_ptr<TMyCollectionItem> NewItem() const override;
    void ItemAdded(TMyCollectionItem* item) override;
    void ItemRemoving(TMyCollectionItem* item) override;

private:
    friend class TProxtData;

    // Open-addressing set of the records by (IP text, port): the duplicate test in O(1).
    // Open addressing with one slot per distinct (address, port) and a count of the records
    // that carry it, so many records with one key (fresh empty records) cost nothing extra.
    class TDuplicateIndex {
    public:
        void Insert(const TProxtData* item);
        void Erase(const TProxtData* item);
        bool Contains(QStringView ip, int port) const { return Contains(ip, port, Hash(ip, port)); }
        bool Contains(QStringView ip, int port, size_t hash) const;
        void Prefetch(size_t hash) const;
        void Reserve(size_t count);
        void Clear();
        static size_t Hash(QStringView ip, int port);

    private:
        struct Slot {
            size_t hash = 0;
            QString ip;
            int port = 0;
            int records = 0; // 0: free slot
        };
        // The slot holding the key, or the free slot that ends its probe run.
        size_t Find(QStringView ip, int port, size_t hash) const;
        void Grow(size_t minimum = 0);
        std::vector<Slot> FSlots;
        size_t FCount = 0; // distinct keys
    };

    void IndexProxy(TProxtData* item);
    void UnindexProxy(TProxtData* item);
    void ClearAll();
    void StartWithActiveProxy(TProxtData* ActiveProxy);
    void EnsureCountryDatabase(bool stopOnShutdown);
    struct TFoundProxy;
    void AddFoundProxies(const QString& text, const std::vector<TFoundProxy>& found);

    bool FNoDuplicates = false;
    TSortType FSortType = stCountry;
    bool FIndexSuspended = false;
    bool FClearing = false;
    TDuplicateIndex FIndex;
    // Declared in this order so the loader thread is joined before its database goes.
    std::unique_ptr<TCountryDatabase> CountryDB;
    std::unique_ptr<TCountryDatabaseThread> CountryDBThread;
};

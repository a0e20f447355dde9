#pragma once

#include <QString>
#include <QStringView>
#include <QThread>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// One address range of the table; both ends inclusive.
struct TNetRange {
    std::uint32_t rStart = 0;
    std::uint32_t rEnd = 0;
    std::uint8_t cIndex = 0;
};

// The answer of a lookup; the empty record (index 0, no code, no name) when nothing matched.
struct TCountryInfo {
    std::uint8_t cIndex = 0;
    QString code; // at most 255 one-byte characters
    QString name;
};

// IPv4-to-country lookup over a sorted, non-overlapping table of ranges.
class TCountryDatabase {
public:
    TCountryDatabase();

    // Replaces both tables with the built-in data; the folder is not read.
    void LoadDatabase(const QString& dirName);
    // Throws EConvertError when a part of the address is not an integer.
    TCountryInfo GetCountryByIp(QStringView ip) const;

    // GetCountryByIp in two steps, for callers that look up many addresses in a row.
    // AddressOf throws EConvertError as GetCountryByIp does.
    static std::uint32_t AddressOf(QStringView ip);
    TCountryInfo CountryOfAddress(std::uint32_t address) const;
    // Cache hints for an address looked up soon: first its block, a little later its ranges.
    void PrefetchBlock(std::uint32_t address) const;
    void PrefetchSegments(std::uint32_t address) const;

    // Build path: reads dirName + "/ip.csv" and "/cc.csv" as they are (no sorting, no checks).
    void DatabaseFromCSV(const QString& dirName);
    // Build path: writes dirName + "/ip.db" and "/cc.db" in the built-in formats.
    void SaveDatabase(const QString& dirName) const;

    const std::vector<TNetRange>& netRanges() const { return FNetRanges; }
    const std::vector<TCountryInfo>& countryInfos() const { return FCountryInfos; }

    // Fills the tables from data in the built-in formats (9-byte ranges; country records).
    void LoadRanges(const QByteArray& data);
    void LoadCountries(const QByteArray& data);

private:
    void AddRange(const TNetRange& range);
    void AddCountry(TCountryInfo info);
    void ClearRanges();
    void ClearCountries();
    void BuildLookupTables();
    qsizetype FindRange(std::uint32_t v) const;
    std::int32_t FindCountry(std::uint32_t v) const;

    std::vector<TNetRange> FNetRanges;
    std::vector<TCountryInfo> FCountryInfos;
    // Search copies of the range ends, kept apart so a probe touches little memory.
    std::vector<std::uint32_t> FStarts;
    std::vector<std::uint32_t> FEnds;
    // For tables that are sorted and disjoint (the built-in one is) the answer is precomputed:
    // the whole address space as segments (gaps included), each packed as
    // end << 16 | (country position + 1, 0 for none), and per top 16 address bits the first
    // segment reaching into that block, so a lookup searches only a few segments.
    std::vector<std::uint64_t> FSegments;
    std::vector<std::uint32_t> FPrefix;
    // Country index -> position of its first record in FCountryInfos, or -1.
    std::array<std::int32_t, 256> FFirstCountry;
};

// Fills a database with the built-in data at idle priority. Finished() turns true once the
// tables are complete; until then nobody may look anything up.
class TCountryDatabaseThread : public QThread {
public:
    TCountryDatabaseThread(TCountryDatabase* countryDatabase, const QString& dirName);
    ~TCountryDatabaseThread() override;

    bool Finished() const { return FFinished.load(std::memory_order_acquire); }

protected:
    void run() override;

private:
    TCountryDatabase* fCountryDatabase; // not owned
    QString fDirName;
    std::atomic<bool> FFinished{false};
};

// Resource path of the flag picture of a country code, e.g. ":/FLAG_DE".
QString FlagResourceName(const QString& code);
// Makes the built-in tables and flags visible as resources (needed once in static builds).
void InitCountryResources();

/*
 * Maps IPv4 addresses to country records. Two blobs feed it: ranges of nine bytes each (start,
 * end, country index byte) and countries (index byte, length-prefixed code and name). These come
 * from embedded resources or CSV files and can be written back as .db files. Each load ends in
 * BuildLookupTables, which packs sorted, disjoint ranges into segments covering the whole address
 * space and indexes them by the top 16 address bits, so a lookup is a short binary search.
 * Unsorted data falls back to a plain search. TCountryDatabaseThread runs LoadDatabase on an
 * idle-priority thread from its constructor, and its destructor waits for it.
 */
#include "country/CountryDatabase.h"

#include "platform/Exception.h"
#include "platform/Format.h"

#include <QFile>
#include <QResource>
#include <QSaveFile>

// Q_INIT_RESOURCE has to be used outside any namespace.
static void InitCountryResourcesOnce() {
    // Registers the compiled-in "country" resource so the ":/" paths below resolve.
    Q_INIT_RESOURCE(country);
}

void InitCountryResources() {
    // A function-local static is initialised once even when several threads get here at the same
    // time.
    static const bool done = (InitCountryResourcesOnce(), true);
    (void)done;
}

QString FlagResourceName(const QString& code) {
    InitCountryResources();
    // For example, code "DE" gives ":/FLAG_DE".
    return QStringLiteral(":/FLAG_") + code;
}

namespace {

constexpr int kRangeSize = 9;

// Little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t ReadLE32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
           std::uint32_t(b[3]) << 24;
}

void AppendLE32(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// One part of a dotted address as the platform's integer conversion reads it. Plain digit
// runs, by far the usual case, are read here without building a string.
int AddressPart(QStringView part) {
    // Nine digits at most keeps the value below 2^31 (999999999); empty, longer or non-digit parts
    // go to the general conversion.
    if (!part.isEmpty() && part.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (QChar c : part) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (u - u'0');
        }
        if (digits) return value;
    }
    return fmt::ToInt(part.toString());
}

// Cuts the text before the first '.' off `rest`; no dot leaves an empty part and no rest.
QStringView TakePart(QStringView& rest) {
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) {
        rest = QStringView();
        return QStringView();
    }
    const QStringView part = rest.left(dot);
    rest = rest.mid(dot + 1);
    return part;
}

[[noreturn]] void ThrowFileError(const QString& action, const QFileDevice& file) {
    throw EStreamError(QStringLiteral("Cannot %1 file \"%2\". %3")
                           .arg(action, file.fileName(), file.errorString()));
}

QByteArray ReadWholeFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) ThrowFileError(QStringLiteral("open"), file);
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) ThrowFileError(QStringLiteral("read"), file);
    return data;
}

void WriteWholeFile(const QString& fileName, const QByteArray& data) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) ThrowFileError(QStringLiteral("create"), file);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file in place.
    if (file.write(data) != data.size() || !file.commit())
        ThrowFileError(QStringLiteral("write"), file);
}

// Text lines as a line-by-line reader sees them: CR, LF and CR LF all end a line, and a
// final line break does not start another line.
template <class Fn> void ForEachLine(const QByteArray& data, Fn&& fn) {
    const char* p = data.constData();
    const char* end = p + data.size();
    while (p < end) {
        const char* start = p;
        while (p < end && *p != '\r' && *p != '\n')
            ++p;
        fn(QString::fromLatin1(start, p - start));
        // Eats one line break: CR, LF or CR LF. "a\r\nb\n" gives "a" and "b", while "a\n\nb" also
        // gives an empty line between them.
        if (p < end && *p++ == '\r' && p < end && *p == '\n') ++p;
    }
}

qint64 ToInt64(const QString& text) {
    bool ok = false;
    const qint64 value = QStringView(text).trimmed().toLongLong(&ok, 10);
    // Leading spaces are accepted through trimming, but trailing ones and empty text are rejected:
    // " 12" gives 12, "12 " throws.
    if (!ok || text.isEmpty() || text.back().isSpace())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Splits "head;rest" at the first ';'. False when there is none.
bool SplitAtSemicolon(const QString& text, QString& head, QString& rest) {
    const qsizetype at = text.indexOf(u';');
    if (at < 0) return false;
    head = text.left(at);
    rest = text.mid(at + 1);
    return true;
}

QByteArray ShortText(const QString& text) {
    // Lengths are stored in one byte, so text is cut to 255 characters.
    return text.left(255).toLatin1();
}

} // namespace

TCountryDatabase::TCountryDatabase() {
    // -1 marks an index with no country record.
    FFirstCountry.fill(-1);
}

void TCountryDatabase::ClearRanges() {
    FSegments.clear();
    FPrefix.clear();
    FNetRanges.clear();
    FStarts.clear();
    FEnds.clear();
}

void TCountryDatabase::ClearCountries() {
    FCountryInfos.clear();
    FFirstCountry.fill(-1);
}

void TCountryDatabase::AddRange(const TNetRange& range) {
    FNetRanges.push_back(range);
    FStarts.push_back(range.rStart);
    FEnds.push_back(range.rEnd);
}

void TCountryDatabase::AddCountry(TCountryInfo info) {
    // Several records may share an index; the first one counts.
    if (FFirstCountry[info.cIndex] < 0)
        FFirstCountry[info.cIndex] = std::int32_t(FCountryInfos.size());
    FCountryInfos.push_back(std::move(info));
}

void TCountryDatabase::LoadRanges(const QByteArray& data) {
    ClearRanges();
    // Trailing bytes that do not form a whole range are ignored: 20 bytes give 2 ranges.
    const qsizetype count = data.size() / kRangeSize;
    FNetRanges.reserve(size_t(count));
    FStarts.reserve(size_t(count));
    FEnds.reserve(size_t(count));
    const char* p = data.constData();
    for (qsizetype i = 0; i < count; ++i, p += kRangeSize)
        AddRange({ReadLE32(p), ReadLE32(p + 4), std::uint8_t(p[8])});
    BuildLookupTables();
}

void TCountryDatabase::BuildLookupTables() {
    FSegments.clear();
    FPrefix.clear();
    const size_t n = FStarts.size();
    for (size_t i = 0; i < n; ++i) {
        // On failure FSegments and FPrefix stay empty, and FindCountry tests exactly that to
        // choose the plain search.
        if (FStarts[i] > FEnds[i] || (i > 0 && FEnds[i - 1] >= FStarts[i]))
            return; // not sorted and disjoint: the plain search over all ranges serves
    }
    auto segment = [this](std::uint32_t end, std::int32_t country) {
        // End address in the high bits, country + 1 in the low 16, so "no country" (-1) is stored
        // as 0. End 0x0A0000FF with country 4 gives (0x0A0000FF << 16) | 5.
        FSegments.push_back(std::uint64_t(end) << 16 | std::uint16_t(country + 1));
    };
    FSegments.reserve(n * 2 + 1);
    std::uint64_t next = 0; // first address not yet covered
    for (size_t i = 0; i < n; ++i) {
        // A gap before this range becomes a segment with no country.
        if (FStarts[i] > next) segment(FStarts[i] - 1, -1);
        segment(FEnds[i], FFirstCountry[FNetRanges[i].cIndex]);
        // Kept in 64 bits so a range ending at 0xFFFFFFFF gives 0x100000000 instead of wrapping to
        // 0, which also skips the closing segment below.
        next = std::uint64_t(FEnds[i]) + 1;
    }
    if (next <= 0xFFFFFFFFu) segment(0xFFFFFFFFu, -1);
    // FPrefix[block] is the first segment ending at or after the block's first address. The loop
    // stops because the last segment always ends at 0xFFFFFFFF. With segment ends 0x00FFFFFF and
    // 0xFFFFFFFF, blocks 0..0x00FF get 0 and the rest get 1.
    FPrefix.resize(65537);
    size_t s = 0;
    for (std::uint32_t block = 0; block < 65536; ++block) {
        while ((FSegments[s] >> 16) < std::uint64_t(block) << 16)
            ++s;
        FPrefix[block] = std::uint32_t(s);
    }
    FPrefix[65536] = std::uint32_t(FSegments.size() - 1);
}

// Position in FCountryInfos of the country of v, or -1.
std::int32_t TCountryDatabase::FindCountry(std::uint32_t v) const {
    if (!FSegments.empty()) {
        // The first segment ending at or above v holds it; it lies between the first
        // segments of v's block and of the next block.
        const std::uint64_t* seg = FSegments.data();
        // hi is the segment holding the next block's first address, so v's segment lies at or
        // before it, and lo never passes the last segment.
        std::uint32_t lo = FPrefix[v >> 16];
        std::uint32_t hi = FPrefix[(v >> 16) + 1];
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if ((seg[mid] >> 16) < v)
                lo = mid + 1;
            else
                hi = mid;
        }
        // The low 16 bits minus one turn stored 0 back into -1.
        return std::int32_t(seg[lo] & 0xFFFF) - 1;
    }
    const qsizetype at = FindRange(v);
    // The range's first country record, or -1 when no range holds v.
    return at < 0 ? -1 : FFirstCountry[FNetRanges[size_t(at)].cIndex];
}

// The plain binary search over all ranges, for tables that may be out of order.
qsizetype TCountryDatabase::FindRange(std::uint32_t v) const {
    const std::uint32_t* starts = FStarts.data();
    const std::uint32_t* ends = FEnds.data();
    qsizetype lo = 0;
    qsizetype hi = qsizetype(FStarts.size()) - 1;
    while (lo <= hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (starts[mid] <= v && v <= ends[mid]) return mid;
        if (starts[mid] < v)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

void TCountryDatabase::LoadCountries(const QByteArray& data) {
    ClearCountries();
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    const auto* end = p + data.size();
    // A record needs at least its index and code-length bytes. A truncated record stops the parse,
    // and the earlier records are kept.
    while (end - p >= 2) {
        TCountryInfo info;
        info.cIndex = *p++;
        const int codeLen = *p++;
        // The + 1 counts the name-length byte that follows the code.
        if (end - p < codeLen + 1) break;
        info.code = QString::fromLatin1(reinterpret_cast<const char*>(p), codeLen);
        p += codeLen;
        const int nameLen = *p++;
        if (end - p < nameLen) break;
        info.name = QString::fromLatin1(reinterpret_cast<const char*>(p), nameLen);
        p += nameLen;
        AddCountry(std::move(info));
    }
    BuildLookupTables();
}

void TCountryDatabase::LoadDatabase(const QString& /*dirName*/) {
    InitCountryResources();
    // Ranges are loaded first because each load rebuilds the segments from FFirstCountry; only the
    // rebuild after the countries sees the real country positions.
    LoadRanges(QResource(QStringLiteral(":/WHOIS_IPS")).uncompressedData());
    LoadCountries(QResource(QStringLiteral(":/WHOIS_COUNTRY")).uncompressedData());
}

std::uint32_t TCountryDatabase::AddressOf(QStringView ip) {
    QStringView rest = ip;
    const QStringView pa = TakePart(rest);
    const QStringView pb = TakePart(rest);
    const QStringView pc = TakePart(rest);
    const std::uint32_t a = std::uint8_t(AddressPart(pa));
    const std::uint32_t b = std::uint8_t(AddressPart(pb));
    const std::uint32_t c = std::uint8_t(AddressPart(pc));
    const std::uint32_t d = std::uint8_t(AddressPart(rest));
    return a << 24 | b << 16 | c << 8 | d;
}

TCountryInfo TCountryDatabase::CountryOfAddress(std::uint32_t address) const {
    const std::int32_t country = FindCountry(address);
    // An unknown address gives a default-constructed TCountryInfo.
    return country < 0 ? TCountryInfo() : FCountryInfos[size_t(country)];
}

TCountryInfo TCountryDatabase::GetCountryByIp(QStringView ip) const {
    return CountryOfAddress(AddressOf(ip));
}

void TCountryDatabase::PrefetchBlock(std::uint32_t address) const {
    // A compiler hint only: it loads the block's prefix entry into cache ahead of a lookup and
    // changes no result.
    if (!FPrefix.empty()) __builtin_prefetch(&FPrefix[address >> 16]);
}

void TCountryDatabase::PrefetchSegments(std::uint32_t address) const {
    if (FPrefix.empty()) return;
    const std::uint32_t lo = FPrefix[address >> 16];
    const std::uint32_t hi = FPrefix[(address >> 16) + 1];
    // A block's segments usually fit in a few cache lines (8 segments each).
    for (std::uint32_t i = lo; i <= hi && i < lo + 32; i += 8)
        __builtin_prefetch(&FSegments[i]);
}

void TCountryDatabase::DatabaseFromCSV(const QString& dirName) {
    const QByteArray ips = ReadWholeFile(dirName + QStringLiteral("/ip.csv"));
    const QByteArray countries = ReadWholeFile(dirName + QStringLiteral("/cc.csv"));
    ClearRanges();
    ClearCountries();
    // A line without two semicolons still adds a range with only the fields read. A malformed
    // number throws out of this method after the clears above, before the tables are rebuilt.
    ForEachLine(ips, [this](const QString& line) {
        TNetRange range;
        QString head, rest;
        if (SplitAtSemicolon(line, head, rest)) {
            // Read as 64-bit, then cut, so values up to 4294967295 fit.
            range.rStart = std::uint32_t(ToInt64(head));
            QString end, index;
            if (SplitAtSemicolon(rest, end, index)) {
                range.rEnd = std::uint32_t(ToInt64(end));
                range.cIndex = std::uint8_t(fmt::ToInt(index));
            }
        }
        AddRange(range);
    });
    ForEachLine(countries, [this](const QString& line) {
        TCountryInfo info;
        QString head, rest;
        if (SplitAtSemicolon(line, head, rest)) {
            info.cIndex = std::uint8_t(fmt::ToInt(head));
            QString code, name;
            if (SplitAtSemicolon(rest, code, name)) {
                info.code = code.left(255);
                info.name = name.left(255);
            }
        }
        AddCountry(std::move(info));
    });
    BuildLookupTables();
}

void TCountryDatabase::SaveDatabase(const QString& dirName) const {
    QByteArray ips;
    ips.reserve(qsizetype(FNetRanges.size()) * kRangeSize);
    for (const TNetRange& r : FNetRanges) {
        AppendLE32(ips, r.rStart);
        AppendLE32(ips, r.rEnd);
        // Same nine-byte layout that LoadRanges reads.
        ips.append(char(r.cIndex));
    }
    QByteArray countries;
    for (const TCountryInfo& c : FCountryInfos) {
        const QByteArray code = ShortText(c.code);
        const QByteArray name = ShortText(c.name);
        countries.append(char(c.cIndex));
        countries.append(char(code.size()));
        countries.append(code);
        countries.append(char(name.size()));
        countries.append(name);
    }
    WriteWholeFile(dirName + QStringLiteral("/ip.db"), ips);
    WriteWholeFile(dirName + QStringLiteral("/cc.db"), countries);
}

// ---- TCountryDatabaseThread ----

TCountryDatabaseThread::TCountryDatabaseThread(TCountryDatabase* countryDatabase,
                                               const QString& dirName)
    : fCountryDatabase(countryDatabase), fDirName(dirName) {
    // The thread starts as soon as the object is built.
    start(QThread::IdlePriority);
}

TCountryDatabaseThread::~TCountryDatabaseThread() {
    // Blocks until run() returns, so the thread never outlives fDirName or this object.
    wait();
}

void TCountryDatabaseThread::run() {
    try {
        fCountryDatabase->LoadDatabase(fDirName);
    } catch (...) {
        // Missing built-in data leaves an empty database: every lookup answers "unknown".
    }
    // Set even when loading threw. The release store makes the loaded tables visible to a thread
    // that reads the flag with acquire ordering.
    FFinished.store(true, std::memory_order_release);
}

/*
 * Builds a random browser-like user-agent string. A generator local to each calling thread is
 * reseeded from the high-resolution clock on every call. It then draws a major version from 1 to
 * 4, one entry each from the platform, system and language tables, and three digits from 0 to 8
 * for the revision part. Each table draw is uniform over its indexes, so an entry listed twice is
 * twice as likely as one listed once.
 */
#include "checker/RandomUserAgent.h"

#include <chrono>
#include <iterator>
#include <random>

namespace {

// Each platform text ends in a semicolon, so it reads as one slot of the parenthesised list, just
// as the system texts do.
const char* const kPlatforms[] = {"Windows; U;", "compatible; MSIE 5.0;", "compatible; MSIE 6.0;",
                                  "compatible; MSIE 7.0;", "compatible; MSIE 8.0;"};

const char* const kSystems[] = {"Windows 95;",     "Windows 98;",     "Windows ME;",
                                "Windows CE;",     "Windows 2000;",   "Windows XP;",
                                "Windows NT;",     "Windows NT 5.0;", "Windows NT 5.1;",
                                "Windows NT 5.2;", "Windows NT 6.0;"};

// Duplicates included: they weigh the draw.
const char* const kLanguages[] = {
    "af",    "sq",    "ar",    "ar-ar", "ar-dz",   "ar-bh",   "ar-eg", "ar-iq", "ar-jo", "ar-kw",
    "ar-lb", "ar-ly", "ar-ma", "ar-om", "ar-qa",   "ar-sa",   "ar-sy", "ar-tn", "ar-ae", "ar-ye",
    "eu",    "be",    "bg",    "ca",    "zh-hk",   "zh-cn",   "zh-sg", "zh-tw", "zh-mo", "hr",
    "cs",    "da",    "da-dk", "nl",    "nl-nl",   "nl-be",   "en",    "en-au", "en-bz", "en-ca",
    "en",    "en-ie", "en-jm", "en-nz", "en-za",   "en-tt",   "en-gb", "en-us", "et",    "fo",
    "fa",    "fi",    "fi-fi", "fr-be", "fr-ca",   "fr-lu",   "fr",    "fr-fr", "fr-ch", "mk",
    "gd-ie", "gd",    "de",    "de-de", "de-at",   "de-li",   "de-lu", "de-ch", "el",    "he",
    "hi",    "hu",    "hu-hu", "is",    "id",      "it",      "it-it", "it-ch", "ja",    "ja-jp",
    "ko",    "ko-kr", "ko",    "lv",    "lt",      "ms",      "mt",    "no",    "no-no", "nb",
    "nn",    "pl",    "pt-br", "pt-pt", "pt",      "rm",      "ro",    "ro-mo", "ru",    "ru-ru",
    "ru-mo", "sz",    "sr",    "sr",    "sk",      "sl",      "sb",    "es-ar", "es-bo", "es-cl",
    "es-co", "es-cr", "es-do", "es-ec", "es-sv",   "es-es",   "es-gt", "es-hn", "es-mx", "es-ni",
    "es-pa", "es-py", "es-pe", "es-pr", "es",      "es-uy",   "es-us", "es-ve", "sx",    "sv",
    "sv-se", "sv-fi", "th",    "ts",    "tn",      "tr",      "uk",    "ur",    "us",    "ve",
    "vi",    "xh",    "ji",    "zh",    "zh-Hans", "zh-Hant", "zh-tw", "zu"};

// Fails the build when an entry is added to or removed from the language table without this count
// being changed to match.
static_assert(std::size(kLanguages) == 148);

// Draws an index from 0 to the table's size minus one, both ends included. The size comes from the
// array type itself, so a table edit needs no second change here.
template <class Table> const char* Pick(std::mt19937& rng, const Table& table) {
    return table[std::uniform_int_distribution<size_t>(0, std::size(table) - 1)(rng)];
}

// Both bounds are inclusive: Between(rng, 0, 8) yields any of nine values and Between(rng, 1, 4)
// any of four.
int Between(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

} // namespace

QString RandomUserAgent() {
    // Per thread, so workers drawing at once do not share generator state.
    thread_local std::mt19937 rng;
    // The seed is the clock's tick count cut down to unsigned, taken anew on each call. Everything
    // drawn below follows from that seed alone, so two calls that read the same tick on one thread
    // return the same string.
    rng.seed(unsigned(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    const int major = Between(rng, 1, 4);
    const QString platform = QLatin1String(Pick(rng, kPlatforms));
    const QString system = QLatin1String(Pick(rng, kSystems));
    const QString language = QLatin1String(Pick(rng, kLanguages));
    const int d1 = Between(rng, 0, 8), d2 = Between(rng, 0, 8), d3 = Between(rng, 0, 8);
    return QStringLiteral("Mozilla/%1.0 (%2 %3 %4; rv:1.%5.%6.%7)")
        .arg(major)
        .arg(platform, system, language)
        .arg(d1)
        .arg(d2)
        .arg(d3);
}

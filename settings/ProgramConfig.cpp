/*
 * Maps the session's locale to a Windows primary language id and that id to the stored language
 * name, builds a TProgramConfig with its defaults and owned members, and lists its published
 * properties. The table returned by Published is what the inherited save and load code walks: each
 * entry pairs a stored name with a getter and setter, or with a getter only for owned members.
 * Owned members must therefore exist before any stream is read, which is why the constructor
 * creates all four of them.
 */
#include "settings/ProgramConfig.h"

// Any language not listed gives 0; for example QLocale::Italian returns 0, which LanguageName
// below turns into "english".
int WindowsPrimaryLanguageId(QLocale::Language language) {
    switch (language) {
    case QLocale::German:
        return 7;
    case QLocale::English:
        return 9;
    case QLocale::Spanish:
        return 10;
    case QLocale::French:
        return 12;
    case QLocale::Russian:
        return 25;
    case QLocale::Ukrainian:
        return 34;
    default:
        return 0;
    }
}

// Queries QLocale::system() on every call; nothing is cached, so a changed session locale shows up
// on the next call.
int SystemLanguageId() {
    return WindowsPrimaryLanguageId(QLocale::system().language());
}

namespace {

// Only the low 8 bits are compared: 0x107 & 0xFF is 7 and gives "deutsch". Any value not listed,
// including 9 and 0, falls to "english".
QString LanguageName(int systemLanguageId) {
    switch (systemLanguageId & 0xFF) {
    case 7:
        return QStringLiteral("deutsch");
    case 10:
        return QStringLiteral("español");
    case 12:
        return QStringLiteral("française");
    case 25:
        return QStringLiteral("русский");
    case 34:
        return QStringLiteral("український");
    default:
        return QStringLiteral("english");
    }
}

} // namespace

// Delegates to the id constructor, so both constructors share one set of defaults.
TProgramConfig::TProgramConfig() : TProgramConfig(SystemLanguageId()) {}

// These assignments override the member initializers in the header, for example FSortOption
// becomes stRating instead of stCountry. Fields not touched here, such as Country, Port, the
// Support texts and AutoDownloadProxy, keep their empty string, 0 or false.
TProgramConfig::TProgramConfig(int systemLanguageId) {
    FProxyList = std::make_unique<TProxyCollection>();
    FProxyListUser = std::make_unique<TProxyCollection>();
    // Both proxy collections are told to refuse duplicate entries before anything is added to
    // them.
    FProxyList->SetNoDuplicates(true);
    FProxyListUser->SetNoDuplicates(true);
    FVIP = true;
    FProxyType = QStringLiteral("anonymous or elite");
    FCustomURL = QStringLiteral("http://");
    FMiniUptime = 70;
    FMiniSpeed = 10;
    FTimeInteval = 15;
    FMaxPing = 15;
    FEnabled = true;
    FAutoDownloadInterval = 10;
    FAutoChangeInterval = 5;
    FKeepHistoryHours = 24;
    FSortOption = stRating;
    FBanedProxy = std::make_unique<QStringList>();
    FBrowser = QStringLiteral("all browsers");
    FGroupBoxVIPState = true;
    FGroupBoxFreeState = false;
    FGroupBoxSettingsState = false;
    FProxyFilter = std::make_unique<TProxyFilter>();
    // Set from the id alone; for example TProgramConfig(12) gets "française", and
    // TProgramConfig(0) gets "english".
    FLanguage = LanguageName(systemLanguageId);
}

// Resets the owned members in the reverse of their creation order, which is also the order member
// destruction would use.
TProgramConfig::~TProgramConfig() {
    FProxyFilter.reset();
    FBanedProxy.reset();
    FProxyListUser.reset();
    FProxyList.reset();
}

// The table and class are function-local statics, built once on the first call (C++ guarantees
// thread-safe initialisation) and returned by reference afterwards.
const TPublishedClass& TProgramConfig::Published() {
    using namespace published;
    using T = TProgramConfig;
    using K = TPropKind;
    // Entry order is the order entries are written to the stream, so inserting or moving an entry
    // changes the file layout. Each string is the entry's name as stored, spelling included. The
    // Collection and Object entries carry the item or object class to recurse into, while the
    // Strings entry carries none.
    static const TPublishedProp props[] = {
        Ord<T, &T::Enabled, &T::SetEnabled>("Enabled", K::Boolean),
        Owned<T, &T::ProxyList>("ProxyList", K::Collection, &TProxyCollection::Published()),
        Owned<T, &T::ProxyListUser>("ProxyListUser", K::Collection, &TProxyCollection::Published()),
        Text<T, &T::Language, &T::SetLanguage>("Language"),
        Text<T, &T::Browser, &T::SetBrowser>("Browser"),
        Text<T, &T::Country, &T::SetCountry>("Country"),
        Text<T, &T::Port, &T::SetPort>("Port"),
        Text<T, &T::ProxyType, &T::SetProxyType>("ProxyType"),
        Text<T, &T::SupportSSL, &T::SetSupportSSL>("SupportSSL"),
        Text<T, &T::SupportCONNECT, &T::SetSupportCONNECT>("SupportCONNECT"),
        Text<T, &T::SupportPostGet, &T::SetSupportPostGet>("SupportPostGet"),
        Ord<T, &T::MiniSpeed, &T::SetMiniSpeed>("MiniSpeed", K::Integer),
        Ord<T, &T::MaxPing, &T::SetMaxPing>("MaxPing", K::Integer),
        Ord<T, &T::MiniUptime, &T::SetMiniUptime>("MiniUptime", K::Integer),
        Ord<T, &T::TimeInteval, &T::SetTimeInteval>("TimeInteval", K::Integer),
        Ord<T, &T::VIP, &T::SetVIP>("VIP", K::Boolean),
        Text<T, &T::CustomURL, &T::SetCustomURL>("CustomURL"),
        Ord<T, &T::AutoDownloadProxy, &T::SetAutoDownloadProxy>("AutoDownloadProxy", K::Boolean),
        Ord<T, &T::AutoDownloadInterval, &T::SetAutoDownloadInterval>("AutoDownloadInterval",
                                                                      K::Integer),
        Ord<T, &T::AutoChangeProxy, &T::SetAutoChangeProxy>("AutoChangeProxy", K::Boolean),
        Ord<T, &T::AutoChangeInterval, &T::SetAutoChangeInterval>("AutoChangeInterval", K::Integer),
        Ord<T, &T::RemoveProxyOnSwitch, &T::SetRemoveProxyOnSwitch>("RemoveProxyOnSwitch",
                                                                    K::Boolean),
        Ord<T, &T::SortOption, &T::SetSortOption>("SortOption", K::Enumeration, TSortTypeNames),
        Ord<T, &T::KeepHistory, &T::SetKeepHistory>("KeepHistory", K::Boolean),
        Ord<T, &T::KeepHistoryHours, &T::SetKeepHistoryHours>("KeepHistoryHours", K::Integer),
        Ord<T, &T::UseLocalProxy, &T::SetUseLocalProxy>("UseLocalProxy", K::Boolean),
        Text<T, &T::LocalProxyIp, &T::SetLocalProxyIp>("LocalProxyIp"),
        Text<T, &T::LocalProxyUserPAss, &T::SetLocalProxyUserPAss>("LocalProxyUserPAss"),
        Owned<T, &T::BanedProxy>("BanedProxy", K::Strings, nullptr),
        Owned<T, &T::ProxyFilter>("ProxyFilter", K::Object, &TProxyFilter::Published()),
        Ord<T, &T::MiniUptimeHr, &T::SetMiniUptimeHr>("MiniUptimeHr", K::Integer),
        Ord<T, &T::Sort, &T::SetSort>("Sort", K::Boolean),
        Text<T, &T::ActiveProxyServer, &T::SetActiveProxyServer>("ActiveProxyServer"),
        Ord<T, &T::GroupBoxVIPState, &T::SetGroupBoxVIPState>("GroupBoxVIPState", K::Boolean),
        Ord<T, &T::GroupBoxFreeState, &T::SetGroupBoxFreeState>("GroupBoxFreeState", K::Boolean),
        Ord<T, &T::GroupBoxSettingsState, &T::SetGroupBoxSettingsState>("GroupBoxSettingsState",
                                                                        K::Boolean),
    };
    // ClassName is what names the component in read errors while no component name has been
    // stored.
    static const TPublishedClass cls{.ClassName = "TProgramConfig", .Props = props};
    return cls;
}

/*
 * Declares the locale-to-language-id helpers and TProgramConfig, a TSaveLoadComponent that keeps
 * the program's settings as plain fields plus four heap-held members: two proxy collections, the
 * banned-proxy string list and the filter. Each getter and setter pair is bound to one entry of
 * the published table in ProgramConfig.cpp. PublishedClass and PublishedObject hand that table and
 * this object to the stream code. The four heap members are created by the constructor and
 * released only by the destructor, so the pointers their getters return stay valid for the
 * object's lifetime.
 */
#pragma once

#include "model/ProxyFilter.h"
#include "model/ProxyList.h"
#include "settings/ExtendedClasses.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <memory>

// The session's language as a Windows primary language id (German 7, Spanish 10, French 12,
// Russian 25, Ukrainian 34, English 9); languages the program has no texts for give 0.
int WindowsPrimaryLanguageId(QLocale::Language language);
// Returns WindowsPrimaryLanguageId of the system locale's language, so it is 0 for any language
// without texts.
int SystemLanguageId();

// Every setting of the program and the proxy lists it keeps between runs. The published
// table below is the settings file's content, in its order.
class TProgramConfig : public TSaveLoadComponent {
public:
    // The default language follows the session's locale.
    TProgramConfig();
    // The default language follows the given Windows language id (only its low 8 bits count).
    explicit TProgramConfig(int systemLanguageId);
    // Declared out of line and defined in ProgramConfig.cpp next to the other constructors.
    ~TProgramConfig() override;

    bool Enabled() const { return FEnabled; }
    // The const getter hands out a non-const pointer, so a caller holding a const TProgramConfig
    // can still change the list. The pointer is never null between construction and destruction.
    TProxyCollection* ProxyList() const { return FProxyList.get(); }
    TProxyCollection* ProxyListUser() const { return FProxyListUser.get(); }
    const QString& Language() const { return FLanguage; }
    const QString& Browser() const { return FBrowser; }
    const QString& Country() const { return FCountry; }
    const QString& Port() const { return FPort; }
    const QString& ProxyType() const { return FProxyType; }
    const QString& SupportSSL() const { return FSupportSSL; }
    const QString& SupportCONNECT() const { return FSupportCONNECT; }
    const QString& SupportPostGet() const { return FSupportPostGet; }
    int MiniSpeed() const { return FMiniSpeed; }
    int MaxPing() const { return FMaxPing; }
    int MiniUptime() const { return FMiniUptime; }
    int TimeInteval() const { return FTimeInteval; }
    bool VIP() const { return FVIP; }
    const QString& CustomURL() const { return FCustomURL; }
    bool AutoDownloadProxy() const { return FAutoDownloadProxy; }
    int AutoDownloadInterval() const { return FAutoDownloadInterval; }
    bool AutoChangeProxy() const { return FAutoChangeProxy; }
    int AutoChangeInterval() const { return FAutoChangeInterval; }
    bool RemoveProxyOnSwitch() const { return FRemoveProxyOnSwitch; }
    // A value-constructed TProgramConfig always reports stRating here until it is set or loaded,
    // because both constructors end in the one that assigns it.
    TSortType SortOption() const { return FSortOption; }
    bool KeepHistory() const { return FKeepHistory; }
    int KeepHistoryHours() const { return FKeepHistoryHours; }
    bool UseLocalProxy() const { return FUseLocalProxy; }
    const QString& LocalProxyIp() const { return FLocalProxyIp; }
    const QString& LocalProxyUserPAss() const { return FLocalProxyUserPAss; }
    // This is the object the Strings entry reads into and writes from. It is never swapped for
    // another list.
    QStringList* BanedProxy() const { return FBanedProxy.get(); }
    TProxyFilter* ProxyFilter() const { return FProxyFilter.get(); }
    int MiniUptimeHr() const { return FMiniUptimeHr; }
    bool Sort() const { return FSort; }
    const QString& ActiveProxyServer() const { return FActiveProxyServer; }
    bool GroupBoxVIPState() const { return FGroupBoxVIPState; }
    bool GroupBoxFreeState() const { return FGroupBoxFreeState; }
    bool GroupBoxSettingsState() const { return FGroupBoxSettingsState; }

    // Every plain setter only stores its value. None of them checks a range, so a negative
    // interval or ping is kept as given.
    void SetEnabled(bool value) { FEnabled = value; }
    // The owned lists, string list and filter are never replaced: these copy the content in.
    void SetProxyList(const TProxyCollection& value) { FProxyList->Assign(value); }
    void SetProxyListUser(const TProxyCollection& value) { FProxyListUser->Assign(value); }
    // Copies the whole list, replacing all current lines. Earlier pointers from BanedProxy() still
    // point at the same list object.
    void SetBanedProxy(const QStringList& value) { *FBanedProxy = value; }
    void SetProxyFilter(const TProxyFilter& value) { FProxyFilter->Assign(value); }
    void SetLanguage(const QString& value) { FLanguage = value; }
    void SetBrowser(const QString& value) { FBrowser = value; }
    void SetCountry(const QString& value) { FCountry = value; }
    void SetPort(const QString& value) { FPort = value; }
    void SetProxyType(const QString& value) { FProxyType = value; }
    void SetSupportSSL(const QString& value) { FSupportSSL = value; }
    void SetSupportCONNECT(const QString& value) { FSupportCONNECT = value; }
    void SetSupportPostGet(const QString& value) { FSupportPostGet = value; }
    void SetMiniSpeed(int value) { FMiniSpeed = value; }
    void SetMaxPing(int value) { FMaxPing = value; }
    void SetMiniUptime(int value) { FMiniUptime = value; }
    void SetTimeInteval(int value) { FTimeInteval = value; }
    void SetVIP(bool value) { FVIP = value; }
    void SetCustomURL(const QString& value) { FCustomURL = value; }
    void SetAutoDownloadProxy(bool value) { FAutoDownloadProxy = value; }
    void SetAutoDownloadInterval(int value) { FAutoDownloadInterval = value; }
    void SetAutoChangeProxy(bool value) { FAutoChangeProxy = value; }
    void SetAutoChangeInterval(int value) { FAutoChangeInterval = value; }
    void SetRemoveProxyOnSwitch(bool value) { FRemoveProxyOnSwitch = value; }
    void SetSortOption(TSortType value) { FSortOption = value; }
    void SetKeepHistory(bool value) { FKeepHistory = value; }
    void SetKeepHistoryHours(int value) { FKeepHistoryHours = value; }
    void SetUseLocalProxy(bool value) { FUseLocalProxy = value; }
    void SetLocalProxyIp(const QString& value) { FLocalProxyIp = value; }
    void SetLocalProxyUserPAss(const QString& value) { FLocalProxyUserPAss = value; }
    void SetMiniUptimeHr(int value) { FMiniUptimeHr = value; }
    void SetSort(bool value) { FSort = value; }
    void SetActiveProxyServer(const QString& value) { FActiveProxyServer = value; }
    void SetGroupBoxVIPState(bool value) { FGroupBoxVIPState = value; }
    void SetGroupBoxFreeState(bool value) { FGroupBoxFreeState = value; }
    void SetGroupBoxSettingsState(bool value) { FGroupBoxSettingsState = value; }

    // A static member function, so the table can be passed as an item or object class without an
    // instance.
    static const TPublishedClass& Published();
    // Every instance returns the same static table.
    const TPublishedClass& PublishedClass() const override { return Published(); }

protected:
    // The pointer is converted from TProgramConfig*, the T that the table's accessors are
    // instantiated for.
    const void* PublishedObject() const override { return this; }

private:
    // These initializers are only the baseline. The constructor assigns the values a fresh
    // configuration actually starts with.
    bool FEnabled = false;
    std::unique_ptr<TProxyCollection> FProxyList;
    std::unique_ptr<TProxyCollection> FProxyListUser;
    QString FLanguage;
    QString FBrowser;
    QString FCountry;
    QString FPort;
    QString FProxyType;
    QString FSupportSSL;
    QString FSupportCONNECT;
    QString FSupportPostGet;
    int FMiniSpeed = 0;
    int FMaxPing = 0;
    int FMiniUptime = 0;
    int FTimeInteval = 0;
    bool FVIP = false;
    QString FCustomURL;
    bool FAutoDownloadProxy = false;
    int FAutoDownloadInterval = 0;
    bool FAutoChangeProxy = false;
    int FAutoChangeInterval = 0;
    bool FRemoveProxyOnSwitch = false;
    // Never observable after construction, since the constructor always replaces it with stRating.
    TSortType FSortOption = stCountry;
    bool FKeepHistory = false;
    int FKeepHistoryHours = 0;
    bool FUseLocalProxy = false;
    QString FLocalProxyIp;
    QString FLocalProxyUserPAss;
    // Held through unique_ptr like the collections and filter, so the table's Owned entries can
    // reach it through a pointer getter.
    std::unique_ptr<QStringList> FBanedProxy;
    std::unique_ptr<TProxyFilter> FProxyFilter;
    int FMiniUptimeHr = 0;
    bool FSort = false;
    QString FActiveProxyServer;
    bool FGroupBoxVIPState = false;
    bool FGroupBoxFreeState = false;
    bool FGroupBoxSettingsState = false;
};

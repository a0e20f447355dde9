/*
 * Holds the proxy criteria that TProxyFilter::FilterOK checks record by record. Each criterion has
 * a getter and a setter that only read or store its field.
 */
#pragma once

#include "model/MyCollection.h"
#include "model/ProxyList.h"
#include "model/Published.h"

#include <QString>

// The proxy criteria: a record passes only when every criterion accepts it.
class TProxyFilter : public TKSCollectionFilter {
public:
    TProxyFilter();

    bool FilterOK(const TMyCollectionItem* item) const override;
    void Assign(const TKSCollectionFilter& source) override;

    TTriState HttpPost() const { return FHttpPost; }
    long double MiniSpeed() const { return FMiniSpeed; }
    long double MaxPing() const { return FMaxPing; }
    const QString& ProxyType() const { return FProxyType; }
    const QString& Port() const { return FPort; }
    const QString& Country() const { return FCountry; }
    TTriState HttpsPost() const { return FHttpsPost; }
    TTriState BotNetProxy() const { return FBotNetProxy; }

    void SetHttpPost(TTriState value) { FHttpPost = value; }
    void SetMiniSpeed(long double value) { FMiniSpeed = value; }
    void SetMaxPing(long double value) { FMaxPing = value; }
    void SetProxyType(const QString& value) { FProxyType = value; }
    void SetPort(const QString& value) { FPort = value; }
    void SetCountry(const QString& value) { FCountry = value; }
    void SetHttpsPost(TTriState value) { FHttpsPost = value; }
    void SetBotNetProxy(TTriState value) { FBotNetProxy = value; }

    static const TPublishedClass& Published();

private:
    // tsUnknown sets no requirement on the matching record flag; the same holds for the other two
    // three-state criteria.
    TTriState FHttpPost = tsUnknown;
    // Zero switches the speed check off; otherwise the record's speed divided by 1024 must exceed
    // it.
    long double FMiniSpeed = 0;
    // Zero switches the ping check off; otherwise a measured ping must be below it.
    long double FMaxPing = 0;
    // The three texts start empty here and the constructor sets them to "any". Type and country
    // are matched ignoring case, and the port as exact text.
    QString FProxyType;
    QString FPort;
    QString FCountry;
    TTriState FHttpsPost = tsUnknown;
    TTriState FBotNetProxy = tsUnknown;
};

/*
 * Decides whether a proxy record passes a set of criteria and exposes those criteria as named
 * properties. FilterOK tries the criteria in turn and rejects a record at the first that fails.
 * The text "any", tsUnknown and zero each switch a criterion off, and the constructor puts every
 * criterion in that off state. Assign copies the criteria only from another TProxyFilter.
 */
#include "model/ProxyFilter.h"

namespace {

const QString kAny = QStringLiteral("any");

bool IsAny(const QString& criterion) {
    // Matches "any" in any letter case, e.g. "ANY".
    return criterion.compare(kAny, Qt::CaseInsensitive) == 0;
}

// An empty criterion accepts everything; an empty value is never found.
bool Contains(const QString& criterion, const QString& value) {
    if (criterion.isEmpty()) return true;
    // The record's value must occur inside the criterion text, ignoring case: criterion "US,DE"
    // accepts code "de" and rejects "FR".
    return !value.isEmpty() && criterion.toLower().contains(value.toLower());
}

// tsUnknown on either side sets no requirement.
bool TriStateOK(TTriState wanted, TTriState actual) {
    return wanted == tsUnknown || actual == tsUnknown || wanted == actual;
}

} // namespace

TProxyFilter::TProxyFilter() {
    SetCountry(kAny);
    SetPort(kAny);
    SetProxyType(kAny);
    SetBotNetProxy(tsUnknown);
    SetHttpsPost(tsUnknown);
    SetHttpPost(tsUnknown);
    SetMaxPing(0);
    SetMiniSpeed(0);
}

void TProxyFilter::Assign(const TKSCollectionFilter& source) {
    TKSCollectionFilter::Assign(source);
    // A source of another filter class gives only what the base Assign copies.
    const auto* s = dynamic_cast<const TProxyFilter*>(&source);
    if (!s) return;
    SetCountry(s->Country());
    SetPort(s->Port());
    SetProxyType(s->ProxyType());
    SetBotNetProxy(s->BotNetProxy());
    SetHttpsPost(s->HttpsPost());
    SetHttpPost(s->HttpPost());
    SetMaxPing(s->MaxPing());
    SetMiniSpeed(s->MiniSpeed());
}

bool TProxyFilter::FilterOK(const TMyCollectionItem* item) const {
    // A record that is not a TProxtData never passes.
    const auto* r = dynamic_cast<const TProxtData*>(item);
    if (!r) return false;
    if (!IsAny(FCountry) && !Contains(FCountry, r->CountryCode())) return false;
    // Compared as text with the port's decimal form, so "8080" matches port 8080 but "08080" does
    // not.
    if (!IsAny(FPort) && QString::number(r->Port()) != FPort) return false;
    if (!TriStateOK(FBotNetProxy, r->Botnet()) || !TriStateOK(FHttpsPost, r->HttpsPost()) ||
        !TriStateOK(FHttpPost, r->HttpPost()))
        return false;
    // A ping below zero marks an unmeasured record and passes; otherwise the ping must stay
    // strictly below MaxPing, so a limit of 200 rejects a ping of 200.
    if (FMaxPing != 0 && r->Ping() >= 0 && !(r->Ping() < FMaxPing)) return false;
    // Speed over 1024 must exceed MiniSpeed strictly: with MiniSpeed 2, a speed of 2048 fails and
    // 3072 passes; a negative speed passes.
    if (FMiniSpeed != 0 && r->Speed() >= 0 && !(r->Speed() / 1024 > FMiniSpeed)) return false;
    if (!IsAny(FProxyType)) {
        const QString type = r->TypeAsStringEng();
        // A record with none of the three type flags true gives "-" and passes any type criterion.
        if (type != QLatin1String("-") && !Contains(FProxyType, type)) return false;
    }
    return true;
}

const TPublishedClass& TProxyFilter::Published() {
    using namespace published;
    using T = TProxyFilter;
    static const TPublishedProp props[] = {
        Ord<T, &T::Active, &T::SetActive>("Active", TPropKind::Boolean),
        Text<T, &T::Country, &T::SetCountry>("Country"),
        Text<T, &T::Port, &T::SetPort>("Port"),
        Text<T, &T::ProxyType, &T::SetProxyType>("ProxyType"),
        Ord<T, &T::BotNetProxy, &T::SetBotNetProxy>("BotNetProxy", TPropKind::Enumeration,
                                                    TTriStateNames),
        Ord<T, &T::HttpsPost, &T::SetHttpsPost>("HttpsPost", TPropKind::Enumeration,
                                                TTriStateNames),
        Ord<T, &T::HttpPost, &T::SetHttpPost>("HttpPost", TPropKind::Enumeration, TTriStateNames),
        Float<T, &T::MaxPing, &T::SetMaxPing>("MaxPing"),
        Float<T, &T::MiniSpeed, &T::SetMiniSpeed>("MiniSpeed"),
    };
    static const TPublishedClass cls{.ClassName = "TProxyFilter", .Props = props};
    return cls;
}

#include "model/ProxyList.h"

#include "model/ProxyTypeTexts.h"
#include "platform/Format.h"

#include <cmath>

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

void TProxtData::SetIP(const QString& value) {
    FIP = value;
}

void TProxtData::SetPort(int value) {
    FPort = value;
}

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
    if (!s) {
        TMyCollectionItem::Assign(source);
        return;
    }
    SetCountry(s->Country());
    SetCountryCode(s->CountryCode());
    SetRank(s->Rank());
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
    SetTested(s->Tested());
}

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
    const long double speedPoints = FSpeed > 0 ? Points(FSpeed - MinSpeed, SpeedPerPoint) : 0;
    long double pingPoints = 0;
    if (FPing > 0 && PingPerPoint != 0) {
        const long double q = (FPing - MinPing) / PingPerPoint;
        if (std::isfinite(q)) pingPoints = MaxPingPoints - q;
    }
    const long double postBonus = FHttpPost == tsTrue ? 10 : 0;
    const long double httpsBonus = FHttpsPost == tsTrue ? 10 : 0;
    const long double sum = speedPoints + pingPoints + postBonus + httpsBonus;
    const long double truncated = std::truncl(sum);
    const long long t =
        std::isfinite(truncated) && std::fabs(truncated) < 9.2e18L ? (long long)truncated : 0;
    const long long r = (t / 5) * 5;
    FRank = double((long double)r / 20);
}

QString TProxtData::AsString() const {
    if (FIP.isEmpty()) return QString();
    return FIP + u':' + QString::number(FPort);
}

template <class Words> QString TProxtData::TypeText(const Words& words) const {
    QString text;
    if (FTranparent == tsTrue) text = words[0];
    if (FAnonymous == tsTrue) text = words[1];
    if (FElite == tsTrue) text = words[2];
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString TProxtData::TypeAsString() const {
    const TProxyTypeTexts& t = ProxyTypeTexts();
    const QString words[] = {t.sTransparent, t.sAnonymous, t.sElite};
    return TypeText(words);
}

QString TProxtData::TypeAsStringEng() const {
    static const QString words[] = {QStringLiteral("transparent"), QStringLiteral("anonymous"),
                                    QStringLiteral("elite")};
    return TypeText(words);
}

QString TProxtData::SpeedAsString() const {
    if (!(FSpeed > -1)) return QStringLiteral("-");
    // Kilobytes per second rounded to four decimals first, then shown with two.
    const long double kb = std::roundl(FSpeed / 1024 * 10000) / 10000;
    return fmt::Grouped2(kb);
}

QString TProxtData::PingAsString() const {
    if (!(FPing > -1)) return QStringLiteral("-");
    return fmt::General(FPing, 15);
}

const TPublishedClass& TProxtData::Published() {
    using namespace published;
    using T = TProxtData;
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
TProxyCollection::~TProxyCollection() {
    Clear();
}

std::unique_ptr<TMyCollectionItem> TProxyCollection::NewItem() const {
    return std::make_unique<TProxtData>();
}

TProxtData* TProxyCollection::Add(const QString& Country, const QString& Code, double Rank,
                                  const QString& IP, int Port) {
    TProxtData* item = Add();
    item->SetCountry(Country);
    item->SetCountryCode(Code);
    item->SetRank(Rank);
    item->SetIP(IP);
    item->SetPort(Port);
    return item;
}

void TProxyCollection::Sort(TSortType sortType) {
    FSortType = sortType;
    TMyCollection::Sort();
}

int TProxyCollection::Compare(const TMyCollectionItem* item1,
                              const TMyCollectionItem* item2) const {
    const auto* a = static_cast<const TProxtData*>(item1);
    const auto* b = static_cast<const TProxtData*>(item2);
    switch (FSortType) {
    case stCountry: {
        const int c = QString::compare(a->Country(), b->Country(), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case stPort:
        return a->Port() < b->Port() ? -1 : (a->Port() > b->Port() ? 1 : 0);
    case stRating:
        return a->Rank() > b->Rank() ? -1 : (a->Rank() < b->Rank() ? 1 : 0);
    }
    return 0;
}

bool TProxyCollection::ContainsProxy(const QString& ip, int port) const {
    if (!FNoDuplicates) return false;
    for (int i = 0; i < Count(); ++i) {
        const TProxtData* item = Items(i);
        if (item->Port() == port && item->IP() == ip) return true;
    }
    return false;
}

const TPublishedClass& TProxyCollection::Published() {
    using namespace published;
    using T = TProxyCollection;
    static const TPublishedProp props[] = {
        Ord<T, &T::NoDuplicates, &T::SetNoDuplicates>("NoDuplicates", TPropKind::Boolean),
    };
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

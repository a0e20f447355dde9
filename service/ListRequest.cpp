/*
 * Turns the form fields of a list request into a normalised filter and tests proxy records against
 * it. Each Read helper treats an empty field as no requirement and refuses any value outside its
 * small vocabulary, so FromFields returns either a complete filter or nothing. Matches passes a
 * proxy only when every criterion holds. Key serialises the normalised fields, so differently
 * spelled but equivalent requests, such as "any" and an empty type, share one cache entry.
 */
#include "service/ListRequest.h"

#include <algorithm>

namespace {

// "2" yes, "1" no, "any" or nothing: no requirement.
bool ReadYesNo(const QByteArray& value, int& out) {
    if (value.isEmpty() || value == "any")
        out = 0;
    else if (value == "2")
        out = 2;
    else if (value == "1")
        out = 1;
    else
        return false;
    return true;
}

// Maps the numeric type choice to the letters the proxy records carry. For example, "23" becomes
// "ae", so a proxy with either an anonymous or an elite letter passes Matches.
bool ReadTypes(const QByteArray& value, QByteArray& out) {
    if (value.isEmpty() || value == "any")
        out.clear();
    else if (value == "23")
        out = "ae";
    else if (value == "3")
        out = "e";
    else if (value == "2")
        out = "a";
    else if (value == "1")
        out = "t";
    else
        return false;
    return true;
}

// A missing field takes the given default, which for ping is -1, meaning no limit. A present value
// must parse and lie in [0, 1e9), so an explicit negative ping is refused.
bool ReadNumber(const QByteArray& value, double& out, double missing) {
    if (value.isEmpty()) {
        out = missing;
        return true;
    }
    bool ok = false;
    out = value.toDouble(&ok);
    return ok && out >= 0 && out < 1e9;
}

bool ReadPort(const QByteArray& value, int& out) {
    if (value.isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = value.toInt(&ok);
    return ok && out > 0 && out <= 65535;
}

// Wanted 2 passes only when has is true, 1 only when it is false, and 0 always passes.
bool MeetsYesNo(int wanted, bool has) {
    return wanted == 0 || (wanted == 2) == has;
}

} // namespace

std::optional<TListRequest> TListRequest::FromFields(const TFieldReader& field) {
    TListRequest r;
    r.FCountry = field("cc").trimmed().toLower();
    if (r.FCountry.size() > 8) return std::nullopt;
    const bool ok = ReadPort(field("port").trimmed(), r.FPort) &&
                    ReadYesNo(field("ssl").trimmed(), r.FSsl) &&
                    ReadYesNo(field("post").trimmed(), r.FPost) &&
                    ReadTypes(field("type").trimmed(), r.FTypes) &&
                    ReadNumber(field("speed").trimmed(), r.FMinSpeed, 0) &&
                    ReadNumber(field("ping").trimmed(), r.FMaxPing, -1) &&
                    ReadNumber(field("uptime").trimmed(), r.FMinUptime, 0);
    if (!ok) return std::nullopt;
    return r;
}

bool TListRequest::Matches(const TServiceProxy& p) const {
    if (!FCountry.isEmpty() && p.CountryCode.toLower() != FCountry) return false;
    if (FPort != 0 && p.Port != FPort) return false;
    if (!MeetsYesNo(FSsl, p.Ssl) || !MeetsYesNo(FPost, p.Post)) return false;
    if (!FTypes.isEmpty() &&
        std::none_of(FTypes.begin(), FTypes.end(), [&](char t) { return p.Types.contains(t); }))
        return false;
    if (p.Speed < FMinSpeed || p.Uptime < FMinUptime) return false;
    return FMaxPing < 0 || p.Ping <= FMaxPing;
}

QByteArray TListRequest::Key() const {
    return FCountry + '|' + QByteArray::number(FPort) + '|' + QByteArray::number(FSsl) + '|' +
           QByteArray::number(FPost) + '|' + FTypes + '|' + QByteArray::number(FMinSpeed) + '|' +
           QByteArray::number(FMaxPing) + '|' + QByteArray::number(FMinUptime);
}

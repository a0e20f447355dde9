#pragma once

#include "service/ServiceProxy.h"

#include <QByteArray>
#include <functional>
#include <optional>

// The filter of one proxy-list request, read from its form fields. Fields the service cannot
// honour (lang, uptimeinhours, interval) are accepted and ignored; a missing field means no
// requirement.
class TListRequest {
public:
    using TFieldReader = std::function<QByteArray(const QByteArray& name)>;
    // Nothing when a field holds a value the service does not know.
    static std::optional<TListRequest> FromFields(const TFieldReader& field);

    bool Matches(const TServiceProxy& proxy) const;
    // Equal for requests that select the same proxies; the reply cache's key.
    QByteArray Key() const;

private:
    QByteArray FCountry;   // lower-case code, empty for any
    int FPort = 0;         // 0 for any
    int FSsl = 0;          // 0 any, 1 must not, 2 must
    int FPost = 0;         // same
    QByteArray FTypes;     // letters of which one must be present; empty for any
    double FMinSpeed = 0;  // kilobytes per second
    double FMaxPing = -1;  // seconds, -1 for any
    double FMinUptime = 0; // percent
};

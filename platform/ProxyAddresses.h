#pragma once

#include <QString>

// A proxy server text split for the places that keep http and https apart. The text is
// "host:port" for both, or a list like "http=host:port;https=host:port".
struct TProxyAddresses {
    QString httpHost;
    int httpPort = 0;
    QString httpsHost;
    int httpsPort = 0;

    static TProxyAddresses Parse(const QString& server);
    // The inverse of Parse: one "host:port" when both agree.
    QString ToText() const;
};

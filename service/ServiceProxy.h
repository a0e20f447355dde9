#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One proxy the service can list, as a line of the proxy file reads:
//   address:port|country code|country name|rating|types|ssl|post|speed|ping|uptime
// rating 0 to 10; types some of the letters t (transparent), a (anonymous), e (elite);
// ssl and post "y" or "n"; speed in kilobytes per second; ping in seconds; uptime in percent.
// Blank lines and lines starting with "#" are skipped.
struct TServiceProxy {
    QByteArray Address;
    int Port = 0;
    QByteArray CountryCode;
    QByteArray CountryName;
    double Rating = 0;
    QByteArray Types;
    bool Ssl = false;
    bool Post = false;
    double Speed = 0;
    double Ping = 0;
    double Uptime = 0;
};

// False (and out untouched) for a line that is no record.
bool ParseServiceProxy(const QByteArray& line, TServiceProxy& out);

// The records of a proxy file; malformed lines are skipped. Empty when the file is missing.
QList<TServiceProxy> ReadServiceProxies(const QString& fileName);

// The record as the program's list parser reads it: ip:port|code|"country"|rating.
QByteArray ServiceListLine(const TServiceProxy& proxy);

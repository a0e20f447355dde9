#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class TKSProxyTest;

// A page and the keyword its body contains.
struct TCheckSite {
    QString Url;
    QString Keyword;
};

// The sites the checker tests proxies against: the type scripts, the alive-test pages, the
// speed downloads and the HTTPS pages, each list in the order the engine is given it.
struct TCheckSites {
    QStringList Type;
    QList<TCheckSite> Http;
    QStringList Speed;
    QList<TCheckSite> Https;
};

// The built-in table: the second host's type script, then the service's; seven alive-test
// pages with the 3rd to 7th listed twice, so they are drawn twice as often; the first two
// pages as speed downloads; five HTTPS pages.
TCheckSites DefaultCheckSites();

// A site file: one "kind url keyword" line each, kind "type", "http", "speed" or "https"; the
// keyword is the rest of the line. Blank lines, lines starting with "#" and lines of an
// unknown kind or without an address are skipped. A file that cannot be read gives no sites.
TCheckSites ReadCheckSites(const QString& fileName);

// The file named by TOLLVANE_CHECK_SITES when that is set, else the built-in table. A named
// file replaces the whole table, so tests and self-hosters never reach the built-in sites.
TCheckSites CheckSites();

void AddCheckSites(TKSProxyTest& engine, const TCheckSites& sites);

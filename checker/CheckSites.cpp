/*
 * Builds the four lists of test sites the proxy checker uses, either from a built-in table or from
 * a text file named by an environment variable, and hands them to a TKSProxyTest engine.
 * CheckSites picks the source, AddLine parses one file line into the matching list, and
 * AddCheckSites feeds each list to the engine in order.
 */
#include "checker/CheckSites.h"

#include "app/ServiceAddress.h"

#include "checker/ProxyTest.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace {

// Plain-HTTP pages that have kept their address and wording for years.
const TCheckSite kAlivePages[] = {
    {QStringLiteral("http://example.com/"), QStringLiteral("Example Domain")},
    {QStringLiteral("http://example.net/"), QStringLiteral("Example Domain")},
    {QStringLiteral("http://example.org/"), QStringLiteral("Example Domain")},
    {QStringLiteral("http://neverssl.com/"), QStringLiteral("NeverSSL")},
    {QStringLiteral("http://info.cern.ch/"), QStringLiteral("World Wide Web")},
    {QStringLiteral("http://httpforever.com/"), QStringLiteral("HTTP Forever")},
    {QStringLiteral("http://detectportal.firefox.com/success.txt"), QStringLiteral("success")},
};

// HTTPS pages paired with a word their body is expected to contain.
const TCheckSite kHttpsPages[] = {
    {QStringLiteral("https://www.paypal.com/"), QStringLiteral("PayPal")},
    {QStringLiteral("https://stripe.com/"), QStringLiteral("Stripe")},
    {QStringLiteral("https://wise.com/"), QStringLiteral("Wise")},
    {QStringLiteral("https://telegram.org/"), QStringLiteral("Telegram")},
    {QStringLiteral("https://signal.org/"), QStringLiteral("Signal")},
};

void AddLine(TCheckSites& sites, const QString& line) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString text = line.trimmed();
    if (text.isEmpty() || text.startsWith(u'#')) return;
    const QStringList parts = text.split(blanks);
    if (parts.size() < 2) return;
    const QString kind = parts[0].toLower();
    const QString& url = parts[1];
    const QString keyword = parts.mid(2).join(u' ');
    if (kind == QLatin1String("type"))
        sites.Type << url;
    else if (kind == QLatin1String("http"))
        sites.Http << TCheckSite{url, keyword};
    else if (kind == QLatin1String("speed"))
        sites.Speed << url;
    else if (kind == QLatin1String("https"))
        sites.Https << TCheckSite{url, keyword};
}

} // namespace

TCheckSites DefaultCheckSites() {
    TCheckSites sites;
    // Without a service there is no type script, and the type test is left out.
    for (const QString& url : {TypeScriptUrl2(), TypeScriptUrl()})
        if (!url.isEmpty()) sites.Type << url;
    for (const TCheckSite& page : kAlivePages)
        sites.Http << page;
    // Indices 2 to 6 are the 3rd to 7th pages, giving 12 alive-test entries in all.
    for (int i = 2; i < 7; ++i)
        sites.Http << kAlivePages[i];
    sites.Speed << kAlivePages[0].Url << kAlivePages[1].Url;
    for (const TCheckSite& page : kHttpsPages)
        sites.Https << page;
    return sites;
}

TCheckSites ReadCheckSites(const QString& fileName) {
    TCheckSites sites;
    QFile file(fileName);
    // Text mode turns CR LF line ends into plain line ends before AddLine sees them.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("checker: cannot read the site file %s", qPrintable(fileName));
        return sites;
    }
    QTextStream in(&file);
    while (!in.atEnd())
        AddLine(sites, in.readLine());
    return sites;
}

TCheckSites CheckSites() {
    const QByteArray file = qgetenv("TOLLVANE_CHECK_SITES");
    // An empty variable is treated like an unset one and gives the built-in table.
    return file.isEmpty() ? DefaultCheckSites() : ReadCheckSites(QString::fromLocal8Bit(file));
}

void AddCheckSites(TKSProxyTest& engine, const TCheckSites& sites) {
    // Duplicates reach the engine as separate entries, one for each listing.
    for (const QString& url : sites.Type)
        engine.AddTypeSiteUrl(url);
    for (const TCheckSite& site : sites.Http)
        engine.AddHttpSiteUrl(site.Url, site.Keyword);
    for (const QString& url : sites.Speed)
        engine.AddSpeedSiteUrl(url);
    for (const TCheckSite& site : sites.Https)
        engine.AddHttpsSiteUrl(site.Url, site.Keyword);
}

/*
 * Derives each service address from one base, read fresh from the environment or the build default
 * on every call, and gives empty page links when no base is set.
 */
#include "app/ServiceAddress.h"

#include <QByteArray>

namespace {

// emptyIsValue: a variable set to nothing counts, so a build's default can be switched off.
QString FromEnvironment(const char* name, const QString& fallback, bool emptyIsValue) {
    const QByteArray value = qgetenv(name).trimmed();
    // With emptyIsValue, TOLLVANE_SERVICE_URL set to blanks gives an empty base and turns the
    // service off; TOLLVANE_TYPE_URL2 set empty falls back to the default instead.
    if (value.isEmpty() && !(emptyIsValue && qEnvironmentVariableIsSet(name))) return fallback;
    return QString::fromUtf8(value);
}

QString PageUrl(const QString& path) {
    return ServiceConfigured() ? ServiceUrl(path) : QString();
}

} // namespace

QString ServiceBaseUrl() {
    QString base = FromEnvironment("TOLLVANE_SERVICE_URL",
                                   QStringLiteral(TOLLVANE_SERVICE_URL_DEFAULT).trimmed(), true);
    // A base ending in "/" would double the slash before paths such as "/faq.php".
    while (base.endsWith(u'/'))
        base.chop(1);
    return base;
}

bool ServiceConfigured() {
    return !ServiceBaseUrl().isEmpty();
}

QString ServiceUrl(const QString& pathAndQuery) {
    return ServiceBaseUrl() + pathAndQuery;
}

QString TypeScriptUrl() {
    return PageUrl(QStringLiteral("/engine/type.php"));
}

QString TypeScriptUrl2() {
    return FromEnvironment("TOLLVANE_TYPE_URL2", PageUrl(QStringLiteral("/type.php")), false);
}

QString FaqUrl() {
    return PageUrl(QStringLiteral("/faq.php"));
}

QString HomePageUrl() {
    return PageUrl(QStringLiteral("/"));
}

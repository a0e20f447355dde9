// GIO first: Qt's keyword macros clash with its headers.
#include <gio/gio.h>

#include "platform/GnomeProxyStore.h"

#include "platform/ProxyAddresses.h"

#include <QJsonArray>
#include <QStringList>
#include <memory>

namespace {

// The three schema ids. Available checks each one before any is opened, and KeyName builds the
// snapshot's "unset" names from the last dot-separated part of each.
const char* const kProxySchema = "org.gnome.system.proxy";
const char* const kHttpSchema = "org.gnome.system.proxy.http";
const char* const kHttpsSchema = "org.gnome.system.proxy.https";

// Deleter that lets every Settings handle drop its GSettings reference when it leaves scope,
// including on early returns and exceptions.
struct SettingsUnref {
    void operator()(GSettings* s) const { g_object_unref(s); }
};
using Settings = std::unique_ptr<GSettings, SettingsUnref>;

// Looks the id up in the default schema source, also searching its parent sources. A null source
// or a missing schema gives false; a schema that is found is only probed, so its reference is
// released at once.
bool SchemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return false;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
    if (!schema) return false;
    g_settings_schema_unref(schema);
    return true;
}

Settings Open(const char* id) {
    return Settings(g_settings_new(id));
}

// The returned string belongs to the caller, so it is copied into a QString and freed before
// returning.
QString GetString(GSettings* s, const char* key) {
    gchar* value = g_settings_get_string(s, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// Copies a null-terminated string vector into a JSON array of strings; a null vector gives an
// empty array.
QJsonArray GetList(GSettings* s, const char* key) {
    gchar** values = g_settings_get_strv(s, key);
    QJsonArray list;
    for (gchar** v = values; v && *v; ++v)
        list.append(QString::fromUtf8(*v));
    g_strfreev(values);
    return list;
}

bool SetString(GSettings* s, const char* key, const QString& value) {
    return g_settings_set_string(s, key, value.toUtf8().constData());
}

// The UTF-8 copies stay alive in `bytes`, so the raw pointers handed to GSettings remain valid
// until the call returns. The vector ends with the null entry that a strv needs, and a JSON value
// that is not a string becomes an empty string.
bool SetList(GSettings* s, const char* key, const QJsonArray& list) {
    QList<QByteArray> bytes;
    for (const QJsonValue& v : list)
        bytes << v.toString().toUtf8();
    std::vector<const gchar*> pointers;
    for (const QByteArray& b : bytes)
        pointers.push_back(b.constData());
    pointers.push_back(nullptr);
    return g_settings_set_strv(s, key, pointers.data());
}

// Writes the servers, the bypass list and, last, the mode, so that no reader sees the new
// mode with the old servers.
bool Write(const TProxyAddresses& a, const QJsonArray& ignore, const QString& mode) {
    Settings proxy = Open(kProxySchema), http = Open(kHttpSchema), https = Open(kHttpsSchema);
    // Every later step still runs after a failure, because `ok` stands on the right of `&&`. The
    // result is false if any single write failed.
    bool ok = SetString(http.get(), "host", a.httpHost);
    ok = g_settings_set_int(http.get(), "port", a.httpPort) && ok;
    ok = SetString(https.get(), "host", a.httpsHost) && ok;
    ok = g_settings_set_int(https.get(), "port", a.httpsPort) && ok;
    ok = SetList(proxy.get(), "ignore-hosts", ignore) && ok;
    ok = SetString(proxy.get(), "mode", mode) && ok;
    // Flushes the pending writes before returning, so other processes see the new values.
    g_settings_sync();
    return ok;
}

// The keys that hold no value of the user's own (they follow the schema's default).
const struct {
    const char* schema;
    const char* key;
} kKeys[] = {{kProxySchema, "mode"}, {kProxySchema, "ignore-hosts"}, {kHttpSchema, "host"},
             {kHttpSchema, "port"},  {kHttpsSchema, "host"},         {kHttpsSchema, "port"}};

// ("org.gnome.system.proxy.http", "port") gives "http/port", and ("org.gnome.system.proxy",
// "mode") gives "proxy/mode". These are the names held in the snapshot's "unset" array.
QString KeyName(const char* schema, const char* key) {
    return QString::fromLatin1(schema).section(QLatin1Char('.'), -1) + QLatin1Char('/') +
           QLatin1String(key);
}

// For a key the user never set, g_settings_get_user_value returns null, so that key's name is
// recorded. For a key the user did set it returns a variant, which is only released.
QJsonArray UnsetKeys() {
    QJsonArray unset;
    for (const auto& k : kKeys) {
        Settings s = Open(k.schema);
        GVariant* value = g_settings_get_user_value(s.get(), k.key);
        if (value)
            g_variant_unref(value);
        else
            unset.append(KeyName(k.schema, k.key));
    }
    return unset;
}

// A key the user never set goes back to following the default, not to a copy of it.
void ResetKeys(const QJsonArray& unset) {
    // Only the keys listed in `unset` are reset; the others keep the value that Write just gave
    // them.
    for (const auto& k : kKeys)
        if (unset.contains(KeyName(k.schema, k.key))) {
            Settings s = Open(k.schema);
            g_settings_reset(s.get(), k.key);
        }
    g_settings_sync();
}

// Loopback; GNOME has no word for "every name without a dot".
QJsonArray LocalBypass() {
    return {QStringLiteral("localhost"), QStringLiteral("127.0.0.0/8"), QStringLiteral("::1")};
}

} // namespace

// All three must be present, because Snapshot, Write and UnsetKeys each open all of them.
bool TGnomeProxyStore::Available() {
    return SchemaInstalled(kProxySchema) && SchemaInstalled(kHttpSchema) &&
           SchemaInstalled(kHttpsSchema);
}

// Records every value that Write touches, plus the keys that had no user value, so Restore can
// bring back both the values and the state of following the default. Ports are stored as JSON
// numbers.
QJsonObject TGnomeProxyStore::Snapshot() const {
    Settings proxy = Open(kProxySchema), http = Open(kHttpSchema), https = Open(kHttpsSchema);
    return {{QStringLiteral("mode"), GetString(proxy.get(), "mode")},
            {QStringLiteral("ignore-hosts"), GetList(proxy.get(), "ignore-hosts")},
            {QStringLiteral("http-host"), GetString(http.get(), "host")},
            {QStringLiteral("http-port"), g_settings_get_int(http.get(), "port")},
            {QStringLiteral("https-host"), GetString(https.get(), "host")},
            {QStringLiteral("https-port"), g_settings_get_int(https.get(), "port")},
            {QStringLiteral("unset"), UnsetKeys()}};
}

// Rebuilds the server text from the snapshot's hosts and ports; a missing field comes out as an
// empty host or as port 0.
QString TGnomeProxyStore::ServerOf(const QJsonObject& s) const {
    TProxyAddresses a;
    a.httpHost = s.value(QStringLiteral("http-host")).toString();
    a.httpPort = s.value(QStringLiteral("http-port")).toInt();
    a.httpsHost = s.value(QStringLiteral("https-host")).toString();
    a.httpsPort = s.value(QStringLiteral("https-port")).toInt();
    return a.ToText();
}

// Only "manual" counts as on; any other mode, including the "none" that Disable writes, reads as
// off.
bool TGnomeProxyStore::StateOf(const QJsonObject& s) const {
    return s.value(QStringLiteral("mode")).toString() == QLatin1String("manual");
}

bool TGnomeProxyStore::Enable(const QString& server) {
    return Write(TProxyAddresses::Parse(server), LocalBypass(), QStringLiteral("manual"));
}

// The server text goes through ToText and Parse so that the same Write path as Enable is used. The
// reset runs after Write, so keys that were unset in the snapshot end up following the default
// instead of the value just written.
bool TGnomeProxyStore::Restore(const QJsonObject& s) {
    const bool ok = Write(TProxyAddresses::Parse(ServerOf(s)),
                          s.value(QStringLiteral("ignore-hosts")).toArray(),
                          s.value(QStringLiteral("mode")).toString());
    ResetKeys(s.value(QStringLiteral("unset")).toArray());
    return ok;
}

// Only the mode changes; the servers and the bypass list keep their values.
bool TGnomeProxyStore::Disable() {
    Settings proxy = Open(kProxySchema);
    const bool ok = SetString(proxy.get(), "mode", QStringLiteral("none"));
    g_settings_sync();
    return ok;
}

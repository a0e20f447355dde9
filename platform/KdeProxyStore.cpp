#include "platform/KdeProxyStore.h"

#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ProxyAddresses.h"
#include "platform/SavedState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString kGroup = QStringLiteral("Proxy Settings");
const QString kType = QStringLiteral("ProxyType");
const QString kHttp = QStringLiteral("httpProxy");
const QString kHttps = QStringLiteral("httpsProxy");
const QString kNoProxy = QStringLiteral("NoProxyFor");
const QStringList kKeys = {kType, kHttp, kHttps, kNoProxy};
const QString kFileExisted = QStringLiteral("file-existed");

// KIO writes "http://host port"; it also reads "host:port".
QString KioAddress(const QString& host, int port) {
    // An empty host gives an empty string, which Write stores as an empty value; only null deletes
    // a key.
    if (host.isEmpty()) return {};
    return QStringLiteral("http://") + host + QLatin1Char(' ') + QString::number(port);
}

QString HostPort(QString kio) {
    kio.remove(QRegularExpression(QStringLiteral("^[a-z]+://")));
    return kio.replace(QLatin1Char(' '), QLatin1Char(':')).trimmed();
}

} // namespace

// An empty name falls back to kioslaverc in the user's generic config folder.
TKdeProxyStore::TKdeProxyStore(QString fileName)
    : FFileName(fileName.isEmpty()
                    ? QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("kioslaverc"))
                    : std::move(fileName)) {}

bool TKdeProxyStore::Available() {
    // XDG_CURRENT_DESKTOP is a colon-separated list such as "ubuntu:GNOME". Only a whole entry
    // equal to KDE, in any case, counts.
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const QString& name : desktops.split(QLatin1Char(':')))
        if (name.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QJsonObject TKdeProxyStore::Snapshot() const {
    const TIniFile ini(FFileName);
    QJsonObject s;
    for (const QString& key : kKeys)
        s.insert(key, saved_state::Optional(ini.ValueExists(kGroup, key),
                                            ini.ReadString(kGroup, key, QString())));
    // Restore uses this to delete a file that Enable created.
    s.insert(kFileExisted, ini.FileExists());
    return s;
}

QString TKdeProxyStore::ServerOf(const QJsonObject& s) const {
    const QString http = HostPort(s.value(kHttp).toString());
    const QString https = HostPort(s.value(kHttps).toString());
    // Snapshot nulls read as "". Equal values or an empty https give one "host:port". Http "a:1"
    // with https "b:2" gives "http=a:1;https=b:2", and an empty http gives "https=b:2".
    if (http == https || https.isEmpty()) return http;
    if (http.isEmpty()) return QStringLiteral("https=") + https;
    return QStringLiteral("http=%1;https=%2").arg(http, https);
}

bool TKdeProxyStore::StateOf(const QJsonObject& s) const {
    // Only "1", ignoring surrounding spaces, counts as on, so a missing key reads as off.
    return s.value(kType).toString().trimmed() == QLatin1String("1");
}

void TKdeProxyStore::Write(const QString& key, const QJsonValue& value) {
    TIniFile ini(FFileName);
    // A null value removes the key, so restoring a snapshot brings back a key's absence as well as
    // its text.
    if (value.isNull())
        ini.DeleteKey(kGroup, key);
    else
        ini.WriteString(kGroup, key, value.toString());
}

bool TKdeProxyStore::Enable(const QString& server) {
    const TProxyAddresses a = TProxyAddresses::Parse(server);
    return Restore({{kHttp, KioAddress(a.httpHost, a.httpPort)},
                    {kHttps, KioAddress(a.httpsHost, a.httpsPort)},
                    {kNoProxy, QStringLiteral("localhost,127.0.0.0/8,::1")},
                    {kType, QStringLiteral("1")}});
}

bool TKdeProxyStore::Restore(const QJsonObject& s) {
    if (!Guarded([&] {
            // The type key is written last, after the addresses. If one write throws, the later
            // keys are skipped and KIO is not notified.
            for (const QString& key : {kHttp, kHttps, kNoProxy, kType})
                Write(key, s.value(key));
        }))
        return false;
    // Older backups do not say; their file is kept.
    if (!s.value(kFileExisted).toBool(true)) RemoveIfOnlyTheGroup();
    NotifyKio();
    return true;
}

// A file that was made only to hold the proxy setting goes again with it.
void TKdeProxyStore::RemoveIfOnlyTheGroup() const {
    QFile file(FFileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    // The file is removed only when, after trimming, nothing remains but the group header; any key
    // or other group keeps it.
    if (file.readAll().trimmed() != '[' + kGroup.toUtf8() + ']') return;
    file.close();
    file.remove();
}

bool TKdeProxyStore::Disable() {
    // The addresses stay, so a later Restore or a StateOf check sees the old servers with the type
    // 0.
    if (!Guarded([&] { Write(kType, QStringLiteral("0")); })) return false;
    NotifyKio();
    return true;
}

// Running KIO workers keep their proxy until told to re-read their configuration.
void TKdeProxyStore::NotifyKio() {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/KIO/Scheduler"),
                                                     QStringLiteral("org.kde.KIO.Scheduler"),
                                                     QStringLiteral("reparseSlaveConfiguration"));
    // The signal carries one empty string argument.
    signal << QString();
    QDBusConnection::sessionBus().send(signal);
}

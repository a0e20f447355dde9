/*
 * Wraps one QSettings INI file. OpenKey sets the current key, which prefixes every value name as
 * "key/name". Reads convert the stored text and raise EConvertError when a number is missing or
 * malformed. Every write is followed by sync, and a failed status raises EStreamError naming the
 * file.
 */
#include "platform/Registry.h"

#include "platform/Exception.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

TRegistry::TRegistry(QString fileName)
    : FFileName(fileName.isEmpty() ? DefaultFileName() : std::move(fileName)),
      FSettings(std::make_unique<QSettings>(FFileName, QSettings::IniFormat)) {}

TRegistry::~TRegistry() = default;

QString TRegistry::DefaultFileName() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("tollvane/registry.ini"));
}

// "\Software\TVN\" becomes the INI section "Software\TVN"; QSettings keeps the backslashes
// of a section name readable in the file.
bool TRegistry::OpenKey(const QString& key, bool canCreate) {
    // Outer backslashes are dropped: "\Software\TVN\" becomes "Software\TVN".
    QString path = key;
    while (path.startsWith(QLatin1Char('\\')))
        path.remove(0, 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    FKey = path;
    if (canCreate) return true;
    // sync first, so values written to the file meanwhile by another writer are seen.
    FSettings->sync();
    // The key exists only when at least one value lies under "key/".
    for (const QString& name : FSettings->allKeys())
        if (name.startsWith(FKey + QLatin1Char('/'))) return true;
    // On failure the key is cleared as well as false being returned.
    FKey.clear();
    return false;
}

void TRegistry::CloseKey() {
    FKey.clear();
}

QString TRegistry::Path(const QString& name) const {
    return FKey + QLatin1Char('/') + name;
}

bool TRegistry::ValueExists(const QString& name) const {
    return FSettings->contains(Path(name));
}

// Any non-zero number is true; a missing value raises through ReadInteger.
bool TRegistry::ReadBool(const QString& name) const {
    return ReadInteger(name) != 0;
}

int TRegistry::ReadInteger(const QString& name) const {
    bool ok = false;
    // A missing value converts with ok false, so it raises rather than reading 0.
    const int value = FSettings->value(Path(name)).toInt(&ok);
    if (!ok) throw EConvertError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value;
}

QString TRegistry::ReadString(const QString& name) const {
    // A missing value reads as an empty string, without an error.
    return FSettings->value(Path(name)).toString();
}

double TRegistry::ReadDate(const QString& name) const {
    bool ok = false;
    const double value = FSettings->value(Path(name)).toDouble(&ok);
    if (!ok) throw EConvertError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return value;
}

void TRegistry::WriteBool(const QString& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteInteger(const QString& name, int value) {
    FSettings->setValue(Path(name), value);
    Sync();
}

void TRegistry::WriteString(const QString& name, const QString& value) {
    FSettings->setValue(Path(name), value);
    Sync();
}

void TRegistry::WriteDate(const QString& name, double value) {
    FSettings->setValue(Path(name), value);
    Sync();
}

void TRegistry::Sync() {
    // The status after sync is the only error check for a write.
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError)
        throw EStreamError(QStringLiteral("Cannot write %1").arg(FFileName));
}

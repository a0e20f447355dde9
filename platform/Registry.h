#pragma once

#include <QString>
#include <memory>

class QSettings;

// The current user's small store of program state ("\Software\TVN\" and friends): one INI
// file under the XDG config directory, keys as sections. Booleans are 32-bit numbers 0 or 1,
// dates 8-byte day numbers. Every write reaches the disk before it returns, atomically.
class TRegistry {
public:
    // fileName empty: $XDG_CONFIG_HOME/tollvane/registry.ini.
    explicit TRegistry(QString fileName = QString());
    ~TRegistry();

    static QString DefaultFileName();
    const QString& FileName() const { return FFileName; }

    // Key paths are written with backslashes: "\Software\TVN\". Without canCreate the key
    // must already hold a value; false when the file or the key is absent.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();

    bool ValueExists(const QString& name) const;
    bool ReadBool(const QString& name) const;
    int ReadInteger(const QString& name) const;
    QString ReadString(const QString& name) const;
    double ReadDate(const QString& name) const;

    // Raise EStreamError when the file cannot be written.
    void WriteBool(const QString& name, bool value);
    void WriteInteger(const QString& name, int value);
    void WriteString(const QString& name, const QString& value);
    void WriteDate(const QString& name, double value);

private:
    QString Path(const QString& name) const;
    void Sync();

    QString FFileName;
    QString FKey;
    std::unique_ptr<QSettings> FSettings;
};

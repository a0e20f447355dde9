/*
 * Finds the folder of the Firefox profile in use below a home folder. Each of the three roots is
 * tried in order, and a root that does not exist is skipped. Within a root, profiles.ini is asked
 * first, with the Install sections before the Profile sections, and only then is a "*.default"
 * folder looked for. The first root that yields a folder ends the search.
 */
#include "browsers/FirefoxProfile.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kRoots[] = {
    ".mozilla/firefox",
    "snap/firefox/common/.mozilla/firefox",
    ".var/app/org.mozilla.firefox/.mozilla/firefox",
};

// A relative path is joined to the root, and cleanPath folds steps such as "a/../b". An entry
// whose folder is not a directory gives empty, so the caller goes on to the next candidate.
QString ExistingFolder(const QDir& root, const QString& path) {
    if (path.isEmpty()) return {};
    const QString folder = QDir::isAbsolutePath(path) ? path : root.filePath(path);
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

// profiles.ini: an [Install...] section's Default= is what today's Firefox starts with.
QString ProfileNamedByIni(const QDir& root) {
    const TIniFile ini(root.filePath(QStringLiteral("profiles.ini")));
    if (!ini.FileExists()) return {};
    const QStringList sections = ini.Sections();
    for (const QString& section : sections)
        if (section.startsWith(QLatin1String("Install"), Qt::CaseInsensitive)) {
            const QString folder =
                ExistingFolder(root, ini.ReadString(section, QStringLiteral("Default"), {}));
            if (!folder.isEmpty()) return folder;
        }
    // This second pass runs only when no Install section named an existing folder. Default must be
    // exactly "1".
    for (const QString& section : sections)
        if (section.startsWith(QLatin1String("Profile"), Qt::CaseInsensitive) &&
            ini.ReadString(section, QStringLiteral("Default"), {}) == QLatin1String("1")) {
            const QString folder =
                ExistingFolder(root, ini.ReadString(section, QStringLiteral("Path"), {}));
            if (!folder.isEmpty()) return folder;
        }
    return {};
}

QString FirstDefaultFolder(const QDir& root) {
    // The names come sorted by name, so with "abc.default" and "xyz.default" present,
    // "abc.default" is taken.
    const QStringList names = root.entryList({QStringLiteral("*.default")},
                                             QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    return names.isEmpty() ? QString() : root.filePath(names.first());
}

} // namespace

QString FindFirefoxProfile(const QString& home) {
    for (const char* path : kRoots) {
        const QDir root(QDir(home).filePath(QLatin1String(path)));
        if (!root.exists()) continue;
        QString profile = ProfileNamedByIni(root);
        // A root whose ini names no existing folder still gets the "*.default" fallback before the
        // next root is tried.
        if (profile.isEmpty()) profile = FirstDefaultFolder(root);
        if (!profile.isEmpty()) return profile;
    }
    return {};
}

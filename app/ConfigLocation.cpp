#include "app/ConfigLocation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

QString ConfigFolder(const QString& executableFolder) {
    // access() asks the kernel, so a read-only mount counts as not writable too.
    if (::access(QFile::encodeName(executableFolder).constData(), W_OK) == 0)
        return executableFolder;
    return UserConfigFolder();
}

QString UserConfigFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).filePath(QStringLiteral("tollvane"));
}

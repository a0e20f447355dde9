#include "platform/AtomicFile.h"

#include "platform/Exception.h"

#include <QFileInfo>
#include <QSaveFile>

void WriteFileAtomically(const QString& fileName, const QByteArray& content) {
    const QFileInfo info(fileName);
    const bool existed = info.exists();
    const QFileDevice::Permissions permissions = info.permissions();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw EStreamError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
    if (existed) file.setPermissions(permissions);
    if (!file.commit())
        throw EStreamError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

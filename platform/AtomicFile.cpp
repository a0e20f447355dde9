#include "platform/AtomicFile.h"

#include "platform/Exception.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const QString& fileName, const QString& reason) {
    throw EStreamError(QStringLiteral("Cannot write %1: %2").arg(fileName, reason));
}

} // namespace

void WriteFileAtomically(const QString& fileName, const QByteArray& content) {
    const QFileInfo info(fileName);
    const bool existed = info.exists();
    const QFileDevice::Permissions permissions = info.permissions();
    QSaveFile file(fileName);
    // Unbuffered: an error that shows only when a write buffer is flushed (a full disk) is
    // not seen by the commit, which would then put the short or empty file in place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        Fail(fileName, file.errorString());
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        Fail(fileName, reason);
    }
    // Some file systems report a full disk only when the data reaches it.
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        Fail(fileName, reason);
    }
    if (existed) file.setPermissions(permissions);
    if (!file.commit()) Fail(fileName, file.errorString());
}

bool IsUtf8Text(const QByteArray& bytes) {
    return bytes.isValidUtf8() && !bytes.contains('\0');
}

void WriteTextFileAtomically(const QString& fileName, const QByteArray& content, bool readAsText) {
    if (!readAsText)
        throw EStreamError(
            QStringLiteral("%1 is not a text file; it was left as it is.").arg(fileName));
    WriteFileAtomically(fileName, content);
}

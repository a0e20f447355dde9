/*
 * Finds the per-user folder under a base, optionally makes it, and uses lstat to check that it is
 * a real directory owned by the real user. Any permission for group or others is removed only when
 * create is set; otherwise such a folder is refused.
 */
#include "platform/PrivateFolder.h"

#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A real folder (not a link to one) owned by this user.
bool IsOwnFolder(const QString& path, struct stat* info) {
    const QByteArray native = path.toLocal8Bit();
    return ::lstat(native.constData(), info) == 0 && S_ISDIR(info->st_mode) &&
           info->st_uid == ::getuid();
}

QString BaseFolder() {
    struct stat info;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The runtime folder is used only when it is absolute and passes the same ownership check;
    // otherwise the cache location is used.
    if (runtime.startsWith('/') && IsOwnFolder(runtime, &info)) return runtime;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

} // namespace

QString PrivateFolder(const QString& name, bool create) {
    const QString base = BaseFolder();
    if (base.isEmpty()) return {};
    const QString path = base + '/' + name;
    const QByteArray native = path.toLocal8Bit();
    // mkdir results are ignored; the lstat check below decides whether the folder can be used.
    if (create) {
        ::mkdir(base.toLocal8Bit().constData(), 0700); // the cache folder may not exist yet
        ::mkdir(native.constData(), 0700);
    }
    struct stat info;
    if (!IsOwnFolder(path, &info)) return {};
    // For example, mode 0755 has bits 055 set, so the folder is changed to 0700 with create and
    // refused without it.
    if ((info.st_mode & 077) != 0) {
        if (!create || ::chmod(native.constData(), 0700) != 0) return {};
    }
    return path;
}

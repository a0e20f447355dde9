#pragma once

// Faults of the file system for tests: a small tmpfs that fills up like a full disk, and a
// read-only bind mount like a read-only file. Both need root and a mount namespace of the
// test process's own, entered in main() while the process has one thread, so that nothing
// reaches the machine's mount table; every mount is undone when its scope ends, and the
// namespace goes with the process. Without them the tests fall back to a file-size limit
// (full disk) or to permissions (read-only).

#include <QDir>
#include <QFile>
#include <QString>
#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace private_mounts {

inline bool& Entered() {
    static bool entered = false;
    return entered;
}

// Call first thing in main(); false (and nothing changed) where it is not allowed.
inline bool Enter() {
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return false;
    // Our mounts must not propagate back to the machine's namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    return Entered() = true;
}

} // namespace private_mounts

// A folder whose disk is full: a tmpfs of `bytes` filled up by a ballast file, or where no
// tmpfs can be mounted, a file-size limit of `bytes` on this process (SIGXFSZ ignored, so a
// write past it fails with EFBIG instead of killing the test). Fill() after the files that
// must fit are written.
class TFullDisk {
public:
    TFullDisk(const QString& folder, qint64 bytes) : FFolder(folder), FBytes(bytes) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        FMounted =
            private_mounts::Entered() && ::mount("tmpfs", QFile::encodeName(folder).constData(),
                                                 "tmpfs", 0, options.constData()) == 0;
    }
    ~TFullDisk() {
        if (FLimited) ::setrlimit(RLIMIT_FSIZE, &FOldLimit);
        if (FMounted) ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }

    void Fill() {
        if (FMounted) {
            QFile ballast(QDir(FFolder).filePath(QStringLiteral("ballast")));
            ballast.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'x');
            while (ballast.write(block) == block.size() && ballast.flush()) {
            }
            return;
        }
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOldLimit);
        rlimit limit = FOldLimit;
        limit.rlim_cur = rlim_t(FBytes);
        FLimited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }

private:
    QString FFolder;
    qint64 FBytes;
    bool FMounted = false;
    bool FLimited = false;
    rlimit FOldLimit{};
};

// A folder made read-only: bound read-only over itself, or without mounts, its files and
// itself stripped of write permission (which does not stop root).
class TReadOnlyFolder {
public:
    explicit TReadOnlyFolder(const QString& folder) : FFolder(folder) {
        const QByteArray path = QFile::encodeName(folder);
        FMounted = private_mounts::Entered() &&
                   ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (FMounted && ::mount(nullptr, path.constData(), nullptr,
                                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
            ::umount2(path.constData(), MNT_DETACH);
            FMounted = false;
        }
        if (!FMounted) SetWritable(false);
    }
    ~TReadOnlyFolder() {
        if (FMounted)
            ::umount2(QFile::encodeName(FFolder).constData(), MNT_DETACH);
        else
            SetWritable(true);
    }
    // Whether writes really fail: always with the mount, for others than root without it.
    bool Effective() const { return FMounted || ::geteuid() != 0; }

private:
    void SetWritable(bool writable) {
        const QDir dir(FFolder);
        for (const QString& name : dir.entryList(QDir::Files))
            QFile::setPermissions(dir.filePath(name), writable ? kWritable : kReadable);
        QFile::setPermissions(FFolder, (writable ? kWritable : kReadable) | kSearch);
    }
    static constexpr QFile::Permissions kReadable = QFile::ReadOwner | QFile::ReadUser;
    static constexpr QFile::Permissions kWritable =
        kReadable | QFile::WriteOwner | QFile::WriteUser;
    static constexpr QFile::Permissions kSearch = QFile::ExeOwner | QFile::ExeUser;

    QString FFolder;
    bool FMounted = false;
};

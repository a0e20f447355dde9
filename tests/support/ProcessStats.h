#pragma once

#include "support/FileBytes.h"

#include <QByteArrayList>
#include <dirent.h>

// What this process holds right now, read from /proc/self.
namespace fixture {

// Entries of a /proc folder (the folder's own descriptor included, for /proc/self/fd).
inline int ProcEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count;
}

inline int ThreadCount() {
    return ProcEntries("/proc/self/task");
}

inline int DescriptorCount() {
    return ProcEntries("/proc/self/fd");
}

// VmRSS in KiB; -1 when it cannot be read.
inline qint64 ResidentKiB() {
    for (const QByteArray& line : ReadFileBytes(QStringLiteral("/proc/self/status")).split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace fixture

#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// The running processes as /proc shows them, and the few things done to them.
namespace processes {

struct TEntry {
    std::uint32_t processID = 0;
    std::uint32_t parentProcessID = 0;
    QString exeFile; // the executable's file name, without its folder
};

// Every running process (zombies left out) in /proc order; raises EOSError (platform/OSError.h)
// when /proc cannot be read.
std::vector<TEntry> Snapshot();

// The executable's file name from /proc/PID/exe, or /proc/PID/comm where the link cannot be
// read (another user's process); empty when the process is gone.
QString ExeFileName(std::uint32_t pid);
// The full path of /proc/PID/exe; raises EOSError (platform/OSError.h) when it cannot be read.
QString ExePath(std::uint32_t pid);
bool ExeReadable(std::uint32_t pid);

bool OwnedByCurrentUser(std::uint32_t pid);
// Gone or a zombie.
bool HasEnded(std::uint32_t pid);
bool WaitEnded(std::uint32_t pid, int timeoutMs);

// SIGTERM, then wait up to timeoutMs; false when the signal could not be sent or the
// process is still there. Only processes of the current user are signalled.
bool AskToEnd(std::uint32_t pid, int timeoutMs);
// As a desktop ends a program: SIGTERM, up to graceMs to end, then SIGKILL; true once gone.
bool EndGently(std::uint32_t pid, int graceMs);

// Starts a program in a session of its own and does not wait for it.
bool StartDetached(const QString& path);

} // namespace processes

#pragma once

#include <vector>

class Interrupter;

// A set of socket handles that can be waited on for readability.
class SocketSet {
public:
    void Clear() { FHandles.clear(); }
    void Add(int handle);
    void Remove(int handle);
    bool Contains(int handle) const;
    int Count() const { return int(FHandles.size()); }

    // Waits up to timeoutMs until a socket is readable (or closed, or in error); `readable`
    // receives those sockets. Returns whether there were any. Raises EInterrupted when the
    // interrupter fires.
    bool Wait(int timeoutMs, SocketSet& readable, const Interrupter* interrupter = nullptr) const;

private:
    std::vector<int> FHandles;
};

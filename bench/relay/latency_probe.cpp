// Time to first byte of small requests, straight to the origin and through a proxy, taken in
// turns so both see the same machine: latency_probe ORIGIN_PORT PROXY_PORT [COUNT] [--keep-alive]
// Each request opens its own connection (timed from the connect) unless --keep-alive, where
// each side keeps one connection and only the request is timed. Prints, per side, the median
// and 99th percentile in microseconds: "direct MEDIAN P99" and "relay MEDIAN P99".
#include "support/LoopbackSocket.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReadWaitMs = 10000;

struct Side {
    const char* Name;
    int Port;
    QByteArray Request;
    fixture::Socket Kept;
    std::vector<double> Micros;
};

// Reads the whole reply (head and Content-Length body); false on close, time-out or garbage.
// `firstByte` gets the moment the first byte arrived.
bool ReadReply(fixture::Socket& socket, Clock::time_point& firstByte) {
    QByteArray reply;
    char buffer[16 * 1024];
    for (;;) {
        pollfd p{socket.Fd(), POLLIN, 0};
        if (poll(&p, 1, kReadWaitMs) <= 0) return false;
        const ssize_t n = recv(socket.Fd(), buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        if (reply.isEmpty()) firstByte = Clock::now();
        reply.append(buffer, n);
        const qsizetype headEnd = fixture::HeadEnd(reply);
        if (headEnd < 0) continue;
        const qsizetype length = fixture::ContentLength(reply.left(headEnd));
        if (length < 0) return false;
        if (reply.size() >= headEnd + length) return true;
    }
}

bool TimeOne(Side& side, bool keepAlive) {
    const auto start = Clock::now();
    fixture::Socket fresh;
    if (!keepAlive || !side.Kept.Valid()) {
        fresh = fixture::Socket::Connect(side.Port);
        if (keepAlive) side.Kept = std::move(fresh);
    }
    fixture::Socket& socket = keepAlive ? side.Kept : fresh;
    const auto sent = Clock::now();
    Clock::time_point firstByte;
    if (!socket.Send(side.Request) || !ReadReply(socket, firstByte)) return false;
    // A kept connection's own set-up is not part of the request.
    const auto from = keepAlive ? sent : start;
    side.Micros.push_back(std::chrono::duration<double, std::micro>(firstByte - from).count());
    return true;
}

double Percentile(std::vector<double> samples, double fraction) {
    const auto at = samples.begin() + qsizetype(fraction * double(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: latency_probe ORIGIN_PORT PROXY_PORT [COUNT] [--keep-alive]\n");
        return 2;
    }
    const int origin = std::atoi(argv[1]);
    const int count = argc > 3 && argv[3][0] != '-' ? std::atoi(argv[3]) : 2000;
    const bool keepAlive = std::strcmp(argv[argc - 1], "--keep-alive") == 0;
    const QByteArray host = "127.0.0.1:" + QByteArray::number(origin);
    const QByteArray rest = " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    Side sides[] = {{"direct", origin, "GET /small" + rest, {}, {}},
                    {"relay", std::atoi(argv[2]), "GET http://" + host + "/small" + rest, {}, {}}};
    // A few untimed rounds first: the first connections start threads and fill caches.
    for (int i = -20; i < count; ++i)
        for (Side& side : sides) {
            if (!TimeOne(side, keepAlive)) {
                std::fprintf(stderr, "latency_probe: %s request failed\n", side.Name);
                return 1;
            }
            if (i < 0) side.Micros.clear();
        }
    for (Side& side : sides)
        std::printf("%s %.1f %.1f\n", side.Name, Percentile(side.Micros, 0.5),
                    Percentile(side.Micros, 0.99));
    return 0;
}

/*
 * Randomly reorders a string list or a collection with a Fisher–Yates walk, each call seeding a
 * fresh Mersenne Twister from the high-resolution clock.
 */
#include "model/Shuffle.h"

#include "model/MyCollection.h"

#include <chrono>
#include <random>

namespace {

std::mt19937 ClockSeeded() {
    return std::mt19937(
        unsigned(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

// Uniform over 0..upTo inclusive; with upTo = count - i - 1 the target stays in i..count-1, e.g.
// count 5, i 3 picks 3 or 4.
int Draw(std::mt19937& rng, int upTo) {
    return std::uniform_int_distribution<int>(0, upTo)(rng);
}

} // namespace

void ShuffleStringList(QStringList& list) {
    auto rng = ClockSeeded();
    const int count = int(list.size());
    for (int i = 0; i < count; ++i)
        list.swapItemsAt(i, i + Draw(rng, count - i - 1));
}

void ShuffleCollection(TMyCollection& collection) {
    auto rng = ClockSeeded();
    const int count = collection.Count();
    for (int i = 0; i < count; ++i)
        collection.Move(i, i + Draw(rng, count - i - 1));
}

#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

// Wall time of `work` in milliseconds.
template <class F> double TimeOf(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// The median of a few rounds: one slow round (a page fault, another process) does not count.
inline double MiddleOf(std::vector<double> samples) {
    const auto middle = samples.begin() + samples.size() / 2;
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

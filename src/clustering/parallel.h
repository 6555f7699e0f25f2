#pragma once

// Splitting independent work over the machine's cores.

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

// The number of cores work is spread over.
inline int64_t Cores()
{
    return std::max<int64_t>(1, std::thread::hardware_concurrency());
}

// Calls work(begin, end) on consecutive slices of 0 .. count, one slice per core (the calling
// thread takes the first), and returns when all are done. work must be safe to run side by side
// on different slices.
template <typename TWork> void ParallelFor(int64_t count, TWork&& work)
{
    const int64_t threads = std::clamp<int64_t>(Cores(), 1, std::max<int64_t>(1, count));
    std::vector<std::thread> helpers;
    const auto slice = [&](int64_t t) { return count * t / threads; };
    for (int64_t t = 1; t < threads; ++t)
        helpers.emplace_back([&, t] { work(slice(t), slice(t + 1)); });
    work(slice(0), slice(1));
    for (std::thread& helper : helpers)
        helper.join();
}

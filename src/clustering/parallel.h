#pragma once

// Sharing independent work among the machine's cores.

#include <cstdint>
#include <functional>
#if !defined(__wasi__)
#include <thread>
#endif

// The number of cores work is shared among.
int Cores();

// How a loop's work is shared: in chunks of this many items, among at most this many workers.
struct TSharing {
    int64_t Chunk = 1;
    int Workers = Cores();
};

// work(worker, begin, end) is called for one chunk of items [begin, end).
using TChunkWork = std::function<void(int worker, int64_t begin, int64_t end)>;

// Calls work for consecutive chunks of 0 .. count, each chunk taken by whichever worker is free
// (so that a worker held up by the rest of the machine does not hold up the others), and returns
// when every chunk is done. Worker 0 is the calling thread; the others are threads started for
// the call and numbered from 1, fewer when there are fewer chunks. work must be safe to run side
// by side on different chunks. Every thread is joined on every path: when a thread cannot be
// started, the workers that did start share the work (the calling thread alone when none did);
// when work throws, no worker takes another chunk and, once all are joined, the first exception
// is thrown again.
void ParallelFor(int64_t count, const TSharing& sharing, const TChunkWork& work);

// A build without threads (the web page's module) has only the calling thread: parallelone.cpp.
#if !defined(__wasi__)
namespace parallel_detail {

// Starts a thread running body, or throws as std::thread's constructor does. A test may give one
// that fails.
using TThreadStarter = std::function<std::thread(std::function<void()> body)>;

std::thread StartThread(std::function<void()> body);

void ParallelFor(int64_t count, const TSharing& sharing, const TChunkWork& work, const TThreadStarter& start);

}  // namespace parallel_detail
#endif

/*
 * Splits a loop into chunks that workers claim from one atomic counter, with the calling thread as
 * worker 0. Started threads are joined by an RAII holder on every path. The first exception is
 * stored under a mutex, stops new chunks, and is rethrown after the join.
 */
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <vector>

int Cores()
{
    // hardware_concurrency may report 0 when unknown, so at least 1 is returned.
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ParallelFor(int64_t count, const TSharing& sharing, const TChunkWork& work)
{
    parallel_detail::ParallelFor(count, sharing, work, parallel_detail::StartThread);
}

namespace parallel_detail {

namespace {

// The threads started for one loop, joined when it ends however it ends.
class TThreads {
public:
    explicit TThreads(std::size_t capacity) { Threads_.reserve(capacity); }
    // Joining here also covers an early exit; destroying a joinable std::thread would terminate
    // the program.
    ~TThreads() { Join(); }
    TThreads(const TThreads&) = delete;
    TThreads& operator=(const TThreads&) = delete;

    void Add(std::thread thread) { Threads_.push_back(std::move(thread)); }
    void Join()
    {
        for (std::thread& thread : Threads_)
            if (thread.joinable())
                thread.join();
    }

private:
    std::vector<std::thread> Threads_;
};

}  // namespace

std::thread StartThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

void ParallelFor(int64_t count, const TSharing& sharing, const TChunkWork& work, const TThreadStarter& start)
{
    if (count <= 0)
        return;
    const int64_t chunk = std::max<int64_t>(1, sharing.Chunk);
    // Ceiling division: count 10 with chunk 4 gives 3 chunks, so at most 3 workers.
    const int64_t chunks = (count - 1) / chunk + 1;
    const int workers = static_cast<int>(std::clamp<int64_t>(sharing.Workers, 1, chunks));
    std::atomic<int64_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex firstFailure;
    std::exception_ptr failure;
    const auto worker = [&](int index) {
        try {
            while (!failed.load(std::memory_order_relaxed)) {
                // Each worker claims the next chunk start. Once begin passes count, that worker
                // stops.
                const int64_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
                if (begin >= count)
                    return;
                work(index, begin, std::min(count, begin + chunk));
            }
        } catch (...) {
            // The lock keeps only the first exception; later ones are dropped.
            const std::lock_guard lock(firstFailure);
            if (!failure)
                failure = std::current_exception();
            // Workers stop claiming new chunks; chunks already running still finish.
            failed.store(true, std::memory_order_relaxed);
        }
    };
    {
        TThreads threads(static_cast<std::size_t>(workers - 1));
        for (int index = 1; index < workers; ++index) {
            try {
                // worker is captured by reference; this holds because every thread is joined
                // before this block ends.
                threads.Add(start([&worker, index] { worker(index); }));
            } catch (...) {
                break;  // no more threads now: those started and this one do the work
            }
        }
        worker(0);
        threads.Join();
    }
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace parallel_detail

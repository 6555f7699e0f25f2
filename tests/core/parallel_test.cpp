#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

using parallel_detail::TThreadStarter;

// Starts the first `allowed` threads it is asked for and then fails as std::thread does when the
// system has no more threads to give.
TThreadStarter StarterAllowing(int allowed)
{
    auto started = std::make_shared<std::atomic<int>>(0);
    return [started, allowed](std::function<void()> body) {
        if (started->fetch_add(1) >= allowed)
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return std::thread(std::move(body));
    };
}

// What a loop did: how often each item was worked on, which workers and threads took part.
struct TRecord {
    std::vector<std::atomic<int>> Times;
    std::mutex Lock;
    std::map<int, std::set<std::thread::id>> ThreadsOf;  // by worker
    std::set<std::thread::id> Threads;

    explicit TRecord(int64_t count) : Times(static_cast<std::size_t>(count)) {}

    void Take(int worker, int64_t begin, int64_t end)
    {
        for (int64_t i = begin; i < end; ++i)
            ++Times[static_cast<std::size_t>(i)];
        const std::lock_guard lock(Lock);
        ThreadsOf[worker].insert(std::this_thread::get_id());
        Threads.insert(std::this_thread::get_id());
    }
    bool EachOnce() const
    {
        for (const std::atomic<int>& times : Times)
            if (times != 1)
                return false;
        return true;
    }
};

TEST(ParallelFor, EveryItemOnceWorkerZeroOnTheCallingThread)
{
    struct TCase {
        int64_t Count;
        TSharing Sharing;
        int Starts;  // threads the system gives
        int MostWorkers;
    };
    const TCase cases[] = {
        {0, {.Chunk = 4, .Workers = 3}, 8, 0},
        {1, {.Chunk = 16, .Workers = 4}, 8, 1},
        {5, {.Chunk = 2, .Workers = 8}, 8, 3},  // three chunks: three workers at most
        {1000, {.Chunk = 7, .Workers = 3}, 8, 3},
        {1000, {.Chunk = 1, .Workers = 4}, 0, 1},  // no thread can start: the caller does it all
        {1000, {.Chunk = 3, .Workers = 4}, 1, 2},  // one thread starts, the rest cannot
        {1000, {.Chunk = 0, .Workers = 0}, 8, 1},  // nonsense sharing: one item at a time, one worker
    };
    for (const TCase& c : cases) {
        TRecord record(c.Count);
        parallel_detail::ParallelFor(
            c.Count, c.Sharing, [&](int worker, int64_t begin, int64_t end) { record.Take(worker, begin, end); },
            StarterAllowing(c.Starts));
        const std::string name = "count " + std::to_string(c.Count) + ", starts " + std::to_string(c.Starts);
        EXPECT_TRUE(record.EachOnce()) << name;
        EXPECT_LE(record.ThreadsOf.size(), static_cast<std::size_t>(c.MostWorkers)) << name;
        EXPECT_EQ(record.Threads.size(), record.ThreadsOf.size()) << name;  // a worker is one thread
        for (const auto& [worker, threads] : record.ThreadsOf) {
            EXPECT_LT(worker, std::max(1, c.Sharing.Workers)) << name;
            EXPECT_EQ(threads.size(), 1u) << name;
            EXPECT_EQ(threads.contains(std::this_thread::get_id()), worker == 0) << name;
        }
        if (c.Starts == 0) {
            EXPECT_EQ(record.Threads, std::set<std::thread::id>{std::this_thread::get_id()}) << name;
        }
    }
}

// Work that throws on one chunk: the first exception comes out of the loop once every thread is
// joined (a thread left joinable would end the process), and no worker takes a chunk after it.
TEST(ParallelFor, WorkThatThrowsIsThrownAgainAfterEveryThreadIsJoined)
{
    struct TCase {
        const char* Name;
        int64_t Throwing;  // the chunk that throws
        int Starts;
    };
    const TCase cases[] = {
        {"on the calling thread's first chunk", 0, 8},
        {"late", 900, 8},
        {"with fewer threads than asked for", 500, 1},
        {"with no thread at all", 10, 0},
    };
    for (const TCase& c : cases) {
        std::atomic<int64_t> taken{0};
        const auto work = [&](int, int64_t begin, int64_t) {
            ++taken;
            if (begin == c.Throwing)
                throw std::runtime_error("chunk " + std::to_string(begin));
        };
        try {
            parallel_detail::ParallelFor(1000, {.Chunk = 1, .Workers = 4}, work, StarterAllowing(c.Starts));
            ADD_FAILURE() << c.Name << ": nothing thrown";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "chunk " + std::to_string(c.Throwing)) << c.Name;
        }
        if (c.Starts == 0) {
            EXPECT_EQ(taken.load(), c.Throwing + 1) << c.Name;  // the calling thread alone stopped there
        }
    }
}

TEST(ParallelFor, TheFirstOfManyExceptionsComesOut)
{
    std::atomic<int> thrown{0};
    EXPECT_THROW(ParallelFor(10000, {.Chunk = 1, .Workers = 4},
                             [&](int, int64_t, int64_t) {
                                 ++thrown;
                                 throw std::logic_error("every chunk");
                             }),
                 std::logic_error);
    EXPECT_GE(thrown.load(), 1);
    EXPECT_LE(thrown.load(), 4);  // each worker stops at its first
}

}  // namespace

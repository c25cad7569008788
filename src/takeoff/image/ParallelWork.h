#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

// Runs work(i) for i in [0, count) on up to `threads` threads (0: one per core), handing out the
// indexes in order as threads come free. The first exception thrown by any piece is rethrown
// after every thread has stopped; pieces not yet started are then skipped. work(i, slot) is also
// accepted: `slot` is the running thread's own number below workers(count, threads), so state
// that is costly to set up (a compressor, buffers) is made once a thread and reused.
namespace ParallelWork
{

inline int cores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// How many threads forEach runs for `count` pieces.
inline int workers(qsizetype count, int threads)
{
    return int(std::max<qsizetype>(1, std::min<qsizetype>(count, threads > 0 ? threads : cores())));
}

template <class Work> void forEach(qsizetype count, int threads, const Work &work)
{
    if (count <= 0)
        return;
    auto call = [&work](qsizetype i, [[maybe_unused]] int slot) {
        if constexpr (std::is_invocable_v<const Work &, qsizetype, int>)
            work(i, slot);
        else
            work(i);
    };
    const int n = workers(count, threads);
    if (n <= 1) {
        for (qsizetype i = 0; i < count; ++i)
            call(i, 0);
        return;
    }
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&](int slot) {
        for (qsizetype i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
            try {
                call(i, slot);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(errorLock);
                if (!error)
                    error = std::current_exception();
                failed = true;
            }
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(n - 1));
    try {
        for (int t = 1; t < n; ++t)
            pool.emplace_back(run, t);
    } catch (...) {
        // No thread to be had: the ones started and this one share the work.
    }
    run(0);
    for (std::thread &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace ParallelWork

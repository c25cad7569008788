#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Runs work(i) for i in [0, count) on up to `threads` threads (0: one per core), handing out the
// indexes in order as threads come free. The first exception thrown by any piece is rethrown
// after every thread has stopped; pieces not yet started are then skipped.
namespace ParallelWork
{

inline int cores()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

template <class Work> void forEach(qsizetype count, int threads, const Work &work)
{
    if (count <= 0)
        return;
    const int n = int(std::min<qsizetype>(count, threads > 0 ? threads : cores()));
    if (n <= 1) {
        for (qsizetype i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::atomic<qsizetype> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr error;
    std::mutex errorLock;
    auto run = [&] {
        for (qsizetype i; !failed.load(std::memory_order_relaxed) && (i = next.fetch_add(1)) < count;) {
            try {
                work(i);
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
            pool.emplace_back(run);
    } catch (...) {
        // No thread to be had: the ones started and this one share the work.
    }
    run();
    for (std::thread &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace ParallelWork

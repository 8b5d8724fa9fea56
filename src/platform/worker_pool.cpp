// Worker pool over an item list (see worker_pool.h).
#include "platform/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zendra::platform {

void serveItems(std::size_t count, int workers, const WorkerSetup& setup) {
    if (count == 0)
        return;
    // There is at least one thread and never more threads than items: 8 workers with 3 items give
    // 3 threads, and 0 workers give 1.
    const std::size_t threads =
        std::clamp<std::size_t>(std::size_t(std::max(workers, 1)), 1, count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ended{false};
    auto work = [&](int index) {
        try {
            const ItemWorker serve = setup(index);
            if (!serve)
                return;
            while (!ended.load()) {
                // fetch_add hands each index to exactly one thread, in rising order.
                const std::size_t item = next.fetch_add(1);
                if (item >= count)
                    return;
                // The other threads stop after the item they are on, so every started item still
                // ends.
                if (!serve(item))
                    ended = true;
            }
        } catch (...) {
            // A worker that fails leaves the remaining items to the others.
        }
    };
    // The threads capture next and ended by reference. The vector is destroyed first, which joins
    // the threads before those two go.
    std::vector<std::jthread> others;
    others.reserve(threads - 1);
    for (std::size_t i = 1; i < threads; ++i)
        others.emplace_back(work, int(i));
    // The calling thread works as worker 0; the jthreads are joined as the function returns.
    work(0);
}

} // namespace zendra::platform

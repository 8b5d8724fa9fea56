// Runs a per-item function over a list with a few worker threads: the job of a
// device channel serves several devices at once this way. Each thread first sets
// itself up (its own connections) and then takes the next item until none is left.
// The calling thread is the first worker, so one worker is the plain loop.
#pragma once

#include <cstddef>
#include <functional>

namespace zendra::platform {

// Serves one item; false ends the whole run (no thread takes another item).
using ItemWorker = std::function<bool(std::size_t item)>;
// Sets up worker `index` on its own thread (0 is the calling thread); an empty
// function means the set-up failed and that thread takes no items.
using WorkerSetup = std::function<ItemWorker(int index)>;

// Serves items 0 .. count-1 with at most `workers` threads (at least one) and
// returns when every started item has ended. Items are handed out in order.
void serveItems(std::size_t count, int workers, const WorkerSetup& setup);

} // namespace zendra::platform

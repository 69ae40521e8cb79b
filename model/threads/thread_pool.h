#ifndef TALVO_MODEL_THREADS_THREAD_POOL_H
#define TALVO_MODEL_THREADS_THREAD_POOL_H

#include <cstdint>
#include <functional>

namespace talvo::threads {

// Runs task(0), ..., task(shares - 1), each once, and returns when all have
// ended, rethrowing the first exception a share threw. The calling thread
// runs shares itself; up to shares - 1 threads of the process's pool help,
// so a share may run on any of them, in any order, several at once. The
// pool's threads live from their first use to the end of the process,
// waiting without cost between calls; it grows to the most helpers any
// call has asked for. Any number of threads may call at once, a share may
// call again, and after fork a child that calls gets a pool of its own
// (the parent's threads are not in it). A thread the system will not give
// is done without: its shares run on the others.
void RunShares(int32_t shares, const std::function<void(int32_t)>& task);

}  // namespace talvo::threads

#endif

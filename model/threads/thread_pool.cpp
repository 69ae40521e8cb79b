// The process's pool of threads, a queue of calls that its threads and the
// callers take shares from.
#include "model/threads/thread_pool.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace talvo::threads {
namespace {

// One call of RunShares: its shares are claimed one at a time by whoever
// runs them.
class Job {
public:
  Job(int32_t shares, const std::function<void(int32_t)>& task) : shares(shares), task(task) {}

  bool Claimed() const { return next.load() >= shares; }

  // Runs one share not yet claimed, if any is left.
  bool RunOne() {
    const int32_t share = next.fetch_add(1);
    if (share >= shares) return false;
    std::exception_ptr failure;
    try {
      task(share);
    } catch (...) {
      failure = std::current_exception();
    }
    Finish(failure);
    return true;
  }

  // Waits for every share to end; rethrows the first failure.
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    ended.wait(lock, [&] { return done == shares; });
    if (firstFailure) std::rethrow_exception(firstFailure);
  }

private:
  void Finish(const std::exception_ptr& failure) {
    const std::lock_guard<std::mutex> lock(mutex);
    if (failure && !firstFailure) firstFailure = failure;
    if (++done == shares) ended.notify_all();
  }

  const int32_t shares;
  // Read only while a share is unclaimed, so only while the caller waits.
  const std::function<void(int32_t)>& task;
  std::atomic<int32_t> next{0};
  std::mutex mutex;
  std::condition_variable ended;
  int32_t done = 0;
  std::exception_ptr firstFailure;
};

class Pool {
public:
  explicit Pool(Pool* previous) : previous(previous) {}

  void Run(int32_t shares, const std::function<void(int32_t)>& task) {
    const auto job = std::make_shared<Job>(shares, task);
    Offer(job, shares - 1);
    while (job->RunOne()) {
    }
    job->Wait();
    Withdraw(job);
  }

  // fork's three moments: nothing may hold the queue while the process is
  // copied; the child's copy has no threads and is left as it is.
  void LockForFork() { mutex.lock(); }
  void UnlockAfterFork() { mutex.unlock(); }

private:
  void Offer(const std::shared_ptr<Job>& job, int32_t helpers) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      jobs.push_back(job);
      while (threads < helpers && Start()) ++threads;
    }
    for (int32_t h = 0; h < helpers; ++h) wake.notify_one();
  }

  bool Start() {
    try {
      std::thread([this] { Serve(); }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  void Withdraw(const std::shared_ptr<Job>& job) {
    const std::lock_guard<std::mutex> lock(mutex);
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (*it == job) {
        jobs.erase(it);
        return;
      }
    }
  }

  // A pool thread: takes shares of the oldest call with some left.
  void Serve() {
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return !jobs.empty(); });
        job = jobs.front();
        if (job->Claimed()) {
          jobs.pop_front();
          continue;
        }
      }
      job->RunOne();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::shared_ptr<Job>> jobs;
  int32_t threads = 0;
  // The pool a forked child left behind, kept (never used) so that it is
  // not a leak.
  Pool* const previous;
};

// The process's pool, made at its first use, and again in a forked child.
std::mutex poolMutex;
Pool* pool = nullptr;
Pool* abandoned = nullptr;

void PrepareFork() {
  poolMutex.lock();
  if (pool != nullptr) pool->LockForFork();
}

void ParentAfterFork() {
  if (pool != nullptr) pool->UnlockAfterFork();
  poolMutex.unlock();
}

void ChildAfterFork() {
  // The old pool's threads were not copied: its next user makes a new one.
  if (pool != nullptr) abandoned = pool;
  pool = nullptr;
  poolMutex.unlock();
}

// Registered as the library is loaded, before any thread can reach the
// pool. Registering at the pool's first use instead left a window: a fork
// by another thread while the first user was inside the registration's
// static initialisation left the child's copy of its guard taken, and the
// child's first call waiting on it for ever.
[[maybe_unused]] const int forkHandlers =
    pthread_atfork(PrepareFork, ParentAfterFork, ChildAfterFork);

Pool& ThePool() {
  const std::lock_guard<std::mutex> lock(poolMutex);
  if (pool == nullptr) pool = new Pool(abandoned);
  return *pool;
}

}  // namespace

void RunShares(int32_t shares, const std::function<void(int32_t)>& task) {
  if (shares <= 0) return;
  if (shares == 1) {
    task(0);
    return;
  }
  ThePool().Run(shares, task);
}

}  // namespace talvo::threads

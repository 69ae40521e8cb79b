// The library's pool of threads: every share run once, shares running at
// once on threads of their own, failures passed back, calls from many
// threads at once and from within a share, and a forked child's pool.
#include "model/threads/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace {

using talvo::threads::RunShares;

// Whether `shares` shares of one call were all running at the same moment:
// each does `each`, then waits (a generous while, never forever) until all
// have arrived.
bool AllRunAtOnce(int32_t shares, const std::function<void()>& each = [] {}) {
  std::mutex mutex;
  std::condition_variable arrived;
  int32_t present = 0;
  std::atomic<bool> met{true};
  RunShares(shares, [&](int32_t) {
    each();
    std::unique_lock<std::mutex> lock(mutex);
    ++present;
    arrived.notify_all();
    if (!arrived.wait_for(lock, std::chrono::seconds(20), [&] { return present == shares; })) {
      met = false;
    }
  });
  return met.load();
}

// How many times each share of a call of `shares` ran.
std::vector<int> RunCounts(int32_t shares) {
  std::vector<std::atomic<int>> counts(static_cast<std::size_t>(shares));
  RunShares(shares, [&](int32_t share) { ++counts[static_cast<std::size_t>(share)]; });
  std::vector<int> result;
  for (const std::atomic<int>& count : counts) result.push_back(count.load());
  return result;
}

}  // namespace

TEST(ThreadPool, RunsEveryShareOnceCallAfterCall) {
  for (int call = 0; call < 500; ++call) {
    const int32_t shares = 1 + call % 9;
    EXPECT_EQ(RunCounts(shares), std::vector<int>(static_cast<std::size_t>(shares), 1))
        << "call " << call;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(RunCounts(0).empty());
}

// Shares that each wait for all the others cannot end unless as many
// threads run them. The threads are kept: over calls of four shares at
// once, the pool's threads (at most those the largest call asked for)
// each serve several calls, where threads started for each call would
// each serve one.
TEST(ThreadPool, SharesRunAtOnceOnThreadsKeptBetweenCalls) {
  ASSERT_TRUE(AllRunAtOnce(8));
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<int> mostCallsOfAHelper{0};
  const auto count = [&] {
    thread_local int calls = 0;
    if (std::this_thread::get_id() == caller) return;
    const int mine = ++calls;
    int most = mostCallsOfAHelper.load();
    while (mine > most && !mostCallsOfAHelper.compare_exchange_weak(most, mine)) {
    }
  };
  for (int call = 0; call < 30; ++call) ASSERT_TRUE(AllRunAtOnce(4, count));
  EXPECT_GE(mostCallsOfAHelper.load(), 2);
}

TEST(ThreadPool, PassesBackAFailureOnceEveryShareHasEnded) {
  std::atomic<int> ran{0};
  const auto call = [&] {
    RunShares(6, [&](int32_t share) {
      ++ran;
      if (share == 3) throw std::runtime_error("share 3 failed");
    });
  };
  EXPECT_THROW(call(), std::runtime_error);
  EXPECT_EQ(ran.load(), 6);
  EXPECT_TRUE(AllRunAtOnce(6)) << "the pool works on after a failure";
}

// Callers on eight threads at once, each summing its own shares: every
// caller's sum is its own, whatever threads ran its shares.
TEST(ThreadPool, ServesCallersOnManyThreadsAtOnce) {
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int c = 0; c < 8; ++c) {
    callers.emplace_back([&, c] {
      for (int call = 0; call < 200; ++call) {
        const int32_t shares = 2 + (c + call) % 7;
        std::vector<int64_t> parts(static_cast<std::size_t>(shares));
        RunShares(shares, [&](int32_t s) { parts[static_cast<std::size_t>(s)] = (c + 1) * (s + 1); });
        // (c + 1) * (1 + 2 + ... + shares)
        const int64_t expected = int64_t{c + 1} * shares * (shares + 1) / 2;
        if (std::accumulate(parts.begin(), parts.end(), int64_t{0}) != expected) ++wrong;
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ThreadPool, AShareMayCallAgain) {
  std::atomic<int> inner{0};
  RunShares(4, [&](int32_t) { RunShares(5, [&](int32_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 20);
}

// A child forked after the pool has threads has none of them: its calls
// must run on threads of its own, shares at once.
TEST(ThreadPool, AForkedChildGetsAPoolOfItsOwn) {
  ASSERT_TRUE(AllRunAtOnce(4));
  ASSERT_EQ(InChild([] { return AllRunAtOnce(4) && AllRunAtOnce(3); }), "passed");
  EXPECT_EQ(InChild([] {
              return InChild([] { return AllRunAtOnce(4); }) == "passed" && AllRunAtOnce(4);
            }),
            "passed")
      << "a grandchild, forked from a child that made its own pool";
  EXPECT_TRUE(AllRunAtOnce(4)) << "the parent's pool after its children";
}

// Forks while another thread calls the pool without pause: whatever the
// pool was doing at the fork, the child's calls complete.
TEST(ThreadPool, ForksWhileAnotherThreadCallsItLeaveAWorkingChild) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer cannot follow a child's new threads when the parent's other "
                  "threads were running at the fork (it reports their ids as in use)";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's own thread registry may be held by another thread at the "
                  "fork, and then the child's new threads never start";
#endif
  std::atomic<bool> done{false};
  std::thread busy([&] {
    while (!done.load()) RunShares(3, [](int32_t) {});
  });
  for (int fork = 0; fork < 20; ++fork) {
    const std::string child = InChild([] { return AllRunAtOnce(3); });
    EXPECT_EQ(child, "passed") << "fork " << fork;
    if (child != "passed") break;
  }
  done = true;
  busy.join();
}

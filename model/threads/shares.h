#ifndef TALVO_MODEL_THREADS_SHARES_H
#define TALVO_MODEL_THREADS_SHARES_H

#include <algorithm>
#include <cstdint>

#include "talvo/cores.h"

namespace talvo::threads {

// What sharing work among threads costs, in weight terms (a multiply and
// an add each) of the work itself. Waking the pool's threads takes one
// wait for them all, however many (their wake-ups overlap), and a little
// of the caller's time for each: so work is shared only from
// `sharedFrom` terms, where the wait is a small part, and then among as
// many of the usable cores as give each at least `perThread` terms.
struct ShareCosts {
  int64_t sharedFrom;
  int64_t perThread;
};

// An evaluation's share is one run of rows.
inline constexpr ShareCosts kEvaluationCosts{int64_t{1} << 17, int64_t{1} << 13};
// A training epoch's shares add their sums in turn and start again every
// epoch; its terms count a row's three passes (forward, deltas, slopes).
inline constexpr ShareCosts kTrainingCosts{int64_t{1} << 19, int64_t{1} << 15};

// The threads to share `terms` weight terms among, in at most `most`
// shares: `requested` when it is positive; for 0, as `costs` choose. At
// least 1.
inline int32_t ThreadsFor(int64_t terms, const ShareCosts& costs, int32_t requested,
                          int64_t most) {
  int64_t threads = requested;
  if (requested <= 0) {
    // The core count is asked for only for work worth sharing: a small
    // call (one row) must not pay for reading the affinity mask.
    threads = terms < costs.sharedFrom
                  ? 1
                  : std::min<int64_t>(UsableCores(), terms / costs.perThread);
  }
  return static_cast<int32_t>(std::max<int64_t>(1, std::min(threads, most)));
}

}  // namespace talvo::threads

#endif

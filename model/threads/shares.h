#ifndef TALVO_MODEL_THREADS_SHARES_H
#define TALVO_MODEL_THREADS_SHARES_H

#include <algorithm>
#include <cstdint>

#include "talvo/cores.h"

namespace talvo::threads {

// The least work, in weight terms (a multiply and an add each), worth
// handing to a thread of the pool: waking one and having it bring the
// network and rows into its cache costs about as much as a tenth of this.
// An evaluation's share is one run of rows; a training epoch's shares add
// their sums in turn and start again every epoch, so they need more.
inline constexpr int64_t kMinEvaluationTermsPerThread = int64_t{1} << 16;
inline constexpr int64_t kMinTrainingTermsPerThread = int64_t{1} << 18;

// The threads to share `terms` weight terms among, in at most `most`
// shares: `requested` when it is positive; for 0, as many of the usable
// cores as the work keeps busy at `minTerms` each. At least 1.
inline int32_t ThreadsFor(int64_t terms, int64_t minTerms, int32_t requested, int64_t most) {
  int64_t threads = requested;
  if (requested <= 0) {
    const int64_t byWork = terms / minTerms;
    // The core count is asked for only when the work is worth a second
    // thread: a small call (one row) must not pay for reading the mask.
    threads = byWork < 2 ? 1 : std::min<int64_t>(UsableCores(), byWork);
  }
  return static_cast<int32_t>(std::max<int64_t>(1, std::min(threads, most)));
}

}  // namespace talvo::threads

#endif

#ifndef TALVO_MODEL_TRAINING_FMA_CLONES_H
#define TALVO_MODEL_TRAINING_FMA_CLONES_H

// Marks a loop of fused multiply-adds to be compiled twice on x86-64, for
// processors with the FMA instructions and for the baseline, the copy
// chosen once at load. Both give the same bits (a fused multiply-add is
// one correctly rounded operation either way); the baseline copy calls the
// C library's fmaf, many times slower.
// Not under the sanitizers, whose start-up the copies' resolver would
// run before.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALVO_FMA_CLONES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TALVO_FMA_CLONES_SANITIZED 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__FMA__) && defined(__linux__) && \
    !defined(TALVO_FMA_CLONES_SANITIZED)
#define TALVO_FMA_CLONES __attribute__((target_clones("fma", "default")))
#else
#define TALVO_FMA_CLONES
#endif

#endif

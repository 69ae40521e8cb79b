#ifndef TALVO_MODEL_KERNELS_X86_TARGET_H
#define TALVO_MODEL_KERNELS_X86_TARGET_H

// Compiles everything between TALVO_BEGIN_TARGET("...") and
// TALVO_END_TARGET for the instruction sets named, as if each function
// carried __attribute__((target("..."))). Include every header before the
// region: the standard library's inline functions must stay compiled for
// the baseline, or the linker could pick an AVX-512 copy of one for the
// whole program.
#define TALVO_PRAGMA(...) _Pragma(#__VA_ARGS__)
#if defined(__clang__)
#define TALVO_BEGIN_TARGET(isas) \
  TALVO_PRAGMA(clang attribute push(__attribute__((target(isas))), apply_to = function))
#define TALVO_END_TARGET TALVO_PRAGMA(clang attribute pop)
#else
#define TALVO_BEGIN_TARGET(isas) TALVO_PRAGMA(GCC push_options) TALVO_PRAGMA(GCC target(isas))
#define TALVO_END_TARGET TALVO_PRAGMA(GCC pop_options)
#endif

// Loops over lanes and groups must unroll whatever the optimisation level,
// so that sums stay in registers.
#define TALVO_UNROLL _Pragma("GCC unroll 8")
// A small network's pass is a few hundred instructions, so its layers are
// inlined into the walk over them, and the vector path and the rule's
// fallbacks, which would only lengthen their prologues, are kept out of
// line.
#define TALVO_INLINE inline __attribute__((always_inline))
#define TALVO_OUT_OF_LINE __attribute__((noinline))

#endif

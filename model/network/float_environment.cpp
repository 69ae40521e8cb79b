// The thread's floating-point state, per processor: x86-64's MXCSR,
// AArch64's FPCR, and <cfenv> elsewhere (rounding alone).
#include "model/network/float_environment.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#else
#include <cfenv>
#endif

namespace talvo::network {
namespace {

inline void Barrier() { asm volatile("" ::: "memory"); }

#if defined(__x86_64__) || defined(_M_X64)
// Every exception masked (bits 7..12), round to nearest (13..14 clear),
// flush-to-zero (15) and denormals-are-zero (6) off, the flags clear.
constexpr unsigned kWantedMxcsr = 0x1F80u;

uint64_t SaveAndSet() {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(kWantedMxcsr);
  return saved;
}

// The flags too are as they were.
void Restore(uint64_t saved) { _mm_setcsr(static_cast<unsigned>(saved)); }
#elif defined(__aarch64__)
// RMode (bits 22..23) 0, round to nearest; FZ (24) off; FZ16 (19) and the
// trap enables (8..12, 15) off; AH and FIZ (0, 1) off.
constexpr uint64_t kClearedFpcr = (uint64_t{3} << 22) | (uint64_t{1} << 24) | (uint64_t{1} << 19) |
                                  (uint64_t{0x1F} << 8) | (uint64_t{1} << 15) | uint64_t{3};

uint64_t SaveAndSet() {
  uint64_t saved;
  asm volatile("mrs %0, fpcr" : "=r"(saved));
  const uint64_t wanted = saved & ~kClearedFpcr;
  asm volatile("msr fpcr, %0" : : "r"(wanted));
  return saved;
}

void Restore(uint64_t saved) { asm volatile("msr fpcr, %0" : : "r"(saved)); }
#else
uint64_t SaveAndSet() {
  const int saved = std::fegetround();
  std::fesetround(FE_TONEAREST);
  return static_cast<uint64_t>(saved);
}

void Restore(uint64_t saved) { std::fesetround(static_cast<int>(saved)); }
#endif

}  // namespace

FloatEnvironment::FloatEnvironment() {
  Barrier();
  saved = SaveAndSet();
  Barrier();
}

FloatEnvironment::~FloatEnvironment() {
  Barrier();
  Restore(saved);
  Barrier();
}

}  // namespace talvo::network

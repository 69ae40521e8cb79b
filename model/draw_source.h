#ifndef TALVO_MODEL_DRAW_SOURCE_H
#define TALVO_MODEL_DRAW_SOURCE_H

#include <cstdint>
#include <functional>

// The process-wide pseudo-random generator that initialises every weight.
//
// It is the ISO C example generator: a 32-bit unsigned state that starts at 1
// and, for each draw, becomes state * 1103515245 + 12345; the draw is bits
// 16..30 of the new state, an integer in 0 .. kDrawMax. Unlike the C
// library's rand, it gives the same sequence on every platform and compiler,
// so every process builds the same weights everywhere. Nothing in the model
// seeds or resets it: the order in which neurons are built alone decides
// which draws each weight gets. Like the rest of the model it is meant for
// one thread.

// Largest value a draw can take.
inline constexpr int32_t kDrawMax = 32767;

// Returns the next draw, 0 .. kDrawMax, and advances the generator.
int32_t NextDraw();

// Test hook: while alive, NextDraw returns whatever `source` returns instead
// of consulting the generator, whose state stays untouched. Overrides nest;
// destroying one restores the source that was active when it was made.
// The programs never use it.
class ScopedDrawOverride {
public:
  explicit ScopedDrawOverride(std::function<int32_t()> source);
  ~ScopedDrawOverride();
  ScopedDrawOverride(const ScopedDrawOverride&) = delete;
  ScopedDrawOverride& operator=(const ScopedDrawOverride&) = delete;

private:
  std::function<int32_t()> previous;
};

#endif

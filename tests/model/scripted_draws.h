#ifndef TALVO_TESTS_SCRIPTED_DRAWS_H
#define TALVO_TESTS_SCRIPTED_DRAWS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/draw_source.h"

// Replaces the generator for its lifetime: returns the scripted values in
// order (repeating the last one when they run out) and counts every draw.
class ScriptedDraws {
public:
  explicit ScriptedDraws(std::vector<int32_t> script)
      : state(std::make_shared<State>(State{std::move(script), 0})),
        override_([s = state] {
          const size_t i = std::min(s->taken, s->script.size() - 1);
          ++s->taken;
          return s->script.empty() ? 0 : s->script[i];
        }) {}

  // Number of draws made so far.
  size_t count() const { return state->taken; }

private:
  struct State {
    std::vector<int32_t> script;
    size_t taken;
  };
  std::shared_ptr<State> state;
  ScopedDrawOverride override_;
};

#endif

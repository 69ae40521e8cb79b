/*
 * Keeps the generator state and the active override as file-level globals; NextDraw calls the
 * override when one is set and otherwise advances the state, and each ScopedDrawOverride swaps
 * itself in, holding the source it displaced.
 */
#include "model/draw_source.h"

#include <utility>

namespace {

uint32_t generatorState = 1;
std::function<int32_t()> activeOverride;

int32_t GeneratorDraw() {
  generatorState = generatorState * 1103515245u + 12345u;
  return static_cast<int32_t>((generatorState >> 16) & 0x7FFFu);
}

}  // namespace

int32_t NextDraw() {
  return activeOverride ? activeOverride() : GeneratorDraw();
}

ScopedDrawOverride::ScopedDrawOverride(std::function<int32_t()> source)
    : previous(std::exchange(activeOverride, std::move(source))) {}

ScopedDrawOverride::~ScopedDrawOverride() {
  activeOverride = std::move(previous);
}

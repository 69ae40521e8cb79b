#ifndef TALVO_MODEL_NETWORK_FLOAT_ENVIRONMENT_H
#define TALVO_MODEL_NETWORK_FLOAT_ENVIRONMENT_H

#include <cstdint>

// The floating-point state that talvo/network.h's arithmetic assumes: round
// to nearest even, subnormals neither flushed nor read as zero. While one
// lives, the calling thread is in that state; its destructor restores
// what the thread had. Each thread that runs the arithmetic makes its own
// (the state is the thread's). Nothing floating-point may be moved across
// its construction or destruction: both are compiler barriers.
namespace talvo::network {

class FloatEnvironment {
public:
  FloatEnvironment();
  ~FloatEnvironment();
  FloatEnvironment(const FloatEnvironment&) = delete;
  FloatEnvironment& operator=(const FloatEnvironment&) = delete;

private:
  uint64_t saved;
};

}  // namespace talvo::network

#endif

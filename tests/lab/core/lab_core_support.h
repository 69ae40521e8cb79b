#ifndef TALVO_TESTS_LAB_LAB_CORE_SUPPORT_H
#define TALVO_TESTS_LAB_LAB_CORE_SUPPORT_H

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "talvo/feed_forward_net.h"
#include "talvo/network.h"

// Polls `done` every millisecond until it holds or `timeout` has passed;
// returns its last answer.
inline bool Eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Whether two weight arrays hold the same bits.
inline bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A network of the given shape holding `weights` (which must fit it).
inline talvo::Network NetHolding(int32_t inputs, int32_t outputs, int32_t hidden, int32_t width,
                                 const std::vector<float>& weights) {
  talvo::Network net(inputs, outputs, hidden, width);
  EXPECT_TRUE(net.ImportWeights(weights));
  return net;
}

// A network of `inputs` inputs and `layers` holding `weights`.
inline talvo::Network NetHolding(int32_t inputs, std::vector<talvo::Layer> layers,
                                 const std::vector<float>& weights) {
  talvo::Network net(inputs, std::move(layers));
  EXPECT_TRUE(net.ImportWeights(weights));
  return net;
}

// Weights w[i] = ((i * 37) % 19 - 9) / 8: fixed, varied, exact in float.
template <class Net>
std::vector<float> FixedWeights(const Net& net) {
  std::vector<float> w(static_cast<std::size_t>(net.CountWeights()));
  for (std::size_t i = 0; i < w.size(); ++i) {
    w[i] = static_cast<float>(static_cast<int>((i * 37) % 19) - 9) / 8.0f;
  }
  return w;
}

#endif

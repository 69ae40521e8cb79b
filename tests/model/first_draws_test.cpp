// Checks the process-wide generator from the first draw of a fresh process.
// This binary holds exactly one test so that nothing draws before it.
#include <gtest/gtest.h>

#include "talvo/feed_forward_net.h"
#include "scripted_draws.h"

namespace {

// The ISO C example generator from state 1 gives the draws 16838, 5758,
// 10113, 17515, ...; weight i is (draw 2i - draw 2i+1) / 32767 rounded to
// float. Computed independently in Python:
//   s = 1; s = (s * 1103515245 + 12345) % 2**32; draw = (s >> 16) & 0x7fff
//   float32((a - b) / 32767.0).hex()
const float kDefaultNetWeights[29] = {
    0x1.5a42b4p-2f,  -0x1.cea39ep-3f, 0x1.8d431ap-1f,  0x1.e73bcep-2f,
    0x1.7af2f6p-2f,  -0x1.391272p-2f, -0x1.7402e8p-4f, 0x1.cad396p-2f,
    0x1.e843d0p-4f,  -0x1.ad035ap-7f, 0x1.5792b0p-1f,  0x1.3e427cp-2f,
    -0x1.23fe48p-1f, 0x1.e5c3ccp-4f,  -0x1.6de2dcp-3f, 0x1.f8c3f2p-5f,
    0x1.894312p-3f,  0x1.6982d4p-3f,  0x1.134226p-5f,  -0x1.40de82p-1f,
    -0x1.86030cp-5f, 0x1.b49b6ap-1f,  -0x1.7ddefcp-1f, 0x1.5052a0p-2f,
    0x1.6c02d8p-6f,  0x1.db87b8p-1f,  -0x1.c0bb82p-2f, -0x1.62e2c6p-2f,
    -0x1.d347a6p-1f,
};
// Draws 58..61 are 10457, 1945, 14479, 29983.
const float kWeight29 = 0x1.0a0214p-2f;   // (10457 - 1945) / 32767
const float kWeight30 = -0x1.e483cap-2f;  // (14479 - 29983) / 32767

}  // namespace

TEST(FirstDraws, DefaultNetworkThenTheSequenceContinues) {
  const FeedForwardNet first;
  const std::vector<float> weights = first.ExportWeights();
  ASSERT_EQ(weights.size(), 29u);
  for (size_t i = 0; i < 29; ++i) {
    EXPECT_EQ(weights[i], kDefaultNetWeights[i]) << "weight " << i;
  }

  // A scripted override leaves the real generator where it was.
  {
    ScriptedDraws draws({10, 20});
    EXPECT_EQ(Neuron(0).weights[0], -0.00030518509f);  // -10 / 32767
  }
  EXPECT_EQ(Neuron(0).weights[0], kWeight29);

  // A second network continues the sequence rather than repeating it.
  const FeedForwardNet second;
  EXPECT_EQ(second.ExportWeights()[0], kWeight30);
}

// talvo new makes its network from the generator's first draws: its weights
// are those of FeedForwardNet(I, O, H, W) built as the first thing a fresh
// process does. This test is that fresh process, so it builds the network
// before anything else and checks one shape a run (the shape comes from the
// command line; CMake registers several).
//   talvo_new_draws_test INPUTS OUTPUTS HIDDEN_LAYERS WIDTH
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "talvo/feed_forward_net.h"
#include "talvo/files.h"
#include "talvo/network_files.h"
#include "talvo_process.h"
#include "temp_dir.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "FAIL: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return Fail("usage: talvo_new_draws_test INPUTS OUTPUTS HIDDEN_LAYERS WIDTH");
  int32_t size[4];
  for (int i = 0; i < 4; ++i) size[i] = static_cast<int32_t>(std::atoi(argv[i + 1]));
  const FeedForwardNet expected(size[0], size[1], size[2], size[3]);  // the first draws

  TempDir dir;
  const TalvoOutcome made = RunTalvo({"new", "--inputs", argv[1], "--outputs", argv[2],
                                      "--hidden-layers", argv[3], "--width", argv[4], "-o",
                                      dir / "net"});
  if (made.status != 0) {
    return Fail("talvo new exited " + std::to_string(made.status) + ": " + made.err);
  }
  const talvo::Network written = talvo::NetworkFromFile(dir / "net").net;

  const std::optional<talvo::NetworkShape> shape = written.Shape();
  // A network of no hidden layer keeps no hidden width: it reads back as 0.
  const int32_t width = size[2] == 0 ? 0 : size[3];
  if (!shape || shape->inputs != size[0] || shape->outputs != size[1] ||
      shape->hidden != size[2] || shape->width != width) {
    return Fail("the written network has other sizes");
  }
  const std::vector<float> want = expected.ExportWeights();
  const std::vector<float>& got = written.Weights();
  if (want.size() != got.size()) return Fail("the written network has another weight count");
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::memcmp(&want[i], &got[i], sizeof(float)) != 0) {
      return Fail("weight " + std::to_string(i) + " is " + std::to_string(got[i]) +
                  ", the first draws give " + std::to_string(want[i]));
    }
  }
  std::printf("talvo new %s %s %s %s: %zu weights, all the generator's first draws\n", argv[1],
              argv[2], argv[3], argv[4], want.size());
  return 0;
}

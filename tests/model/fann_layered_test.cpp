// talvo::Network and FANN's network files against the real FANN library:
// each FANN activation with a counterpart checked on one neuron; networks
// configured and trained as FANN's example programs make them, read into
// ours and evaluated by both within the bound derived below; ours written
// for FANN and evaluated by it; and what has no counterpart refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fann_peer.h"
#include "talvo/network.h"
#include "talvo/network_files.h"
#include "temp_dir.h"

namespace {

using talvo::Activation;
using talvo::Layer;
using talvo::Network;

const std::string kExamples = "/usr/share/doc/libfann-dev/examples/";

// ---- The bound ---------------------------------------------------------------
//
// Both evaluate the same real function, each in float with its own
// roundings; the bound is the sum of how far each can be from the value
// in exact arithmetic, carried through the layers to first order (u =
// 2^-24, float's unit roundoff; gamma(n) = n u / (1 - n u), the bound on
// n roundings in a row, relative to the sum of the magnitudes):
//
// - Input scaling. Ours fma(x, s, o), its s and o the floats nearest
//   FANN's map x * f/d + (f - m f/d + n): |x| |s - f/d| + |o - (f - m f/d +
//   n)| + u |x'|. FANN's ((x - m) / d + 1) * f + n, five float operations:
//   gamma(5) (((|x| + |m|) / |d| + 1) |f| + |n|).
// - A neuron's sum of n inputs and its bias, each side in float in any
//   order, fused or not: gamma(n + 1) A each, A = sum of |w| (|x| + e) over
//   the inputs and the bias; the inputs' own errors e add sum |w| e; times
//   the steepness, rounded again on each side: 2 u |steepness| A.
// - The activation moves its input's error by at most its largest slope
//   (1/4 for the logistic and its stepwise form, whose chords cannot be
//   steeper than it, 1 for the rest) and adds both sides' own rounding of
//   it, kActivationRounding below.
// - Output descaling, ours (y - o) / s (two roundings) against FANN's ((y -
//   n) / f - 1) d + m (gamma(5)), and our s and o against FANN's exact map.
constexpr double kU = 0x1p-24;
double Gamma(double n) { return n * kU / (1 - n * kU); }

// Both sides' rounding of an activation of values at most 1 in size:
// ours is model/network/README.md's bound (4.2 ulp for the logistic, 7 for
// tanh, an ulp of a value under 1 at most u); FANN's sigmoid is 1 / (1 + exp(-2v)) in float through the C
// library's exp (a product, exp, an add and a divide: 4 u) and its
// symmetric one 2 / (1 + exp(-2v)) - 1 (those, doubled, and a subtract:
// 9 u). The stepwise ones interpolate between the same points, 4 float
// operations on values under 1 on each side and the points' own rounding
// to float: 10 u a side. Linear and clipped linear round nothing.
double ActivationRounding(Activation a) {
  switch (a) {
    case Activation::kLogistic:
      return 8.2 * kU;
    case Activation::kTanh:
      return 16 * kU;
    case Activation::kStepwise:
    case Activation::kStepwiseSymmetric:
      return 20 * kU;
    default:
      return 0;
  }
}

double Slope(Activation a) {
  return a == Activation::kLogistic || a == Activation::kStepwise ? 0.25 : 1.0;
}

// The activations in double, for the magnitudes the bound needs. A
// stepwise form is within 0.005 of its sigmoid: the magnitudes, which only
// scale the rounding terms, take the sigmoid's.
double Exact(Activation a, double t) {
  switch (a) {
    case Activation::kLogistic:
    case Activation::kStepwise:
      return 1 / (1 + std::exp(-t));
    case Activation::kTanh:
    case Activation::kStepwiseSymmetric:
      return std::tanh(t);
    case Activation::kLinearPiece:
      return std::clamp(t, 0.0, 1.0);
    case Activation::kLinearPieceSymmetric:
      return std::clamp(t, -1.0, 1.0);
    default:
      return t;
  }
}

struct FannMap {
  double mean, deviation, newMin, factor;
  double Scale() const { return factor / deviation; }
  double Offset() const { return factor - mean * Scale() + newMin; }
  // FANN's rounding of its map of x, ((x - m) / d + 1) * f + n, each of
  // its five operations within u of its result, to first order; and of
  // its inverse of y, ((y - n) / f - 1) * d + m, the same way.
  double ForwardRounding(double x) const {
    return Rounding(x - mean, deviation, 1, factor, newMin);
  }
  double InverseRounding(double y) const {
    return Rounding(y - newMin, factor, -1, deviation, mean);
  }
  static double Rounding(double difference, double divisor, double one, double multiplier,
                         double added) {
    const double q = difference / divisor, p = q + one, t = p * multiplier;
    return kU * (1 + 8 * kU) *
           (2 * std::fabs(q * multiplier) + std::fabs(p * multiplier) + std::fabs(t) +
            std::fabs(t + added));
  }
};

FannMap InputMap(const fann* ann, size_t i) {
  return {ann->scale_mean_in[i], ann->scale_deviation_in[i], ann->scale_new_min_in[i],
          ann->scale_factor_in[i]};
}
FannMap OutputMap(const fann* ann, size_t i) {
  return {ann->scale_mean_out[i], ann->scale_deviation_out[i], ann->scale_new_min_out[i],
          ann->scale_factor_out[i]};
}

// The bound on |ours - FANN's| for each output of one row.
std::vector<double> Bound(const Network& net, const fann* ann, const float* raw) {
  const talvo::Scaling& s = net.GetScaling();
  const bool scaled = ann->scale_mean_in != nullptr;
  std::vector<double> x(raw, raw + net.InputCount()), e(x.size(), 0.0);
  for (size_t i = 0; scaled && i < x.size(); ++i) {
    const FannMap map = InputMap(ann, i);
    const double ours = s.inputScale.empty() ? 1.0 : s.inputScale[i];
    const double oursOffset = s.inputScale.empty() ? 0.0 : s.inputOffset[i];
    const double exact = x[i] * map.Scale() + map.Offset();
    e[i] = std::fabs(x[i]) * std::fabs(ours - map.Scale()) +
           std::fabs(oursOffset - map.Offset()) + kU * std::fabs(exact) +
           map.ForwardRounding(x[i]);
    x[i] = exact;
  }
  const float* w = net.Weights().data();
  for (const Layer& layer : net.Layers()) {
    std::vector<double> y(static_cast<size_t>(layer.width)), ey(y.size());
    for (size_t j = 0; j < y.size(); ++j, w += x.size() + 1) {
      double sum = -static_cast<double>(w[x.size()]), magnitude = std::fabs(w[x.size()]);
      double carried = 0;
      for (size_t k = 0; k < x.size(); ++k) {
        sum += w[k] * x[k];
        magnitude += std::fabs(w[k]) * (std::fabs(x[k]) + e[k]);
        carried += std::fabs(w[k]) * e[k];
      }
      const double steep = std::fabs(layer.steepness);
      const double dt = steep * (carried + 2 * Gamma(static_cast<double>(x.size()) + 1) * magnitude) +
                        2 * kU * steep * magnitude;
      y[j] = Exact(layer.activation, layer.steepness * sum);
      ey[j] = Slope(layer.activation) * dt + ActivationRounding(layer.activation);
    }
    x = std::move(y);
    e = std::move(ey);
  }
  for (size_t j = 0; scaled && j < x.size(); ++j) {
    const FannMap map = OutputMap(ann, j);
    const double os = s.outputScale.empty() ? 1.0 : s.outputScale[j];
    const double oo = s.outputScale.empty() ? 0.0 : s.outputOffset[j];
    const double ay = std::fabs(x[j]) + e[j];
    // FANN's inverse at the farther of y - e and y + e from its new_min.
    const double y = x[j] + (x[j] >= map.newMin ? e[j] : -e[j]);
    e[j] = e[j] / std::fabs(map.Scale()) + std::fabs(oo - map.Offset()) / std::fabs(os) +
           (ay + std::fabs(map.Offset())) * std::fabs(1 / os - 1 / map.Scale()) +
           2 * kU * (ay + std::fabs(oo)) / std::fabs(os) + map.InverseRounding(y);
  }
  return e;
}

struct Agreement {
  double worstDifference = 0, worstBound = 0;
  int beyondBound = 0;  // outputs farther apart than the bound
};

// Ours and FANN's on each row: FANN's fann_run does not scale, so its
// inputs go through fann_scale_input and its outputs fann_descale_output
// when the network carries scaling.
Agreement Compare(const Network& net, fann* ann, const fann_train_data* rows,
                  unsigned rowLimit = 400) {
  Agreement a;
  const bool scaled = ann->scale_mean_in != nullptr;
  for (unsigned r = 0; r < std::min(rows->num_data, rowLimit); ++r) {
    const float* raw = rows->input[r];
    const std::vector<float> ours = net.Evaluate(std::vector<float>(raw, raw + rows->num_input));
    std::vector<fann_type> in(raw, raw + rows->num_input);
    if (scaled) fann_scale_input(ann, in.data());
    const fann_type* run = fann_run(ann, in.data());
    std::vector<fann_type> theirs(run, run + fann_get_num_output(ann));
    if (scaled) fann_descale_output(ann, theirs.data());
    const std::vector<double> bound = Bound(net, ann, raw);
    if (ours.size() != theirs.size()) return {0, 0, 1 << 30};
    for (size_t k = 0; k < ours.size(); ++k) {
      const double difference = std::fabs(static_cast<double>(ours[k]) - theirs[k]);
      a.beyondBound += difference > bound[k] ? 1 : 0;
      a.worstDifference = std::max(a.worstDifference, difference);
      a.worstBound = std::max(a.worstBound, bound[k]);
    }
  }
  return a;
}

// `net` with every steepness times `factor`: a wrong mapping.
Network Mistaken(const Network& net, float factor) {
  std::vector<Layer> layers = net.Layers();
  for (Layer& layer : layers) layer.steepness *= factor;
  Network mistaken(net.InputCount(), layers);
  mistaken.ImportWeights(net.Weights());
  mistaken.SetScaling(net.GetScaling());
  return mistaken;
}

// Ours and FANN's agree within the bound on every row, and the bound is
// tight enough to tell a wrong mapping apart: with FANN's steepness taken
// as ours (half or the same), some row leaves it.
Agreement ExpectAgree(const Network& net, fann* ann, const fann_train_data* rows) {
  const Agreement a = Compare(net, ann, rows);
  EXPECT_EQ(a.beyondBound, 0) << "worst difference " << a.worstDifference << ", worst bound "
                              << a.worstBound;
  EXPECT_GT(Compare(Mistaken(net, 0.5f), ann, rows).beyondBound, 0)
      << "the bound cannot tell a steepness off by 2 apart";
  return a;
}

struct TrainDeleter {
  void operator()(fann_train_data* d) const { fann_destroy_train(d); }
};
using TrainPtr = std::unique_ptr<fann_train_data, TrainDeleter>;

TrainPtr ReadRows(const std::string& path) {
  return TrainPtr(fann_read_train_from_file(path.c_str()));
}

// ---- One neuron --------------------------------------------------------------

struct NeuronCase {
  fann_activationfunc_enum fann;
  Activation ours;
  float factor;  // our steepness over FANN's
};

void PrintTo(const NeuronCase& c, std::ostream* os) { *os << FANN_ACTIVATIONFUNC_NAMES[c.fann]; }

class OneNeuron : public testing::TestWithParam<NeuronCase> {};

// One input and one output neuron of the activation, weight 1.5 and bias
// weight -0.25 (FANN's bias neuron gives +1), at two steepnesses; on 81
// inputs over [-4, 4] FANN's fann_run and our Evaluate agree.
TEST_P(OneNeuron, MapsToItsCounterpart) {
  const NeuronCase& c = GetParam();
  TempDir dir;
  TrainPtr rows(fann_create_train(81, 1, 1));
  for (unsigned r = 0; r < 81; ++r) rows->input[r][0] = -4.0f + 0.1f * static_cast<float>(r);
  for (float steepness : {0.5f, 1.75f}) {
    FannPtr ann = MakeFann({1, 1});
    fann_set_activation_function_output(ann.get(), c.fann);
    fann_set_activation_steepness_output(ann.get(), steepness);
    fann_set_weight(ann.get(), 0, 2, 1.5f);
    fann_set_weight(ann.get(), 1, 2, -0.25f);
    ASSERT_EQ(fann_save(ann.get(), (dir / "one.net").c_str()), 0);
    const Network net = talvo::NetworkFromFile(dir / "one.net").net;
    ASSERT_EQ(net.Layers().size(), 1u);
    EXPECT_EQ(net.Layers()[0], (Layer{1, c.ours, c.factor * steepness}));
    EXPECT_EQ(net.Weights(), (std::vector<float>{1.5f, 0.25f}));
    ExpectAgree(net, ann.get(), rows.get());
  }
}

INSTANTIATE_TEST_SUITE_P(
    FannLayered, OneNeuron,
    testing::Values(NeuronCase{FANN_SIGMOID, Activation::kLogistic, 2},
                    NeuronCase{FANN_SIGMOID_SYMMETRIC, Activation::kTanh, 1},
                    NeuronCase{FANN_LINEAR, Activation::kLinear, 1},
                    NeuronCase{FANN_LINEAR_PIECE, Activation::kLinearPiece, 1},
                    NeuronCase{FANN_LINEAR_PIECE_SYMMETRIC, Activation::kLinearPieceSymmetric, 1},
                    NeuronCase{FANN_SIGMOID_STEPWISE, Activation::kStepwise, 2},
                    NeuronCase{FANN_SIGMOID_SYMMETRIC_STEPWISE, Activation::kStepwiseSymmetric,
                               1}),
    [](const auto& info) { return std::string(FANN_ACTIVATIONFUNC_NAMES[info.param.fann]); });

// ---- FANN's example networks --------------------------------------------------

// A network configured and briefly trained as one of FANN's example
// programs makes it, the rows it is compared on, and the layers ours must
// read it as.
struct Example {
  const char* name;
  std::function<FannPtr(const fann_train_data*)> make;
  std::string trainPath, rowsPath;
  std::vector<Layer> layers;  // widths from the data set, here 0
};

void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

void TrainEpochs(fann* ann, fann_train_data* data, int epochs) {
  for (int i = 0; i < epochs; ++i) fann_train_epoch(ann, data);
}

std::vector<Example> Examples() {
  const std::string xor_data = kExamples + "xor.data";
  const std::string sets = kExamples + "datasets/";
  return {
      // xor_train.c: 2-3-1, symmetric sigmoids at steepness 1, iRPROP, a bit
      // limit stop.
      {"xor_train",
       [](const fann_train_data*) {
         FannPtr ann = MakeFann({2, 3, 1});
         fann_set_activation_steepness_hidden(ann.get(), 1);
         fann_set_activation_steepness_output(ann.get(), 1);
         fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_activation_function_output(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_train_stop_function(ann.get(), FANN_STOPFUNC_BIT);
         fann_set_bit_fail_limit(ann.get(), 0.01f);
         fann_set_training_algorithm(ann.get(), FANN_TRAIN_RPROP);
         return ann;
       },
       xor_data, xor_data,
       {Layer{3, Activation::kTanh, 1}, Layer{1, Activation::kTanh, 1}}},
      // simple_train.c: the same at FANN's default steepness 0.5.
      {"simple_train",
       [](const fann_train_data*) {
         FannPtr ann = MakeFann({2, 3, 1});
         fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_activation_function_output(ann.get(), FANN_SIGMOID_SYMMETRIC);
         return ann;
       },
       xor_data, xor_data,
       {Layer{3, Activation::kTanh, 0.5f}, Layer{1, Activation::kTanh, 0.5f}}},
      // steepness_train.c: quickprop, the steepness raised as it trains.
      {"steepness_train",
       [](const fann_train_data*) {
         FannPtr ann = MakeFann({2, 3, 1});
         fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_activation_function_output(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_training_algorithm(ann.get(), FANN_TRAIN_QUICKPROP);
         fann_set_activation_steepness_hidden(ann.get(), 1.3f);
         fann_set_activation_steepness_output(ann.get(), 1.3f);
         return ann;
       },
       xor_data, xor_data,
       {Layer{3, Activation::kTanh, 1.3f}, Layer{1, Activation::kTanh, 1.3f}}},
      // mushroom.c: 125-32-2, symmetric stepwise hidden, stepwise output.
      {"mushroom",
       [](const fann_train_data* d) {
         FannPtr ann = MakeFann({d->num_input, 32, d->num_output});
         fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC_STEPWISE);
         fann_set_activation_function_output(ann.get(), FANN_SIGMOID_STEPWISE);
         return ann;
       },
       sets + "mushroom.train", sets + "mushroom.test",
       {Layer{32, Activation::kStepwiseSymmetric, 0.5f}, Layer{2, Activation::kStepwise, 1}}},
      // robot.c: 48-96-3 at FANN's defaults (the stepwise sigmoid),
      // incremental with momentum 0.4.
      {"robot",
       [](const fann_train_data* d) {
         FannPtr ann = MakeFann({d->num_input, 96, d->num_output});
         fann_set_training_algorithm(ann.get(), FANN_TRAIN_INCREMENTAL);
         fann_set_learning_momentum(ann.get(), 0.4f);
         return ann;
       },
       sets + "robot.train", sets + "robot.test",
       {Layer{96, Activation::kStepwise, 1}, Layer{3, Activation::kStepwise, 1}}},
      // scaling_train.c: 3-5-5-1, tanh hidden, a linear output, iRPROP, and
      // FANN's scaling of inputs and outputs to [-1, 1] kept with it.
      {"scaling_train",
       [](const fann_train_data* d) {
         FannPtr ann = MakeFann({d->num_input, 5, 5, d->num_output});
         fann_set_activation_function_hidden(ann.get(), FANN_SIGMOID_SYMMETRIC);
         fann_set_activation_function_output(ann.get(), FANN_LINEAR);
         fann_set_training_algorithm(ann.get(), FANN_TRAIN_RPROP);
         fann_set_scaling_params(ann.get(), d, -1, 1, -1, 1);
         return ann;
       },
       sets + "scaling.data", sets + "scaling.data",
       {Layer{5, Activation::kTanh, 0.5f}, Layer{5, Activation::kTanh, 0.5f},
        Layer{1, Activation::kLinear, 0.5f}}},
  };
}

class FannExamples : public testing::TestWithParam<Example> {};

// Made, trained and saved by FANN; read by ours as the layers the example
// set; both evaluating the example's rows alike; then written by ours,
// loaded by FANN and evaluated alike again, and read back to the same bits.
TEST_P(FannExamples, ConvertBothWaysAndEvaluateAlike) {
  const Example& example = GetParam();
  TempDir dir;
  TrainPtr train = ReadRows(example.trainPath);
  ASSERT_NE(train, nullptr);
  FannPtr made = example.make(train.get());
  if (made->scale_mean_in != nullptr) fann_scale_train(made.get(), train.get());
  TrainEpochs(made.get(), train.get(), 20);
  ASSERT_EQ(fann_save(made.get(), (dir / "fann.net").c_str()), 0);

  // FANN's file holds the scaling to six decimals: compare with the
  // network FANN itself reads from it.
  FannPtr saved = LoadedByFann(dir / "fann.net");
  ASSERT_NE(saved, nullptr);
  const talvo::ReadNetwork read = talvo::NetworkFromFile(dir / "fann.net");
  EXPECT_EQ(read.format, talvo::NetworkFormat::kFann);
  EXPECT_EQ(read.net.Layers(), example.layers);
  EXPECT_EQ(read.net.GetScaling().Empty(), made->scale_mean_in == nullptr);
  TrainPtr rows = ReadRows(example.rowsPath);
  const Agreement there = ExpectAgree(read.net, saved.get(), rows.get());

  const std::string text = talvo::FannFileText(read.net);
  dir.Write("back.net", text);
  FannPtr back = LoadedByFann(dir / "back.net");
  ASSERT_NE(back, nullptr);
  const Agreement again = ExpectAgree(read.net, back.get(), rows.get());
  const Network reread = talvo::NetworkFromText(text, "back.net").net;
  EXPECT_EQ(reread, read.net);
  char figures[96];
  std::snprintf(figures, sizeof figures, "%.3g, within %.3g",
                std::max(there.worstDifference, again.worstDifference),
                std::max(there.worstBound, again.worstBound));
  RecordProperty("worst_difference", figures);
}

INSTANTIATE_TEST_SUITE_P(FannLayered, FannExamples, testing::ValuesIn(Examples()),
                         [](const auto& info) { return std::string(info.param.name); });

// Ours, of every activation FANN has, any widths and scaling on one side
// only, written for FANN and evaluated by it alike.
TEST(FannLayered, OursOfEveryFannActivationLoadsInFann) {
  TempDir dir;
  Network net(3,
              {Layer{7, Activation::kTanh, 0.75f}, Layer{4, Activation::kStepwiseSymmetric, 1.5f},
               Layer{5, Activation::kLogistic, 3}, Layer{6, Activation::kStepwise, 0.5f},
               Layer{3, Activation::kLinearPiece, 1}, Layer{2, Activation::kLinearPieceSymmetric, 2},
               Layer{2, Activation::kLinear, 0.25f}},
              11);
  talvo::Scaling scaling;
  scaling.inputScale = {0.5f, -2, 0.01f};
  scaling.inputOffset = {0.25f, 1, -3};
  net.SetScaling(scaling);
  dir.Write("ours.net", talvo::FannFileText(net));
  FannPtr ann = LoadedByFann(dir / "ours.net");
  ASSERT_NE(ann, nullptr);
  TrainPtr rows(fann_create_train(200, 3, 2));
  for (unsigned r = 0; r < 200; ++r) {
    for (unsigned k = 0; k < 3; ++k) rows->input[r][k] = std::sin(0.37f * r + k) * 40;
  }
  ExpectAgree(net, ann.get(), rows.get());
  EXPECT_EQ(talvo::NetworkFromText(talvo::FannFileText(net), "ours.net").net, net);
}

// ---- What has no counterpart -------------------------------------------------

struct Refusal {
  const char* title;
  std::function<FannPtr()> make;
  int64_t line;
  std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.title; }

FannPtr HiddenActivation(fann_activationfunc_enum activation) {
  FannPtr ann = MakeFann({2, 2, 1});
  fann_set_activation_function_hidden(ann.get(), activation);
  return ann;
}

std::vector<Refusal> Refusals() {
  const std::string none = ", which has no counterpart here: only 0 (FANN_LINEAR), 3 "
                           "(FANN_SIGMOID), 4 (FANN_SIGMOID_STEPWISE), 5 (FANN_SIGMOID_SYMMETRIC), "
                           "6 (FANN_SIGMOID_SYMMETRIC_STEPWISE), 12 (FANN_LINEAR_PIECE) or 13 "
                           "(FANN_LINEAR_PIECE_SYMMETRIC) convert";
  // Neurons 0 and 1 are the inputs, 2 their bias neuron, 3 the first hidden
  // neuron; the neurons line is line 35.
  const auto hidden = [&](fann_activationfunc_enum a) {
    return Refusal{FANN_ACTIVATIONFUNC_NAMES[a], [a] { return HiddenActivation(a); }, 35,
                   "neuron 3 (neuron 0 of layer 1) has activation function " +
                       std::to_string(a) + " (" + FANN_ACTIVATIONFUNC_NAMES[a] + ")" + none};
  };
  return {
      hidden(FANN_THRESHOLD),
      hidden(FANN_THRESHOLD_SYMMETRIC),
      hidden(FANN_GAUSSIAN),
      hidden(FANN_GAUSSIAN_SYMMETRIC),
      hidden(FANN_GAUSSIAN_STEPWISE),
      hidden(FANN_ELLIOT),
      hidden(FANN_ELLIOT_SYMMETRIC),
      hidden(FANN_SIN_SYMMETRIC),
      hidden(FANN_COS_SYMMETRIC),
      hidden(FANN_SIN),
      hidden(FANN_COS),
      {"Shortcut", [] { return FannPtr(fann_create_shortcut(2, 2, 1)); }, 5,
       "network_type=1: only layered networks (network_type=0) convert"},
      {"MixedActivations",
       [] {
         FannPtr ann = HiddenActivation(FANN_SIGMOID);
         fann_set_activation_function(ann.get(), FANN_SIGMOID_SYMMETRIC, 1, 1);
         return ann;
       },
       35,
       "neuron 4 (neuron 1 of layer 1) has activation function 5 (FANN_SIGMOID_SYMMETRIC) at "
       "steepness 5.00000000000000000000e-01 and neuron 0 of its layer 3 (FANN_SIGMOID) at "
       "steepness 5.00000000000000000000e-01: only layers whose neurons share one activation "
       "function and steepness convert"},
      {"MixedSteepness",
       [] {
         FannPtr ann = HiddenActivation(FANN_SIGMOID);
         fann_set_activation_steepness(ann.get(), 0.75f, 1, 1);
         return ann;
       },
       35,
       "neuron 4 (neuron 1 of layer 1) has activation function 3 (FANN_SIGMOID) at steepness "
       "7.50000000000000000000e-01 and neuron 0 of its layer 3 (FANN_SIGMOID) at steepness "
       "5.00000000000000000000e-01"},
  };
}

class FannRefusals : public testing::TestWithParam<Refusal> {};

TEST_P(FannRefusals, AreRefusedSayingWhatDoesNotFit) {
  const Refusal& r = GetParam();
  TempDir dir;
  FannPtr ann = r.make();
  ASSERT_EQ(fann_save(ann.get(), (dir / "fann.net").c_str()), 0);
  try {
    talvo::NetworkFromFile(dir / "fann.net");
    ADD_FAILURE() << "no error";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.line(), r.line) << e.what();
    EXPECT_EQ(e.message().substr(0, r.message.size()), r.message) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(FannLayered, FannRefusals, testing::ValuesIn(Refusals()),
                         [](const auto& info) { return std::string(info.param.title); });

// FANN 2.2 has no function for these: their export is refused.
TEST(FannLayered, ReluLeakyReluAndSoftmaxHaveNoFannFile) {
  for (Activation a : {Activation::kRelu, Activation::kLeakyRelu, Activation::kSoftmax}) {
    const Network net(2, {Layer{3, Activation::kTanh, 1}, Layer{2, a, 1}});
    try {
      talvo::FannFileText(net);
      ADD_FAILURE() << "no error for " << talvo::ActivationName(a);
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()),
                std::string("cannot write the network as a FANN file: layer 1 is ") +
                    talvo::ActivationName(a) +
                    ", which FANN 2.2 has no activation function for: a FANN file holds linear, "
                    "logistic, stepwise, tanh, stepwise-symmetric, linear-piece or "
                    "linear-piece-symmetric layers");
    }
  }
}

}  // namespace

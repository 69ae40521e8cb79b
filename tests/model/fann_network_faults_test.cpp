// FANN network files that do not convert: networks of other forms, made and
// saved by the real FANN library, and malformed files, each refused with a
// FileError naming the file, the line and what does not fit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include "fann_peer.h"
#include "model/files/fann_network_format.h"
#include "model/files/text_source.h"
#include "talvo/fann_network.h"
#include "talvo/files.h"
#include "temp_dir.h"

namespace {

// Loading `path` throws a FileError for `path`, line `line`, whose message
// holds `mentions`.
void ExpectRefused(const std::string& path, int line, const std::string& mentions) {
  try {
    talvo::LoadFannNetwork(path);
    ADD_FAILURE() << "accepted";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(e.line(), line) << e.what();
    EXPECT_NE(e.message().find(mentions), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()), path + ":" + std::to_string(line) + ": " + e.message());
  }
}

// ---- Networks FANN makes that ours cannot be ------------------------------

struct FannCase {
  const char* name;
  std::function<FannPtr()> make;
  // fann_save, or fann_save_to_fixed; either returns -1 for a failure.
  std::function<int(fann*, const char*)> save;
  int line;
  const char* mentions;
};

void PrintTo(const FannCase& c, std::ostream* os) { *os << c.name; }

// 2 inputs, a hidden layer of 3, 1 output, in the one form that converts,
// then changed by `change`.
std::function<FannPtr()> Convertible(std::function<void(fann*)> change) {
  return [change] {
    FannPtr ann = MakeFann({2, 3, 1});
    MakeConvertible(ann.get());
    change(ann.get());
    return ann;
  };
}

// FANN's files of such a network: line 1 the format, 2 to 34 the header
// (num_layers on 2, network_type on 5, layer_sizes on 33, scale_included
// on 34), 35 the neurons (0 to 2 the inputs and their bias, 3 to 6 the
// hidden layer and its bias, 7 and 8 the output and its bias), 36 the
// connections. A scaled network puts its eight scaling lines after 34.
const FannCase kFannCases[] = {
    {"SymmetricSigmoidHidden",
     Convertible([](fann* a) { fann_set_activation_function_hidden(a, FANN_SIGMOID_SYMMETRIC); }),
     fann_save, 35,
     "neuron 3 (neuron 0 of layer 1) has activation function 5 (FANN_SIGMOID_SYMMETRIC): only 3 "
     "(FANN_SIGMOID) converts"},
    {"LinearOutput",
     Convertible([](fann* a) { fann_set_activation_function_output(a, FANN_LINEAR); }), fann_save,
     35, "neuron 7 (neuron 0 of layer 2) has activation function 0 (FANN_LINEAR)"},
    // fann_create_standard's own activation.
    {"FannsDefaultActivation", [] { return MakeFann({2, 3, 1}); }, fann_save, 35,
     "neuron 3 (neuron 0 of layer 1) has activation function 4 (FANN_SIGMOID_STEPWISE)"},
    {"OtherHiddenSteepness",
     Convertible([](fann* a) { fann_set_activation_steepness_hidden(a, 0.25f); }), fann_save, 35,
     "neuron 3 (neuron 0 of layer 1) has activation steepness 2.50000000000000000000e-01: only "
     "0.5 converts"},
    {"OtherOutputSteepness",
     Convertible([](fann* a) { fann_set_activation_steepness_output(a, 1.0f); }), fann_save, 35,
     "neuron 7 (neuron 0 of layer 2) has activation steepness 1.00000000000000000000e+00"},
    {"UnequalHiddenWidths",
     [] {
       FannPtr ann = MakeFann({2, 3, 4, 1});
       MakeConvertible(ann.get());
       return ann;
     },
     fann_save, 33,
     "hidden layer 2 has 4 neurons and hidden layer 1 has 3 (bias neurons not counted)"},
    {"Shortcut",
     [] {
       FannPtr ann(fann_create_shortcut(3, 2, 3, 1));
       MakeConvertible(ann.get());
       return ann;
     },
     fann_save, 5, "network_type=1: only layered networks (network_type=0) convert"},
    // Half the connections of a full network, drawn with FANN's rand().
    {"NotFullyConnected",
     [] {
       std::srand(1);
       FannPtr ann(fann_create_sparse(0.5f, 3, 2, 3, 1));
       MakeConvertible(ann.get());
       return ann;
     },
     fann_save, 35, "inputs, expected 3: one from each neuron of layer 0, its bias neuron included"},
    {"Scaled",
     Convertible([](fann* a) {
       fann_train_data* data = fann_create_train(2, 2, 1);
       data->input[0][0] = 0, data->input[0][1] = 3, data->input[1][0] = 2, data->input[1][1] = 5;
       data->output[0][0] = 0, data->output[1][0] = 1;
       fann_set_scaling_params(a, data, -1, 1, -1, 1);
       fann_destroy_train(data);
     }),
     fann_save, 34, "scale_included=1"},
    {"FixedPoint", Convertible([](fann*) {}), fann_save_to_fixed, 1,
     "a fixed-point FANN network (\"FANN_FIX_2.0\")"},
};

class FannForms : public testing::TestWithParam<FannCase> {};

TEST_P(FannForms, AreRefusedSayingWhatDoesNotFit) {
  const FannCase& c = GetParam();
  TempDir dir;
  const FannPtr ann = c.make();
  ASSERT_NE(ann, nullptr);
  ASSERT_NE(c.save(ann.get(), dir.Path("fann.net").c_str()), -1);
  ExpectRefused(dir.Path("fann.net"), c.line, c.mentions);
}

INSTANTIATE_TEST_SUITE_P(Cases, FannForms, testing::ValuesIn(kFannCases),
                         [](const testing::TestParamInfo<FannCase>& i) { return i.param.name; });

// ---- Malformed files ------------------------------------------------------

// A network FANN saved in the form that converts, laid out as above; its
// 13 connections are those of neurons 3, 4 and 5 (three each: inputs 0, 1
// and the bias 2) and of neuron 7 (four: neurons 3 to 6).
const std::string& GoodFile() {
  static const std::string text = [] {
    TempDir dir;
    const FannPtr ann = Convertible([](fann*) {})();
    std::srand(3);
    fann_randomize_weights(ann.get(), -1.0f, 1.0f);
    return SavedByFann(ann.get(), dir, "good.net");
  }();
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// `text` with its first weight, the number after "=(0, ", replaced.
std::string WithFirstWeight(const std::string& text, const std::string& weight) {
  const size_t start = text.find("weight)=(0, ") + 12;
  return text.substr(0, start) + weight + text.substr(text.find(')', start));
}

// `text` up to and including the `count`th ") " of its last line.
std::string CutAfterConnection(const std::string& text, int count) {
  size_t at = text.find("connections (");
  for (int i = 0; i < count; ++i) at = text.find(") ", at) + 2;
  return text.substr(0, at);
}

// `text` without the last "(...) " of the line that begins with `line`.
std::string WithoutLastItem(const std::string& text, const std::string& line) {
  const size_t end = text.find('\n', text.find(line));
  const size_t start = text.rfind('(', end);
  return text.substr(0, start) + text.substr(end);
}

// `text` with `item` added at the end of the line that begins with `line`.
std::string WithItem(const std::string& text, const std::string& line, const std::string& item) {
  const size_t end = text.find('\n', text.find(line));
  return text.substr(0, end) + item + text.substr(end);
}

struct TextCase {
  const char* name;
  std::function<std::string(const std::string&)> make;  // from GoodFile()
  int line;
  const char* mentions;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

const TextCase kTextCases[] = {
    {"Empty", [](auto&) { return std::string(); }, 1, "not a FANN network file: it is empty"},
    {"OtherVersion", [](auto& t) { return Replaced(t, "FANN_FLO_2.1", "FANN_FLO_2.0"); }, 1,
     "unsupported FANN network version \"FANN_FLO_2.0\", expected \"FANN_FLO_2.1\""},
    {"NotFanns", [](auto& t) { return Replaced(t, "FANN_FLO_2.1", "talvo-network 1"); }, 1,
     "not a FANN network file: expected \"FANN_FLO_2.1\" on the first line"},
    {"MissingField", [](auto& t) { return Replaced(t, "learning_momentum=0.000000\n", ""); }, 6,
     "expected \"learning_momentum=\" and a number, found \"training_algorithm=2\""},
    {"SettingNotANumber",
     [](auto& t) { return Replaced(t, "learning_rate=0.700000", "learning_rate=0.7x"); }, 3,
     "learning_rate is not a number: \"0.7x\""},
    {"SettingNotWhole",
     [](auto& t) { return Replaced(t, "training_algorithm=2", "training_algorithm=2.5"); }, 7,
     "training_algorithm must be a whole number from 0 to 4294967295, found \"2.5\""},
    {"TwoValuesForOne", [](auto& t) { return Replaced(t, "network_type=0", "network_type=0 0"); },
     5, "expected a whole number after \"network_type=\", found 2 values"},
    {"OneLayer", [](auto& t) { return Replaced(t, "num_layers=3", "num_layers=1"); }, 2,
     "num_layers must be at least 2, an input and an output layer, found 1"},
    {"LayerCountDisagrees", [](auto& t) { return Replaced(t, "num_layers=3", "num_layers=4"); },
     33, "layer_sizes holds 3 sizes, num_layers says 4"},
    {"CascadeCountDisagrees",
     [](auto& t) {
       return Replaced(t, "functions_count=10", "functions_count=9");
     },
     30, "cascade_activation_functions holds 10 values, cascade_activation_functions_count says 9"},
    {"NegativeSize", [](auto& t) { return Replaced(t, "layer_sizes=3 4 2", "layer_sizes=3 -4 2"); },
     33, "value 1 of layer_sizes must be a whole number from 0 to 2147483647, found \"-4\""},
    {"LayerOfNoNeuron",
     [](auto& t) { return Replaced(t, "layer_sizes=3 4 2", "layer_sizes=3 0 2"); }, 33,
     "layer 1 has size 0: every FANN layer holds at least its bias neuron"},
    // 40000 hidden neurons of 3 inputs each cannot fit in what is left.
    {"SizesBeyondTheFile",
     [](auto& t) { return Replaced(t, "layer_sizes=3 4 2", "layer_sizes=3 40000 2"); }, 33,
     "the layer sizes call for 40005 neurons and 159997 connections, more than the"},
    {"CutAfterTheHeader", [](auto& t) { return t.substr(0, t.find("neurons (")); }, 33,
     "left in the file can hold"},
    {"NoConnectionsLine", [](auto& t) { return t.substr(0, t.find("connections (")); }, 36,
     "unexpected end of file, expected \"connections (connected_to_neuron, weight)=\""},
    {"CutBetweenConnections", [](auto& t) { return CutAfterConnection(t, 5); }, 36,
     "expected 13 connections as the neurons say, found 5"},
    {"CutInAWeight",
     [](auto& t) {
       const std::string cut = CutAfterConnection(t, 5);
       return cut + t.substr(cut.size(), 6);
     },
     36, "expected \")\" in connection 5 (the bias weight of neuron 4 (neuron 1 of layer 1))"},
    {"NeuronMissing", [](auto& t) { return WithoutLastItem(t, "neurons ("); }, 35,
     "expected 9 neurons as layer_sizes says, found 8"},
    {"NeuronTooMany",
     [](auto& t) { return WithItem(t, "neurons (", "(0, 0, 0)"); }, 35,
     "more than the 9 neurons layer_sizes says: \"(0, 0, 0)\""},
    {"InputNeuronWithInputs",
     [](auto& t) { return Replaced(t, "=(0, 0, 0.0", "=(3, 0, 0.0"); }, 35,
     "neuron 0 (input 0) has 3 inputs, expected none: FANN's input and bias neurons read "
     "nothing"},
    {"BiasNeuronWithInputs",
     [](auto& t) {
       return Replaced(t, "(0, 3, 5.00000000000000000000e-01)", "(4, 3, 5.00000000000000000000e-01)");
     },
     35, "neuron 6 (the bias neuron of layer 1) has 4 inputs, expected none"},
    {"SteepnessNotANumber",
     [](auto& t) {
       return Replaced(t, "(3, 3, 5.00000000000000000000e-01)", "(3, 3, 5.0e-01.1)");
     },
     35, "the activation steepness of neuron 3 (neuron 0 of layer 1) is not a number: "
         "\"5.0e-01.1\""},
    {"WeightNotANumber", [](auto& t) { return WithFirstWeight(t, "0.5x"); }, 36,
     "the weight of connection 0 (input 0 of neuron 3 (neuron 0 of layer 1)) is not a number: "
     "\"0.5x\""},
    {"WeightWithANulByte",
     [](auto& t) { return WithFirstWeight(t, std::string("0.5\0", 4) + "1"); }, 36,
     "is not a number: \"0.5\\x001\""},
    {"WeightNotFinite", [](auto& t) { return WithFirstWeight(t, "nan"); }, 36,
     "the weight of connection 0 (input 0 of neuron 3 (neuron 0 of layer 1)) is not finite"},
    {"WeightOutOfRange", [](auto& t) { return WithFirstWeight(t, "1e39"); }, 36,
     "is out of range for a float: \"1e39\""},
    {"ConnectionFromAnotherNeuron", [](auto& t) { return Replaced(t, ") (1, ", ") (2, "); }, 36,
     "connection 1 (input 1 of neuron 3 (neuron 0 of layer 1)) comes from neuron 2, expected 1 "
     "(input 1)"},
    {"ConnectionTooMany", [](auto& t) { return WithItem(t, "connections (", "(0, 0)"); }, 36,
     "more than the 13 connections the neurons read: \"(0, 0)\""},
    {"TextAfterTheConnections", [](auto& t) { return t + "layer_sizes=3 4 2\n"; }, 37,
     "unexpected text after the connections"},
};

class MalformedFiles : public testing::TestWithParam<TextCase> {};

TEST_P(MalformedFiles, AreRefusedAtTheirLine) {
  const TextCase& c = GetParam();
  TempDir dir;
  dir.Write("bad.net", c.make(GoodFile()));
  ExpectRefused(dir.Path("bad.net"), c.line, c.mentions);
}

// FANN's reader of talvo::Network shares the checks of the file's form,
// and finds each fault at the same line with the same words.
TEST_P(MalformedFiles, AreRefusedAtTheirLineAsLayeredNetworks) {
  const TextCase& c = GetParam();
  const std::string text = c.make(GoodFile());
  talvo::files::TextSource source(text, "bad.net");
  try {
    talvo::files::ReadFannLayeredNetwork(source);
    ADD_FAILURE() << "accepted";
  } catch (const talvo::FileError& e) {
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_NE(e.message().find(c.mentions), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFiles, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& i) { return i.param.name; });

// The good file itself reads, so that each case above fails by its fault
// alone.
TEST(MalformedFiles, TheirGoodFileReads) {
  const FeedForwardNet net = talvo::ParseFannNetwork(GoodFile(), "good.net");
  EXPECT_EQ(net.CountWeights(), 13);
}

}  // namespace

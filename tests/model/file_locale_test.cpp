#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "talvo/fann_network.h"
#include "talvo/files.h"

namespace {

using talvo::DataFormat;

// ',' as the decimal point and '.' grouping by thousands, as German has.
struct CommaDecimals : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Every text the files make of a network and a data set whose numbers a
// locale would spell differently (a fraction, thousands, an exponent), and
// the values read back from those texts, as bits.
struct Results {
  std::string network;
  std::string fannNetwork;
  std::string fann;
  std::string csv;
  std::vector<float> weights;
  std::vector<float> fannNetworkWeights;
  std::vector<float> fannValues;
  std::vector<float> csvValues;
};

std::vector<uint32_t> Bits(const std::vector<float>& values) {
  std::vector<uint32_t> bits(values.size());
  if (!values.empty()) std::memcpy(bits.data(), values.data(), values.size() * sizeof(float));
  return bits;
}

std::vector<float> Concatenated(const talvo::DataSet& data) {
  std::vector<float> values = data.inputs;
  values.insert(values.end(), data.outputs.begin(), data.outputs.end());
  return values;
}

Results Compute() {
  FeedForwardNet net(1, 1, 0, 0);
  EXPECT_TRUE(net.ImportWeights({1234567.5f, -2.25e-20f}));
  talvo::DataSet data;
  data.inputCount = 2;
  data.outputCount = 1;
  data.rowCount = 1;
  data.inputs = {0.5f, 1234567.5f};
  data.outputs = {-3.75e-12f};
  Results r;
  r.network = talvo::NetworkText(net);
  r.fannNetwork = talvo::FannNetworkText(net);
  r.fann = talvo::DataText(data, DataFormat::kFann);
  r.csv = talvo::DataText(data, DataFormat::kCsv);
  r.weights = talvo::ParseNetwork(r.network, "l.net").ExportWeights();
  r.fannNetworkWeights = talvo::ParseFannNetwork(r.fannNetwork, "l.fann").ExportWeights();
  r.fannValues = Concatenated(talvo::ParseData(r.fann, "l.data", DataFormat::kFann, -1, -1));
  r.csvValues = Concatenated(talvo::ParseData(r.csv, "l.csv", DataFormat::kCsv, 2, 1));
  return r;
}

void ExpectSame(const Results& expected, const Results& actual) {
  EXPECT_EQ(actual.network, expected.network);
  EXPECT_EQ(actual.fannNetwork, expected.fannNetwork);
  EXPECT_EQ(actual.fann, expected.fann);
  EXPECT_EQ(actual.csv, expected.csv);
  EXPECT_EQ(Bits(actual.weights), Bits(expected.weights));
  EXPECT_EQ(Bits(actual.fannNetworkWeights), Bits(expected.fannNetworkWeights));
  EXPECT_EQ(Bits(actual.fannValues), Bits(expected.fannValues));
  EXPECT_EQ(Bits(actual.csvValues), Bits(expected.csvValues));
}

// Sets the C library's locale for its lifetime.
class ScopedCLocale {
public:
  ScopedCLocale() : previous(std::setlocale(LC_ALL, nullptr)) {}
  ~ScopedCLocale() { std::setlocale(LC_ALL, previous.c_str()); }
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;

  // Sets the first of the usual names of locales with a decimal comma that
  // the system has; false when it has none.
  bool SetOneWithDecimalComma() {
    for (const char* name :
         {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8",
          "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8", "de_DE", "fr_FR"}) {
      if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
        return true;
      }
    }
    std::setlocale(LC_ALL, previous.c_str());
    return false;
  }

private:
  std::string previous;
};

}  // namespace

TEST(FileLocale, GlobalCppLocaleWithDecimalCommaChangesNothing) {
  const Results classic = Compute();
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  // Streams made now would write "1.234.567,5"; the files must not.
  std::ostringstream probe;
  probe << std::fixed << std::setprecision(1) << 1234567.5;
  EXPECT_EQ(probe.str(), "1.234.567,5");
  const Results commas = Compute();
  std::locale::global(previous);
  ExpectSame(classic, commas);
}

TEST(FileLocale, CLocaleWithDecimalCommaChangesNothing) {
  const Results classic = Compute();
  ScopedCLocale locale;
  if (!locale.SetOneWithDecimalComma()) {
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  // printf and strtod now use the comma.
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  EXPECT_STREQ(probe, "0,5");
  ExpectSame(classic, Compute());
}

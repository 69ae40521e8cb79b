// The activations' one table: every name reads back to its activation, and
// the lists that help and messages show are the ones `talvo new` offers.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "talvo/activation.h"

namespace {

TEST(ActivationNames, EveryNameReadsBackAndNoOtherTextDoes) {
  std::set<std::string> seen;
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    SCOPED_TRACE(a.name);
    EXPECT_TRUE(seen.insert(a.name).second) << "two activations share a name";
    EXPECT_EQ(talvo::ActivationNamed(a.name), a.activation);
    EXPECT_STREQ(talvo::ActivationName(a.activation), a.name);
  }
  EXPECT_EQ(seen.size(), 10u);
  for (const char* other : {"", "Logistic", "relu ", "sigmoid", "leaky_relu"}) {
    EXPECT_FALSE(talvo::ActivationNamed(other).has_value()) << other;
  }
}

TEST(ActivationNames, SoftmaxIsTheOnlyOneKeptOutOfHiddenLayers) {
  for (const talvo::ActivationInfo& a : talvo::Activations()) {
    EXPECT_EQ(talvo::AllowedInHiddenLayer(a.activation), a.activation != talvo::Activation::kSoftmax)
        << a.name;
    if (a.offeredHidden) {
      EXPECT_TRUE(talvo::AllowedInHiddenLayer(a.activation)) << a.name;
    }
  }
}

TEST(ActivationNames, OfferedListsReadAsHelpGivesThem) {
  EXPECT_EQ(talvo::OfferedActivationsText(false), "logistic, tanh, linear, relu or leaky-relu");
  EXPECT_EQ(talvo::OfferedActivationsText(true), "logistic, tanh, linear or softmax");
}

}  // namespace

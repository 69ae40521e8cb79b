#ifndef TALVO_TRAINING_OPTIONS_H
#define TALVO_TRAINING_OPTIONS_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvo/training.h"

// The training options as every front end shows and checks them: their
// names, help, defaults and ranges, and the algorithms' names. The talvo
// program's --NAME options, Python's NAME= keywords (with '_' for '-') and
// the lab's fields are all built from this table, so they accept the same
// values and refuse the others with the same words.
namespace talvo {

// An algorithm by the name it is chosen by, with a line of help.
struct AlgorithmInfo {
  const char* name;
  TrainingAlgorithm algorithm;
  const char* help;
};

// The algorithms, incremental, batch and rprop, in that order.
struct AlgorithmList {
  const AlgorithmInfo* first;
  std::size_t count;
  const AlgorithmInfo* begin() const { return first; }
  const AlgorithmInfo* end() const { return first + count; }
};
AlgorithmList TrainingAlgorithms();

const char* AlgorithmName(TrainingAlgorithm algorithm);
// The algorithm called `name` exactly; none for any other text.
std::optional<TrainingAlgorithm> AlgorithmNamed(std::string_view name);

enum class OptionKind {
  kAlgorithm,  // one of the algorithms' names
  kFlag,       // on or off, off by default
  kReal,       // a decimal number in the option's range
  kWhole,      // a whole number from 0 to the option's largest
};

// One training option. `help` is a sentence or two, its lines at most 62
// characters, without the default, which DefaultText gives. Every function
// below that takes an OptionInfo takes an entry of TrainingOptionTable()
// (the table knows its entries by their place in it), never a copy.
struct OptionInfo {
  const char* name;         // "target-error"
  const char* placeholder;  // "E", standing for the value in a usage line
  const char* help;
  OptionKind kind;
};

// The options in the order that help lists them.
struct OptionList {
  const OptionInfo* first;
  std::size_t count;
  const OptionInfo* begin() const { return first; }
  const OptionInfo* end() const { return first + count; }
};
OptionList TrainingOptionTable();

// The entry of the table named `name`; nullptr for any other name.
const OptionInfo* TrainingOptionNamed(std::string_view name);

// The value of `option` in `options` as text that SetOption reads back:
// the shortest decimal of a number, an algorithm's name, "on" or "off".
std::string OptionValueText(const TrainingOptions& options, const OptionInfo& option);
// Its value in TrainingOptions{}.
std::string DefaultText(const OptionInfo& option);
// The option's help as every front end shows it: `help`, and for the
// algorithm a line of each algorithm's help after it.
std::string HelpText(const OptionInfo& option);
// What the option's values must be: "a number, at least 0 and below 1",
// "a whole number from 0 to 18446744073709551615", "incremental, batch or
// rprop".
std::string RangeText(const OptionInfo& option);

// The outcome of setting or checking an option. `message` says what is
// wrong without naming the option, each front end putting its own name
// for it in front ("'x' is not a number", "must be at least 0, not -1").
struct OptionCheck {
  enum Status {
    kOk,
    kNotAValue,   // the text is not a value of the option's kind at all
    kBelowRange,  // a value below the option's range
    kAboveRange,  // a value beyond it (beyond the type's, for a whole number)
  };
  Status status = kOk;
  std::string message;
  bool ok() const { return status == kOk; }
};

// Reads `text` as the value of `option` and, when it is one in range,
// stores it in `options`; else leaves `options` as they were. A number
// may begin with '+'; "nan" is not a number; a real's text is rounded once,
// to the option's own type.
OptionCheck SetOption(TrainingOptions& options, const OptionInfo& option, std::string_view text);
// The same for a number given as a double (a real option only; a whole
// option's value is given as its text, which cannot lose digits).
OptionCheck SetOption(TrainingOptions& options, const OptionInfo& option, double value);

// Reads `text` as a whole number from 0 to `most` as the whole-number
// options take one (digits with an optional '+'; "-0" is 0), for counts
// of a program's own that should read and be refused alike: "'1.5' is not
// a whole number", "must be a whole number from 0 to 7, not 8".
OptionCheck ReadWholeNumber(std::string_view text, uint64_t most, uint64_t& value);

// Whether the value of `option` in `options` is in its range.
OptionCheck CheckOption(const TrainingOptions& options, const OptionInfo& option);

}  // namespace talvo

#endif

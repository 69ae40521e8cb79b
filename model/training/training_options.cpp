// The table of training options and of algorithm names, and reading and
// checking an option's value against it.
#include "talvo/training_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>
#include <type_traits>
#include <variant>

#include "talvo/number_text.h"

namespace talvo {
namespace {

// The order here is the order AlgorithmChoices and HelpText list the names in; AlgorithmName and
// AlgorithmNamed both search this table.
constexpr AlgorithmInfo kAlgorithms[] = {
    {"incremental", TrainingAlgorithm::kIncremental,
     "weights change after every row (rate, momentum)"},
    {"batch", TrainingAlgorithm::kBatch, "after every epoch, by the summed slopes (rate)"},
    {"rprop", TrainingAlgorithm::kRprop, "iRPROP-, after every epoch, by steps of their own"},
};

// The range of a real option: from `least` to `most`, `most` itself
// included or not, and whether the value must be finite.
struct RealRange {
  double least;
  double most;
  bool mostIncluded;
  // When false, infinities inside least .. most pass: with kNotNegative, whose most is infinity
  // included, a target error of +infinity is accepted.
  bool finite;
};

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Any finite value, with neither bound shown in RealRangeText because both are infinite.
constexpr RealRange kFiniteRange{-kInfinity, kInfinity, true, true};
constexpr RealRange kFiniteNotNegative{0.0, kInfinity, true, true};
constexpr RealRange kNotNegative{0.0, kInfinity, true, false};
// From 0 up to but not including 1: 0.2 passes, 1 does not.
constexpr RealRange kShare{0.0, 1.0, false, false};
// Of an option that is not a real, whose range its type says.
constexpr RealRange kNotReal = kFiniteRange;

// One variant alternative per member type, so each std::visit below compiles its lambda once per
// field type.
template <class T>
using Member = T TrainingOptions::*;
using Field = std::variant<Member<TrainingAlgorithm>, Member<bool>, Member<float>,
                           Member<double>, Member<int32_t>, Member<int64_t>, Member<uint64_t>>;

// What the table knows of an option beyond its public description: where
// its value lives and its range (a real's; a whole number's is 0 to its
// type's largest).
struct OptionEntry {
  Field field;
  RealRange range;
};

// Its order must match kEntries exactly, since EntryOf pairs them by position; the static_assert
// below checks only that the counts agree.
constexpr OptionInfo kOptions[] = {
    {"algorithm", "incremental|batch|rprop", "The training algorithm", OptionKind::kAlgorithm},
    {"rate", "R", "Learning rate of incremental and batch training", OptionKind::kReal},
    {"momentum", "M", "Momentum of incremental training", OptionKind::kReal},
    {"epochs", "N", "The most epochs to run", OptionKind::kWhole},
    {"target-error", "E",
     "Stop after an epoch whose mean squared error over the\n"
     "training rows is at most this",
     OptionKind::kReal},
    {"validation", "F",
     "The share of the rows, taken from their end, held out to\n"
     "measure the validation error after every epoch",
     OptionKind::kReal},
    {"patience", "P",
     "With validation rows: stop after this many epochs without\n"
     "a better validation error, keeping the best epoch's weights\n"
     "(0: never)",
     OptionKind::kWhole},
    {"shuffle", "", "Shuffle the training rows before every epoch", OptionKind::kFlag},
    {"seed", "S", "Seed of the shuffling", OptionKind::kWhole},
    {"threads", "T",
     "Threads of batch and rprop epochs (0: as many of the cores\n"
     "this process may use as the rows are worth); the trained\n"
     "network is the same for any number",
     OptionKind::kWhole},
};

// In the order of kOptions.
const OptionEntry kEntries[] = {
    {&TrainingOptions::algorithm, kNotReal},
    {&TrainingOptions::rate, kFiniteNotNegative},
    {&TrainingOptions::momentum, kFiniteRange},
    {&TrainingOptions::maxEpochs, kNotReal},
    {&TrainingOptions::targetError, kNotNegative},
    {&TrainingOptions::validationFraction, kShare},
    {&TrainingOptions::patience, kNotReal},
    {&TrainingOptions::shuffle, kNotReal},
    {&TrainingOptions::seed, kNotReal},
    {&TrainingOptions::threads, kNotReal},
};
static_assert(std::size(kOptions) == std::size(kEntries));

// Only valid for an element of kOptions, such as one from TrainingOptionTable or
// TrainingOptionNamed: its offset in kOptions indexes kEntries, so "rate", at position 1, gets
// kEntries[1].
const OptionEntry& EntryOf(const OptionInfo& option) {
  return kEntries[static_cast<std::size_t>(&option - kOptions)];
}

// Excludes bool, so a flag falls to CheckOption's branch that accepts any value.
template <class T>
constexpr bool kWholeType = std::is_integral_v<T> && !std::is_same_v<T, bool>;

std::string AlgorithmChoices() {
  std::string text;
  for (std::size_t i = 0; i < std::size(kAlgorithms); ++i) {
    // A comma between names and "or" before the last: with the three algorithms, "incremental,
    // batch or rprop".
    if (i > 0) text += i + 1 == std::size(kAlgorithms) ? " or " : ", ";
    text += kAlgorithms[i].name;
  }
  return text;
}

std::string RealRangeText(const RealRange& r) {
  std::string text = r.finite ? "a finite number" : "a number";
  // An infinite bound is left out of the text, so kFiniteNotNegative reads "a finite number, at
  // least" followed by its lower bound only.
  if (r.least > -kInfinity) text += ", at least " + ShortestText(r.least);
  if (r.most < kInfinity) {
    text += std::string(r.least > -kInfinity ? " and " : ", ") +
            (r.mostIncluded ? "at most " : "below ") + ShortestText(r.most);
  }
  return text;
}

bool InRange(double value, const RealRange& r) {
  // NaN is never in range; an infinity is out only where the range requires a finite value.
  if (std::isnan(value) || (r.finite && !std::isfinite(value))) return false;
  return value >= r.least && (r.mostIncluded ? value <= r.most : value < r.most);
}

OptionCheck Fault(OptionCheck::Status status, std::string message) {
  return {status, std::move(message)};
}

OptionCheck OutOfRange(const OptionInfo& option, bool below, const std::string& text) {
  return Fault(below ? OptionCheck::kBelowRange : OptionCheck::kAboveRange,
               "must be " + RangeText(option) + ", not " + text);
}

// `value`, of a real option's type, checked against the option's range
// (`shown` stands for it in the message).
template <class T>
OptionCheck CheckReal(const OptionInfo& option, T value, const std::string& shown) {
  // NaN gets its own status, since it is neither below nor above a range.
  if (std::isnan(value)) return Fault(OptionCheck::kNotAValue, "'" + shown + "' is not a number");
  if (InRange(value, EntryOf(option).range)) return {};
  // Anything not in range and not below least counts as above, including +infinity for a finite
  // range.
  return OutOfRange(option, value < EntryOf(option).range.least, shown);
}

template <class T>
OptionCheck CheckWhole(const OptionInfo& option, T value) {
  // Unsigned types need no check: the range is 0 to the type's largest, which any value of it
  // meets.
  if constexpr (std::is_signed_v<T>) {
    if (value < 0) return OutOfRange(option, true, std::to_string(value));
  }
  return {};
}

// `text` without one leading '+', which std::from_chars does not take.
std::string_view Unsigned(std::string_view text) {
  // Only one '+' is removed, so "++5" still fails to parse.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return text;
}

// Whether `digits`, a number too small or too large for the type it was
// read as, is the small kind, which rounds to a zero of its sign.
bool RoundsToZero(std::string_view digits) {
  // A float read can fail where a double read succeeds: "1e-50" is outside float's range but reads
  // as a double below 1, so it counts as rounding to zero.
  double wide = 0;
  const char* last = digits.data() + digits.size();
  const std::from_chars_result read = std::from_chars(digits.data(), last, wide);
  if (read.ec == std::errc()) return std::abs(wide) < 1.0;
  // When even a double cannot hold it, a negative exponent marks the small kind: "1e-400" rounds
  // to zero, "1e400" does not.
  const std::size_t exponent = digits.find_first_of("eE");
  return exponent != std::string_view::npos && exponent + 1 < digits.size() &&
         digits[exponent + 1] == '-';
}

template <class T>
OptionCheck ReadReal(const OptionInfo& option, std::string_view text, T& value) {
  const std::string shown(text);
  const std::string_view digits = Unsigned(text);
  const char* last = digits.data() + digits.size();
  const std::from_chars_result read = std::from_chars(digits.data(), last, value);
  // Without this, "+-1" would pass: Unsigned strips the '+' and leaves "-1", which std::from_chars
  // accepts.
  const bool signTwice = !digits.empty() && digits.front() == '-' && text.front() == '+';
  // Rejects empty text, a lone "+", and trailing characters such as "1.5x".
  if (digits.empty() || read.ptr != last || signTwice) {
    return Fault(OptionCheck::kNotAValue, "'" + shown + "' is not a number");
  }
  if (read.ec == std::errc::result_out_of_range) {
    if (RoundsToZero(digits)) {
      // The zero keeps the text's sign and still goes through the range check: "-1e-50" for a
      // range starting at 0 becomes -0, which compares equal to 0 and passes.
      value = std::copysign(T{0}, digits.front() == '-' ? T{-1} : T{1});
    } else {
      // Too large in magnitude: reported as below the range when negative, above otherwise.
      return OutOfRange(option, digits.front() == '-', shown);
    }
  }
  return CheckReal(option, value, shown);
}

std::string WholeRangeText(uint64_t most) {
  return "a whole number from 0 to " + std::to_string(most);
}

template <class T>
OptionCheck ReadWhole(std::string_view text, T& value) {
  uint64_t read = 0;
  // The bound is the field's own type's largest value, and the field is written only when the read
  // succeeds.
  OptionCheck check = ReadWholeNumber(text, std::numeric_limits<T>::max(), read);
  if (check.ok()) value = static_cast<T>(read);
  return check;
}

OptionCheck ReadAlgorithm(std::string_view text, TrainingAlgorithm& value) {
  const std::optional<TrainingAlgorithm> named = AlgorithmNamed(text);
  if (!named) {
    return Fault(OptionCheck::kNotAValue,
                 "'" + std::string(text) + "' is not " + AlgorithmChoices());
  }
  value = *named;
  return {};
}

OptionCheck ReadFlag(std::string_view text, bool& value) {
  // Only the exact words are taken; "On" or "1" is refused.
  if (text != "on" && text != "off") {
    return Fault(OptionCheck::kNotAValue, "'" + std::string(text) + "' is not on or off");
  }
  value = text == "on";
  return {};
}

// Reads `text` into a value of the field's type.
template <class T>
OptionCheck Read(const OptionInfo& option, std::string_view text, T& value) {
  // Picks the reader from the field's type; whole numbers of every width share ReadWhole.
  if constexpr (std::is_same_v<T, TrainingAlgorithm>) {
    return ReadAlgorithm(text, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return ReadFlag(text, value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return ReadReal(option, text, value);
  } else {
    return ReadWhole(text, value);
  }
}

template <class T>
std::string ValueText(T value) {
  if constexpr (std::is_same_v<T, TrainingAlgorithm>) {
    return AlgorithmName(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "on" : "off";
  } else if constexpr (std::is_floating_point_v<T>) {
    return ShortestText(value);
  } else {
    return std::to_string(value);
  }
}

}  // namespace

AlgorithmList TrainingAlgorithms() { return {kAlgorithms, std::size(kAlgorithms)}; }

const char* AlgorithmName(TrainingAlgorithm algorithm) {
  for (const AlgorithmInfo& a : kAlgorithms) {
    if (a.algorithm == algorithm) return a.name;
  }
  // For a value not in kAlgorithms.
  return "?";
}

std::optional<TrainingAlgorithm> AlgorithmNamed(std::string_view name) {
  for (const AlgorithmInfo& a : kAlgorithms) {
    if (name == a.name) return a.algorithm;
  }
  return std::nullopt;
}

OptionList TrainingOptionTable() { return {kOptions, std::size(kOptions)}; }

// Returns an element of kOptions, so the result can be passed to EntryOf; an unknown name gives
// nullptr.
const OptionInfo* TrainingOptionNamed(std::string_view name) {
  for (const OptionInfo& option : kOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::string OptionValueText(const TrainingOptions& options, const OptionInfo& option) {
  return std::visit([&options](auto member) { return ValueText(options.*member); },
                    EntryOf(option).field);
}

// The value a default-constructed TrainingOptions holds, shown as OptionValueText would show it.
std::string DefaultText(const OptionInfo& option) {
  return OptionValueText(TrainingOptions{}, option);
}

std::string HelpText(const OptionInfo& option) {
  std::string help = option.help;
  if (option.kind != OptionKind::kAlgorithm) return help;
  help += ":";
  // Each algorithm on a line of its own ending in ';'.
  for (const AlgorithmInfo& a : kAlgorithms) {
    help += std::string("\n") + a.name + ": " + a.help + ";";
  }
  // The last ';' becomes the full stop.
  help.back() = '.';
  return help;
}

std::string RangeText(const OptionInfo& option) {
  return std::visit(
      [&option](auto member) -> std::string {
        using T = std::remove_reference_t<decltype(TrainingOptions{}.*member)>;
        if constexpr (std::is_same_v<T, TrainingAlgorithm>) {
          return AlgorithmChoices();
        } else if constexpr (std::is_same_v<T, bool>) {
          return "on or off";
        } else if constexpr (std::is_floating_point_v<T>) {
          return RealRangeText(EntryOf(option).range);
        } else {
          return WholeRangeText(std::numeric_limits<T>::max());
        }
      },
      EntryOf(option).field);
}

OptionCheck SetOption(TrainingOptions& options, const OptionInfo& option, std::string_view text) {
  return std::visit(
      [&](auto member) {
        // Reads into a copy and writes back only on success, so a refused value leaves the options
        // unchanged.
        auto value = options.*member;
        OptionCheck check = Read(option, text, value);
        if (check.ok()) options.*member = value;
        return check;
      },
      EntryOf(option).field);
}

OptionCheck SetOption(TrainingOptions& options, const OptionInfo& option, double value) {
  return std::visit(
      [&](auto member) -> OptionCheck {
        using T = std::remove_reference_t<decltype(options.*member)>;
        if constexpr (std::is_floating_point_v<T>) {
          // Rounded to the field's type before checking, so a double too large for a float field
          // becomes infinity and fails a finite range; the message still shows the value as given.
          const T rounded = static_cast<T>(value);
          OptionCheck check = CheckReal(option, rounded, ShortestText(value));
          if (check.ok()) options.*member = rounded;
          return check;
        } else {
          // Only real options take a number here; whole, flag and algorithm options are refused
          // whatever the value.
          return Fault(OptionCheck::kNotAValue, "must be " + RangeText(option));
        }
      },
      EntryOf(option).field);
}

OptionCheck ReadWholeNumber(std::string_view text, uint64_t most, uint64_t& value) {
  const std::string shown(text);
  const std::string_view digits = Unsigned(text);
  // A sign counts as negative only when no '+' came before it; "+-5" keeps its '-' in the
  // magnitude and is refused as not a whole number.
  const bool negative = !digits.empty() && digits.front() == '-' && text.front() != '+';
  const std::string_view magnitude = negative ? digits.substr(1) : digits;
  uint64_t read = 0;
  const char* last = magnitude.data() + magnitude.size();
  const std::from_chars_result r = std::from_chars(magnitude.data(), last, read);
  // Only digits may remain, so a second sign, an empty magnitude or trailing text is refused.
  const bool digitsOnly = !magnitude.empty() && magnitude.front() != '-' &&
                          magnitude.front() != '+' && r.ptr == last;
  if (!digitsOnly) return Fault(OptionCheck::kNotAValue, "'" + shown + "' is not a whole number");
  const auto outOfRange = [&](OptionCheck::Status status) {
    return Fault(status, "must be " + WholeRangeText(most) + ", not " + shown);
  };
  // "-0" reads as 0 and passes; any other negative, including one too large to read, is below the
  // range.
  if (negative && (read != 0 || r.ec != std::errc())) return outOfRange(OptionCheck::kBelowRange);
  // Digits beyond uint64_t, or a value above `most`, are above the range.
  if (r.ec != std::errc() || read > most) return outOfRange(OptionCheck::kAboveRange);
  value = read;
  return {};
}

// Checks only what the field's type allows to be out of range: reals against their range and
// signed whole numbers for being negative; flags and the algorithm always pass.
OptionCheck CheckOption(const TrainingOptions& options, const OptionInfo& option) {
  return std::visit(
      [&](auto member) -> OptionCheck {
        using T = std::remove_reference_t<decltype(options.*member)>;
        const T value = options.*member;
        if constexpr (std::is_floating_point_v<T>) {
          return CheckReal(option, value, ShortestText(value));
        } else if constexpr (kWholeType<T>) {
          return CheckWhole(option, value);
        } else {
          return {};
        }
      },
      EntryOf(option).field);
}

}  // namespace talvo

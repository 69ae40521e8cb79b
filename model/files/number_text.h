#ifndef TALVO_MODEL_FILES_NUMBER_TEXT_H
#define TALVO_MODEL_FILES_NUMBER_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>

// Reading and writing the numbers of network and data files. Both use
// std::from_chars and std::to_chars, which ignore the C locale and the
// global C++ locale, so a file reads the same in every locale.
namespace talvo::files {

enum class NumberStatus {
  kOk,
  // Nothing at the start of the text reads as a number.
  kNotANumber,
  // A decimal number beyond float's range.
  kOutOfRange,
  // "inf", "infinity" or "nan" (any case).
  kNotFinite,
};

struct FloatRead {
  NumberStatus status;
  float value;
  // Just past the number's text, when status is not kNotANumber.
  const char* end;
};

// Reads a float from the start of [first, last): an optional '+' or '-',
// decimal digits with an optional point and an optional exponent
// ("-1.5", ".5", "2.", "1e-45"). The text after it is left to the caller.
// A value is rounded to the nearest float; one too small for the smallest
// subnormal becomes a zero of its sign.
FloatRead ReadFloat(const char* first, const char* last);

// What is wrong with `word` as the number `what` names, when ReadFloat of
// it did not return kOk or did not read all of it: "WHAT is not a number:
// "1.5x"", "... is out of range for a float: ...", "... is not finite: ...".
std::string NumberFault(const FloatRead& read, std::string_view word, const std::string& what);

// Whether `token` is entirely a number: ReadFloat reads all of it, finite
// or not.
bool IsNumber(std::string_view token);

// Reads `token` as a whole decimal number from 0 to `max`: digits only,
// with an optional leading '+'. False when it is anything else.
bool ReadCount(std::string_view token, uint64_t max, uint64_t& value);

// Appends the shortest decimal text that reads back to exactly the bits of
// `value`, which must be finite ("-0", "1e-45", "0.1", "3.4028235e+38").
void AppendFloat(std::string& out, float value);

void AppendCount(std::string& out, uint64_t value);

// `text` in double quotes for a message: printable ASCII as it is, '"' and
// '\' escaped, any other byte as \xNN, and at most 40 bytes of it followed
// by "..." when it is longer.
std::string Quoted(std::string_view text);

}  // namespace talvo::files

#endif

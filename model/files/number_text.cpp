/*
 * Converts between text and numbers for network and data files, using std::from_chars and
 * std::to_chars. ReadFloat adds two things to from_chars: a leading '+', and turning a decimal
 * that underflows into a zero of its sign. BelowOne decides, from the digits alone, whether an
 * out-of-range read was too small or too large. NumberFault, IsNumber and ReadCount judge whole
 * tokens, AppendFloat, AppendCount and WriteShortest write numbers back, and Quoted bounds and
 * escapes words shown in messages.
 */
#include "model/files/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "talvo/number_text.h"

namespace talvo::files {

namespace {

constexpr size_t kQuotedLength = 40;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the decimal number [first, last), a nonzero one as from_chars
// read it (an optional '-', digits with an optional point, an optional
// exponent), is below 1 in magnitude: whether the power of ten of its
// first significant digit is negative.
bool BelowOne(const char* p, const char* last) {
  // Clamping keeps exponent * 10 + 9 inside int64_t however many exponent digits there are, and
  // 2^40 still outweighs the scale that any shorter run of mantissa digits can give, so the sign
  // of scale is kept.
  constexpr int64_t kExponentCap = int64_t{1} << 40;
  if (p != last && *p == '-') ++p;
  int64_t scale = 0;  // the number is 0.d... * 10^scale, d its first significant digit
  bool significant = false;
  // Every integer digit from the first nonzero one raises scale: "12.5" ends with scale 2, as
  // 0.125 * 10^2.
  for (; p != last && IsDigit(*p); ++p) {
    significant = significant || *p != '0';
    if (significant) ++scale;
  }
  if (p != last && *p == '.') {
    for (++p; p != last && IsDigit(*p); ++p) {
      // Leading fraction zeros lower scale: "0.05" gives scale -1, as 0.5 * 10^-1.
      if (!significant && *p == '0') --scale;
      significant = significant || *p != '0';
    }
  }
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool negative = p != last && *p == '-';
    if (p != last && (*p == '-' || *p == '+')) ++p;
    int64_t exponent = 0;
    for (; p != last && IsDigit(*p); ++p) {
      exponent = std::min(exponent * 10 + (*p - '0'), kExponentCap);
    }
    scale += negative ? -exponent : exponent;
  }
  // "1e-50" gives 1 - 50 = -49, so below one; "1e50" gives 51, so above.
  return scale <= 0;
}

}  // namespace

FloatRead ReadFloat(const char* first, const char* last) {
  const char* start = first;
  // std::from_chars takes no '+'; a '+' must not come before another sign.
  if (start != last && *start == '+') {
    ++start;
    // Rejects "+", "+-1" and "++1", which would otherwise reach from_chars as a signed or empty
    // text.
    if (start == last || *start == '-' || *start == '+') {
      return {NumberStatus::kNotANumber, 0.0f, first};
    }
  }
  float value = 0.0f;
  // The default general format also reads "inf", "infinity" and "nan", with no error.
  const std::from_chars_result r = std::from_chars(start, last, value);
  if (r.ec == std::errc::invalid_argument) {
    return {NumberStatus::kNotANumber, 0.0f, first};
  }
  // On out of range, r.ptr is past the matched text and value is not set, so the digits are
  // examined again.
  if (r.ec == std::errc::result_out_of_range) {
    // Out of range below 1 is below half the smallest subnormal: the
    // nearest float is a zero of the number's sign.
    if (BelowOne(start, r.ptr)) return {NumberStatus::kOk, *start == '-' ? -0.0f : 0.0f, r.ptr};
    return {NumberStatus::kOutOfRange, 0.0f, r.ptr};
  }
  // Infinities and NaNs are returned with their value, so callers can tell them from failures.
  if (!std::isfinite(value)) return {NumberStatus::kNotFinite, value, r.ptr};
  return {NumberStatus::kOk, value, r.ptr};
}

std::string NumberFault(const FloatRead& read, std::string_view word, const std::string& what) {
  // A trailing remainder, as in "1.5x", counts as not a number even when the read itself was kOk.
  if (read.status == NumberStatus::kNotANumber || read.end != word.data() + word.size()) {
    return what + " is not a number: " + Quoted(word);
  }
  if (read.status == NumberStatus::kOutOfRange) {
    return what + " is out of range for a float: " + Quoted(word);
  }
  return what + " is not finite: " + Quoted(word);
}

bool IsNumber(std::string_view token) {
  const char* last = token.data() + token.size();
  const FloatRead read = ReadFloat(token.data(), last);
  return read.status != NumberStatus::kNotANumber && read.end == last;
}

bool ReadCount(std::string_view token, uint64_t max, uint64_t& value) {
  if (!token.empty() && token.front() == '+') token.remove_prefix(1);
  // Requiring a digit first rejects "-5", "+" and "++5".
  if (token.empty() || token.front() < '0' || token.front() > '9') return false;
  const char* last = token.data() + token.size();
  const std::from_chars_result r = std::from_chars(token.data(), last, value);
  // Overflow past uint64_t gives an error code, and a value above max fails after a clean read.
  return r.ec == std::errc() && r.ptr == last && value <= max;
}

void AppendFloat(std::string& out, float value) {
  char buffer[kShortestTextRoom];
  out.append(buffer, WriteShortest(buffer, value));
}

void AppendCount(std::string& out, uint64_t value) {
  // 24 bytes hold the 20 digits of the largest uint64_t.
  char buffer[24];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  // Reading bytes as unsigned char keeps c >> 4 a valid index for bytes 0x80 and above.
  for (unsigned char c : text.substr(0, kQuotedLength)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      quoted += static_cast<char>(c);
    } else {
      quoted += "\\x";
      // A byte 0x0a becomes the four characters \x0a.
      quoted += kHex[c >> 4];
      quoted += kHex[c & 15];
    }
  }
  quoted += '"';
  if (text.size() > kQuotedLength) quoted += "...";
  return quoted;
}

}  // namespace talvo::files

namespace talvo {
namespace {

template <typename T>
char* PutShortest(char* first, T value) {
  // NaN is always written as "nan", whatever its sign bit.
  if (std::isnan(value)) return std::copy_n("nan", 3, first);
  // to_chars with no format or precision gives the shortest text that reads back to the same
  // value.
  return std::to_chars(first, first + kShortestTextRoom, value).ptr;
}

}  // namespace

char* WriteShortest(char* first, float value) { return PutShortest(first, value); }
char* WriteShortest(char* first, double value) { return PutShortest(first, value); }

}  // namespace talvo

#include "model/files/number_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace talvo::files {

namespace {

constexpr size_t kQuotedLength = 40;

// A decimal number out of float's range is an underflow when its magnitude
// is below 1; long double, with its far wider exponent, tells which.
bool Underflows(const char* first, const char* last, bool& negative) {
  long double wide = 0;
  const std::from_chars_result r = std::from_chars(first, last, wide);
  if (r.ec != std::errc() || std::fabs(wide) >= 1) return false;
  negative = std::signbit(wide);
  return true;
}

}  // namespace

FloatRead ReadFloat(const char* first, const char* last) {
  const char* start = first;
  // std::from_chars takes no '+'; a '+' must not come before another sign.
  if (start != last && *start == '+') {
    ++start;
    if (start == last || *start == '-' || *start == '+') {
      return {NumberStatus::kNotANumber, 0.0f, first};
    }
  }
  float value = 0.0f;
  const std::from_chars_result r = std::from_chars(start, last, value);
  if (r.ec == std::errc::invalid_argument) {
    return {NumberStatus::kNotANumber, 0.0f, first};
  }
  if (r.ec == std::errc::result_out_of_range) {
    bool negative = false;
    if (Underflows(start, r.ptr, negative)) {
      return {NumberStatus::kOk, negative ? -0.0f : 0.0f, r.ptr};
    }
    return {NumberStatus::kOutOfRange, 0.0f, r.ptr};
  }
  if (!std::isfinite(value)) return {NumberStatus::kNotFinite, value, r.ptr};
  return {NumberStatus::kOk, value, r.ptr};
}

std::string NumberFault(const FloatRead& read, std::string_view word, const std::string& what) {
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
  if (token.empty() || token.front() < '0' || token.front() > '9') return false;
  const char* last = token.data() + token.size();
  const std::from_chars_result r = std::from_chars(token.data(), last, value);
  return r.ec == std::errc() && r.ptr == last && value <= max;
}

void AppendFloat(std::string& out, float value) {
  // The longest shortest form of a float, "-1.17549435e-38", is 15 bytes.
  char buffer[32];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

void AppendCount(std::string& out, uint64_t value) {
  char buffer[24];
  const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, r.ptr);
}

std::string Quoted(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (unsigned char c : text.substr(0, kQuotedLength)) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      quoted += static_cast<char>(c);
    } else {
      quoted += "\\x";
      quoted += kHex[c >> 4];
      quoted += kHex[c & 15];
    }
  }
  quoted += '"';
  if (text.size() > kQuotedLength) quoted += "...";
  return quoted;
}

}  // namespace talvo::files

#ifndef TALVO_NUMBER_TEXT_H
#define TALVO_NUMBER_TEXT_H

#include <cstddef>
#include <string>

// The shortest decimal text that reads back to exactly the same float or
// double (std::to_chars), the same in every locale and on every machine:
// "0.7", "-0", "1e-45", "3.4028235e+38", "inf", "-inf", and "nan" for every
// NaN (the sign of the NaN that 0/0 gives differs between machines). Every
// number that the library and its programs print or write goes through it.
namespace talvo {

// Room enough for any of these texts (a double's takes at most 24 bytes).
inline constexpr std::size_t kShortestTextRoom = 32;

// Writes the text at `first`, which has room for kShortestTextRoom bytes,
// and returns its end.
char* WriteShortest(char* first, float value);
char* WriteShortest(char* first, double value);

inline std::string ShortestText(float value) {
  char text[kShortestTextRoom];
  return std::string(text, WriteShortest(text, value));
}
inline std::string ShortestText(double value) {
  char text[kShortestTextRoom];
  return std::string(text, WriteShortest(text, value));
}

}  // namespace talvo

#endif

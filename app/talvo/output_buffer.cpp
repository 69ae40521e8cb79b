#include "app/talvo/output_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "talvo/files.h"

namespace talvo::cli {
namespace {

constexpr std::string_view kNan = "nan";

// The shortest text of `value` at `begin`, returning its end. Every NaN is
// "nan": the sign of a NaN that 0/0 gives differs between machines.
template <typename T>
char* PutShortest(char* begin, char* end, T value) {
  if (std::isnan(value)) return std::copy(kNan.begin(), kNan.end(), begin);
  return std::to_chars(begin, end, value).ptr;
}

template <typename T>
std::string Shortest(T value) {
  char text[32];
  return std::string(text, PutShortest(text, text + sizeof text, value));
}

}  // namespace

std::string ShortestText(float value) { return Shortest(value); }
std::string ShortestText(double value) { return Shortest(value); }

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

OutputBuffer::OutputBuffer(int fd, std::string name)
    : fd_(fd), name_(std::move(name)), data_(new char[kCapacity]) {}

void OutputBuffer::Append(std::string_view text) {
  while (!text.empty()) {
    if (size_ == kCapacity) WriteOut();
    const std::size_t n = std::min(text.size(), kCapacity - size_);
    std::memcpy(data_.get() + size_, text.data(), n);
    size_ += n;
    text.remove_prefix(n);
  }
}

void OutputBuffer::AppendShortest(float value) {
  MakeRoom(kNumberRoom);
  char* begin = data_.get() + size_;
  size_ += static_cast<std::size_t>(PutShortest(begin, begin + kNumberRoom, value) - begin);
}

void OutputBuffer::AppendShortest(double value) {
  MakeRoom(kNumberRoom);
  char* begin = data_.get() + size_;
  size_ += static_cast<std::size_t>(PutShortest(begin, begin + kNumberRoom, value) - begin);
}

void OutputBuffer::AppendRow(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) Append(',');
    AppendShortest(values[i]);
  }
  Append('\n');
}

void OutputBuffer::WriteOut() {
  const std::string_view pending(data_.get(), size_);
  size_ = 0;
  if (!WriteAll(fd_, pending)) {
    throw FileError(name_, 0, std::string("cannot write: ") + std::strerror(errno));
  }
}

void OutputBuffer::Flush() { WriteOut(); }

}  // namespace talvo::cli

/*
 * Collects text in a 64 KiB buffer and passes it to write() whenever the buffer fills, through
 * WriteAll, which loops over partial writes and EINTR. Numbers are formatted straight into the
 * buffer after MakeRoom ensures kShortestTextRoom free bytes. A failed write becomes a FileError
 * naming the output.
 */
#include "app/talvo/output_buffer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "talvo/files.h"
#include "talvo/number_text.h"

namespace talvo::cli {
bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A partial write returns fewer bytes than asked for; the rest is sent on the next pass.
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
  MakeRoom(kShortestTextRoom);
  char* begin = data_.get() + size_;
  size_ += static_cast<std::size_t>(WriteShortest(begin, value) - begin);
}

void OutputBuffer::AppendShortest(double value) {
  MakeRoom(kShortestTextRoom);
  char* begin = data_.get() + size_;
  size_ += static_cast<std::size_t>(WriteShortest(begin, value) - begin);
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
  // size_ is reset before writing, so a thrown FileError leaves an empty buffer rather than one
  // that would resend the same bytes.
  size_ = 0;
  if (!WriteAll(fd_, pending)) {
    throw FileError(name_, 0, std::string("cannot write: ") + std::strerror(errno));
  }
}

void OutputBuffer::Flush() { WriteOut(); }

}  // namespace talvo::cli

#ifndef TALVO_APP_TALVO_OUTPUT_BUFFER_H
#define TALVO_APP_TALVO_OUTPUT_BUFFER_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace talvo::cli {

// Writes all of `text` to the file descriptor `fd`, retrying after
// interruptions and partial writes; false, with errno set, on failure.
bool WriteAll(int fd, std::string_view text);

// Text bound for a file descriptor, gathered in one large buffer and
// written a buffer at a time rather than formatted number by number
// through a stream. Flush() must be called at the end: it reports a
// failed write, which the destructor cannot.
class OutputBuffer {
public:
  // `name` stands for the file in errors ("standard output").
  OutputBuffer(int fd, std::string name);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(std::string_view text);
  void Append(char c) {
    if (size_ == kCapacity) WriteOut();
    data_[size_++] = c;
  }
  // The values as talvo::ShortestText writes them, separated by commas, then a
  // new line.
  void AppendRow(const float* values, std::size_t count);
  void AppendShortest(float value);
  void AppendShortest(double value);

  // Writes what is buffered; throws FileError when the write fails.
  void Flush();

private:
  static constexpr std::size_t kCapacity = std::size_t{1} << 16;

  void MakeRoom(std::size_t bytes) {
    if (kCapacity - size_ < bytes) WriteOut();
  }
  void WriteOut();

  int fd_;
  std::string name_;
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
};

}  // namespace talvo::cli

#endif

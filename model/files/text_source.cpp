/*
 * TextSource serves text from memory, an open file or standard input. Peek grows a buffer with
 * reads of at most 64 KiB until it holds enough, Skip consumes from the front, and left counts the
 * bytes remaining when the size is known. A negative fd marks a source held in memory, which is
 * ended from the start. LineReader walks a TextSource taking LF, CR and CRLF as line ends and
 * counts lines in number_. Open and read errors throw FileError with the errno message.
 */
#include "model/files/text_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "talvo/files.h"

namespace talvo::files {

namespace {

// The most one read asks for: what a reader may hold past what it looks at.
constexpr size_t kChunk = size_t{1} << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the first LF or CR of text[from, to) is, or `to`: two memchr,
// which outrun a loop over the bytes.
size_t FirstLineEnd(std::string_view text, size_t from, size_t to) {
  if (from == to) return to;  // memchr takes no null pointer, even for no bytes
  const char* begin = text.data() + from;
  const void* lf = std::memchr(begin, '\n', to - from);
  const size_t lfAt = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : to;
  // CR is only sought before the LF, so the earlier end wins: in "a\r\nb" the LF is at 2 and the
  // CR found at 1.
  const void* cr = std::memchr(begin, '\r', lfAt - from);
  return cr ? static_cast<size_t>(static_cast<const char*>(cr) - text.data()) : lfAt;
}

[[noreturn]] void Fail(const std::string& name, const char* what, int error) {
  throw FileError(name, 0, std::string(what) + ": " + std::generic_category().message(error),
                  error);
}

}  // namespace

TextSource::TextSource(std::string_view text, std::string name)
    : name_(std::move(name)), ended(true), memory(text), left(text.size()) {
  SkipByteOrderMark();
}

TextSource::TextSource(int fd, bool owned, std::string name, std::optional<uint64_t> size)
    : name_(std::move(name)), fd(fd), owned(owned), left(size) {}

// The moved-from source keeps fd -1 and owned false, so its destructor closes nothing.
TextSource::TextSource(TextSource&& other) noexcept
    : name_(std::move(other.name_)),
      fd(std::exchange(other.fd, -1)),
      owned(std::exchange(other.owned, false)),
      ended(other.ended),
      memory(other.memory),
      buffer(std::move(other.buffer)),
      start(other.start),
      left(other.left) {}

TextSource::~TextSource() {
  if (owned) ::close(fd);
}

TextSource TextSource::OpenFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path, "cannot open", errno);
  // The source is built before fstat, so a throw below closes the descriptor through its
  // destructor.
  TextSource source(fd, true, path, std::nullopt);
  struct stat info;
  if (::fstat(fd, &info) != 0) Fail(path, "cannot read", errno);
  if (S_ISDIR(info.st_mode)) Fail(path, "cannot read", EISDIR);
  // Only regular files give a size, so pipes and terminals leave left unknown.
  if (S_ISREG(info.st_mode)) source.left = static_cast<uint64_t>(info.st_size);
  source.SkipByteOrderMark();
  return source;
}

TextSource TextSource::StandardInput() {
  TextSource source(STDIN_FILENO, false, std::string(kStandardInputName), std::nullopt);
  struct stat info;
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
    // Standard input may already be partly read, so left counts from its current offset.
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at >= 0 && at <= info.st_size) source.left = static_cast<uint64_t>(info.st_size - at);
  }
  source.SkipByteOrderMark();
  return source;
}

void TextSource::SkipByteOrderMark() {
  if (Peek(kByteOrderMark.size()).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    Skip(kByteOrderMark.size());
  }
}

std::string_view TextSource::Buffered() const {
  if (fd < 0) return memory;
  return std::string_view(buffer).substr(start);
}

bool TextSource::Fill() {
  if (ended) return false;
  // Consumed bytes are dropped first, so any view taken from Buffered before a Fill no longer
  // holds.
  buffer.erase(0, start);
  start = 0;
  const size_t held = buffer.size();
  buffer.resize(held + kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + held, kChunk);
    if (got < 0 && errno == EINTR) continue;
    // errno is saved before resize can change it.
    const int error = errno;
    buffer.resize(held + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    if (got < 0) Fail(name_, "cannot read", error);
    // A zero read ends the source, and later calls return false without reading.
    ended = got == 0;
    return !ended;
  }
}

std::string_view TextSource::Peek(size_t count) {
  // The result is shorter than count only at the end of the source.
  while (Buffered().size() < count && Fill()) {
  }
  return Buffered();
}

void TextSource::Skip(size_t count) {
  if (fd < 0) {
    memory.remove_prefix(count);
  } else {
    start += count;
  }
  // left stops at zero and is never wrapped.
  if (left) *left -= std::min<uint64_t>(*left, count);
}

std::optional<uint64_t> TextSource::KnownLeft() const { return left; }

LineReader::Status LineReader::Next(size_t limit, std::string_view& line) {
  size_t scanned = 0;
  for (;;) {
    std::string_view held = source_.Buffered();
    // A line of `limit` bytes and its end lie within limit + 1 bytes.
    const size_t reach = std::min(held.size(), limit + 1);
    const size_t at = FirstLineEnd(held, scanned, reach);
    // Without a later read, a CR at the end of the buffer could be half of a CRLF. If Fill finds
    // no more input, the CR ends the line by itself.
    if (at < reach && held[at] == '\r' && at + 1 == held.size() && source_.Fill()) {
      continue;  // whether an LF follows is in the next read
    }
    if (at < reach) {
      // A Fill at the test above may have moved the buffer, so the view is taken again.
      held = source_.Buffered();
      line = held.substr(0, at);
      const bool crLf = held[at] == '\r' && at + 1 < held.size() && held[at + 1] == '\n';
      source_.Skip(at + (crLf ? 2 : 1));
      ++number_;
      return Status::kLine;
    }
    // The bytes up to reach hold no line end, so the next pass starts its search there.
    scanned = reach;
    if (held.size() > limit) {
      // The line is not consumed; line shows only its first limit bytes.
      line = held.substr(0, limit);
      ++number_;
      return Status::kTooLong;
    }
    if (!source_.Fill()) {
      // Fill moves what it holds to the front of its buffer, so `held`
      // is looked at afresh.
      held = source_.Buffered();
      if (held.empty()) return Status::kEnd;
      // A last line with no line end is still returned as a line.
      line = held;
      source_.Skip(held.size());
      ++number_;
      return Status::kLine;
    }
  }
}

// Consumes one line end if one comes next, CRLF as one, and counts a line.
void LineReader::EndLine() {
  const std::string_view held = source_.Peek(2);
  if (held.substr(0, 2) == "\r\n") {
    source_.Skip(2);
  } else if (!held.empty() && (held[0] == '\r' || held[0] == '\n')) {
    source_.Skip(1);
  }
  ++number_;
}

// Consumes lines of only spaces and tabs, counting each line it enters, and stops just before the
// first other byte. That line's leading blanks are consumed too. Returns true when input ends
// first.
bool LineReader::SkipBlankLines() {
  bool lineStart = true;
  bool afterCr = false;
  for (;;) {
    const std::string_view held = source_.Buffered();
    for (size_t i = 0; i < held.size(); ++i) {
      const char c = held[i];
      // afterCr carries across Fill, so a CRLF split between reads counts as one end.
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (lineStart) ++number_;
      lineStart = c == '\n' || c == '\r';
      if (!lineStart && c != ' ' && c != '\t') {
        source_.Skip(i);
        return false;
      }
    }
    source_.Skip(held.size());
    if (!source_.Fill()) return true;
  }
}

}  // namespace talvo::files

#ifndef TALVO_MODEL_FILES_TEXT_SOURCE_H
#define TALVO_MODEL_FILES_TEXT_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "talvo/standard_input.h"

// The text every reader of the model's files reads: from memory, a file or
// standard input, front to back, holding only what the reader looks at.
// One rule for all of them: a leading UTF-8 byte-order mark is skipped, and
// a line ends with LF, CR LF or a CR alone.
namespace talvo::files {

using talvo::kStandardInputName;

class TextSource {
public:
  // `text`, which must outlive the source, named `name` in messages.
  TextSource(std::string_view text, std::string name);
  // The file at `path`, opened for reading; throws FileError (line 0, the
  // system's reason) when it cannot be opened or is a directory.
  static TextSource OpenFile(const std::string& path);
  // Standard input, left open when the source goes.
  static TextSource StandardInput();

  TextSource(TextSource&& other) noexcept;
  TextSource& operator=(TextSource&&) = delete;
  TextSource(const TextSource&) = delete;
  ~TextSource();

  const std::string& name() const { return name_; }

  // The unread bytes held so far, valid until the next Fill or Peek.
  std::string_view Buffered() const;
  // Reads more of the input into the buffer; false at its end.
  bool Fill();
  // The unread bytes, at least `count` of them unless the input ends first.
  std::string_view Peek(size_t count);
  // Moves past `count` bytes of Buffered().
  void Skip(size_t count);
  // The bytes not yet read when that is known in advance (text in memory,
  // a regular file), else nullopt.
  std::optional<uint64_t> KnownLeft() const;

private:
  TextSource(int fd, bool owned, std::string name, std::optional<uint64_t> size);
  void SkipByteOrderMark();

  std::string name_;
  int fd = -1;
  bool owned = false;
  bool ended = false;
  std::string_view memory;  // the text of a source in memory
  std::string buffer;       // the bytes read from fd
  size_t start = 0;         // where the unread bytes start in `buffer`
  std::optional<uint64_t> left;
};

// Splits a TextSource into lines, counting them from 1.
class LineReader {
public:
  explicit LineReader(TextSource& source) : source_(source) {}

  enum class Status { kLine, kEnd, kTooLong };
  // The next line without its line end, valid until the next call on the
  // source: kLine with `line` set; kEnd at the end of the input; kTooLong
  // when the line runs past `limit` bytes (counted as a line).
  Status Next(size_t limit, std::string_view& line);
  // Ends a line that the caller read from the source itself, up to its
  // line end: moves past that, if there is one, and counts the line.
  void EndLine();
  // Reads past lines of spaces and tabs only, to the end of the input:
  // true when nothing else is left; false at the first line holding
  // anything else, whose number number() then gives, with the source at
  // that line's first byte that is not a blank.
  bool SkipBlankLines();
  // The number of the line last returned.
  int64_t number() const { return number_; }
  TextSource& source() { return source_; }

private:
  TextSource& source_;
  int64_t number_ = 0;
};

}  // namespace talvo::files

#endif

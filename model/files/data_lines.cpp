#include "model/files/data_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/files/number_text.h"
#include "talvo/files.h"

namespace talvo::files {

namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// The most bytes of a value (FANN) or a line (CSV) kept to check it
// against the data; a longer one is not looked for.
constexpr std::size_t kMostKept = 16 * 1024 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A byte's part in the lines of a text.
enum class ByteKind {
  kOrdinary,  // on a line
  kLineEnd,   // LF, CR, or the CR of CR LF: ends the line
  kNone,      // the LF of CR LF, whose CR ended the line
};

// Counts lines byte by byte, across pieces of a file.
class LineCount {
public:
  // The line of the bytes to come (from 1).
  int64_t Line() const { return line; }

  ByteKind Take(char c) {
    const bool lfOfCrLf = c == '\n' && afterCr;
    afterCr = c == '\r';
    if (lfOfCrLf) return ByteKind::kNone;
    if (c != '\n' && c != '\r') return ByteKind::kOrdinary;
    ++line;
    return ByteKind::kLineEnd;
  }

private:
  int64_t line = 1;
  bool afterCr = false;
};

// Whether `text` is a number that reads as `expected`.
bool Holds(std::string_view text, float expected) {
  const char* last = text.data() + text.size();
  const FloatRead read = ReadFloat(text.data(), last);
  return read.status == NumberStatus::kOk && read.end == last && read.value == expected;
}

// FANN's format: the value is word `3 + row * (inputs + outputs) + field`
// from 0, after the header's three.
class FannValueFinder {
public:
  explicit FannValueFinder(uint64_t word) : wanted(word) {}

  // False once the value is found or too long to keep.
  bool Take(char c) {
    if (IsSpace(c)) {
      lines.Take(c);
      if (!inWord) return true;
      inWord = false;
      return word++ != wanted;
    }
    if (!inWord) {
      inWord = true;
      if (word == wanted) line = lines.Line();
    }
    if (word != wanted) return true;
    kept += c;
    return kept.size() < kMostKept;
  }

  int64_t LineHolding(float expected) const { return Holds(kept, expected) ? line : 0; }

private:
  static bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
  }

  const uint64_t wanted;
  LineCount lines;
  uint64_t word = 0;
  bool inWord = false;
  int64_t line = 0;
  std::string kept;
};

// CSV: row `row` is the row-th line that is not blank, or the one after
// it when the file has one more such line than rows, the first being a
// header.
class CsvValueFinder {
public:
  CsvValueFinder(std::size_t row, std::size_t field) : row(row), field(field) {}

  bool Take(char c) {
    switch (lines.Take(c)) {
      case ByteKind::kLineEnd:
        EndLine(lines.Line() - 1);
        break;
      case ByteKind::kOrdinary:
        TakeOrdinary(c);
        break;
      case ByteKind::kNone:
        break;
    }
    return true;
  }

  int64_t LineHolding(std::size_t rowCount, float expected) {
    if (!current.empty() || !blank) EndLine(lines.Line());
    const std::size_t header = filled == rowCount + 1 ? 1 : 0;
    if (filled != rowCount + header || !candidates[header].line) return 0;
    return Holds(FieldOf(candidates[header].text), expected) ? candidates[header].line : 0;
  }

private:
  struct Candidate {
    int64_t line = 0;
    std::string text;
  };

  bool Keeping() const { return filled == row || filled == row + 1; }

  void TakeOrdinary(char c) {
    if (c != ' ' && c != '\t') blank = false;
    if (Keeping() && current.size() < kMostKept) current += c;
  }

  void EndLine(int64_t ended) {
    if (!blank) {
      if (Keeping() && current.size() < kMostKept) {
        candidates[filled - row] = {ended, std::move(current)};
      }
      ++filled;
    }
    current.clear();
    blank = true;
  }

  // Field `field` of a line, spaces and tabs around it left out.
  std::string_view FieldOf(std::string_view text) const {
    for (std::size_t skip = 0; skip < field; ++skip) {
      const std::size_t comma = text.find(',');
      if (comma == std::string_view::npos) return {};
      text.remove_prefix(comma + 1);
    }
    text = text.substr(0, text.find(','));
    const auto blankAt = [](std::string_view t, std::size_t i) { return t[i] == ' ' || t[i] == '\t'; };
    while (!text.empty() && blankAt(text, 0)) text.remove_prefix(1);
    while (!text.empty() && blankAt(text, text.size() - 1)) text.remove_suffix(1);
    return text;
  }

  const std::size_t row;
  const std::size_t field;
  LineCount lines;
  std::size_t filled = 0;  // lines that are not blank, ended so far
  bool blank = true;
  std::string current;
  Candidate candidates[2];
};

// A regular file opened for reading, closed with it; fd is -1 for any
// other file, and for one that cannot be opened.
class RegularFile {
public:
  explicit RegularFile(const std::string& path)
      : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) Close();
  }
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Gives every byte to `take` until it returns false or the file ends,
  // a byte-order mark at its start left out; false when reading fails.
  template <class Take>
  bool ForEachByte(Take take) const {
    std::vector<char> piece(kPieceBytes);
    for (bool first = true;; first = false) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return got == 0;
      std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
      if (first && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
      }
      for (const char c : bytes) {
        if (!take(c)) return true;
      }
    }
  }

  bool IsOpen() const { return fd >= 0; }

private:
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int fd;
};

}  // namespace

int64_t LineOfValue(const std::string& path, const DataSet& data, std::size_t row,
                    std::size_t field) {
  if (path == "-") return 0;
  const RegularFile file(path);
  if (!file.IsOpen()) return 0;
  const std::size_t in = static_cast<std::size_t>(data.inputCount);
  const std::size_t perRow = in + static_cast<std::size_t>(data.outputCount);
  const float expected =
      field < in ? data.InputsOf(row)[field] : data.OutputsOf(row)[field - in];
  if (DataFormatOf(path) == DataFormat::kFann) {
    FannValueFinder finder(3 + static_cast<uint64_t>(row) * perRow + field);
    if (!file.ForEachByte([&finder](char c) { return finder.Take(c); })) return 0;
    return finder.LineHolding(expected);
  }
  CsvValueFinder finder(row, field);
  if (!file.ForEachByte([&finder](char c) { return finder.Take(c); })) return 0;
  return finder.LineHolding(data.rowCount, expected);
}

}  // namespace talvo::files

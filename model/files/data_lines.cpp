#include "model/files/data_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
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

// Whether `text` is a number that reads as `expected`.
bool Holds(std::string_view text, float expected) {
  const char* last = text.data() + text.size();
  const FloatRead read = ReadFloat(text.data(), last);
  return read.status == NumberStatus::kOk && read.end == last && read.value == expected;
}

// Appends [first, last) to `kept`, up to kMostKept bytes in all; false
// when it would hold more.
bool Keep(std::string& kept, const char* first, const char* last) {
  const auto length = static_cast<std::size_t>(last - first);
  if (kept.size() + length > kMostKept) return false;
  kept.append(first, length);
  return true;
}

bool IsFannSpace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The first LF or CR in [p, end), or end.
const char* LineEnd(const char* p, const char* end) {
  const auto size = static_cast<std::size_t>(end - p);
  const auto* feed = static_cast<const char*>(std::memchr(p, '\n', size));
  const char* stop = feed ? feed : end;
  const auto* carriage =
      static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
  return carriage ? carriage : stop;
}

// FANN's format: the value is word `3 + row * (inputs + outputs) + field`
// from 0, after the header's three.
class FannValueFinder {
public:
  explicit FannValueFinder(uint64_t word) : wanted(word) {}

  // Reads on through `piece`; false once the value is found (or is too
  // long to keep).
  bool Take(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p != end) {
      if (inWord) {
        const char* stop = p;
        while (stop != end && !IsFannSpace(*stop)) ++stop;
        if (word == wanted && !Keep(kept, p, stop)) {
          kept.clear();  // holds no number
          return false;
        }
        p = stop;
        if (p == end) return true;
        inWord = false;
        if (word++ == wanted) return false;
      }
      if (IsFannSpace(*p)) {
        CountLineEnd(*p++);
        continue;
      }
      afterCr = false;
      inWord = true;
      if (word == wanted) line = lines;
    }
    return true;
  }

  int64_t LineHolding(float expected) const { return Holds(kept, expected) ? line : 0; }

private:
  // LF, CR and CR LF each end a line.
  void CountLineEnd(char c) {
    if (IsLineEnd(c) && !(c == '\n' && afterCr)) ++lines;
    afterCr = c == '\r';
  }

  const uint64_t wanted;
  int64_t lines = 1;  // the line being read
  bool afterCr = false;
  uint64_t word = 0;
  bool inWord = false;
  int64_t line = 0;  // the value's
  std::string kept;
};

// CSV: row `row` is the row-th line that is not blank, or the one after
// it when the first such line is a header (none of its fields a number).
class CsvValueFinder {
public:
  CsvValueFinder(std::size_t row, std::size_t field) : row(row), field(field) {}

  // Reads on through `piece`; false once the row's line has ended (or is
  // too long to keep).
  bool Take(std::string_view piece) {
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p != end) {
      if (afterCr && *p == '\n') ++p;  // the LF of a CR LF
      afterCr = false;
      const char* stop = LineEnd(p, end);
      if (!TakeText(p, stop)) return false;
      if (stop == end) return true;
      afterCr = *stop == '\r';
      if (EndLine()) return false;
      p = stop + 1;
    }
    return true;
  }

  int64_t LineHolding(float expected) {
    if (tooLong) return 0;
    if (!found && !blank) EndLine();
    return found && Holds(FieldOf(current, field), expected) ? lines - 1 : 0;
  }

private:
  // Whether the line `filled` non-blank lines in is kept: the first, for
  // telling a header, and the row's.
  bool Keeping() const { return filled == 0 || filled == target; }

  bool TakeText(const char* first, const char* last) {
    for (const char* p = first; blank && p != last; ++p) blank = *p == ' ' || *p == '\t';
    tooLong = Keeping() && !Keep(current, first, last);
    return !tooLong;
  }

  // Ends the line being read; true when it is the row's.
  bool EndLine() {
    ++lines;
    if (blank) {
      current.clear();
      return false;
    }
    if (filled == 0) target = IsHeader(current) ? row + 1 : row;
    found = filled == target;
    if (found) return true;
    ++filled;
    current.clear();
    blank = true;
    return false;
  }

  // Field `index` of a line, spaces and tabs around it left out.
  static std::string_view FieldOf(std::string_view text, std::size_t index) {
    for (std::size_t skip = 0; skip < index; ++skip) {
      const std::size_t comma = text.find(',');
      if (comma == std::string_view::npos) return {};
      text.remove_prefix(comma + 1);
    }
    text = text.substr(0, text.find(','));
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
  }

  static bool IsHeader(std::string_view text) {
    const std::size_t fields =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    for (std::size_t f = 0; f < fields; ++f) {
      if (IsNumber(FieldOf(text, f))) return false;
    }
    return true;
  }

  const std::size_t row;
  const std::size_t field;
  int64_t lines = 1;  // the line being read
  bool afterCr = false;
  std::size_t filled = 0;         // lines that are not blank, ended so far
  std::size_t target = SIZE_MAX;  // the row's count of them, once the first is read
  bool blank = true;
  bool found = false;
  bool tooLong = false;
  std::string current;
};

bool IsRegular(const struct stat& status) { return S_ISREG(status.st_mode); }

// A regular file opened for reading, closed with it; fd is -1 for any
// other file, and for one that cannot be opened. Anything else is never
// opened at all (a second open of a device may do what the first did), and
// what was opened is checked again in case the path changed meanwhile.
class RegularFile {
public:
  explicit RegularFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !IsRegular(status)) return;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !IsRegular(status))) Close();
  }
  ~RegularFile() { Close(); }
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Gives the file to `take` a piece at a time until it returns false or
  // the file ends, a byte-order mark at its start left out; false when
  // reading fails.
  template <class Take>
  bool ForEachPiece(Take take) const {
    std::vector<char> piece(kPieceBytes);
    for (bool first = true;; first = false) {
      const ssize_t got = ::read(fd, piece.data(), piece.size());
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return got == 0;
      std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
      if (first && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
      }
      if (!take(bytes)) return true;
    }
  }

  bool IsOpen() const { return fd >= 0; }

private:
  void Close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int fd = -1;
};

}  // namespace

int64_t LineOfValue(const std::string& path, const DataSet& data, std::size_t row,
                    std::size_t field) {
  const RegularFile file(path);
  if (!file.IsOpen()) return 0;
  const std::size_t in = static_cast<std::size_t>(data.inputCount);
  const std::size_t perRow = in + static_cast<std::size_t>(data.outputCount);
  const float expected = field < in ? data.InputsOf(row)[field] : data.OutputsOf(row)[field - in];
  if (DataFormatOf(path) == DataFormat::kFann) {
    FannValueFinder finder(3 + static_cast<uint64_t>(row) * perRow + field);
    if (!file.ForEachPiece([&finder](std::string_view p) { return finder.Take(p); })) return 0;
    return finder.LineHolding(expected);
  }
  CsvValueFinder finder(row, field);
  if (!file.ForEachPiece([&finder](std::string_view p) { return finder.Take(p); })) return 0;
  return finder.LineHolding(expected);
}

}  // namespace talvo::files

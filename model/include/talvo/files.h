#ifndef TALVO_FILES_H
#define TALVO_FILES_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "talvo/data_set.h"
#include "talvo/feed_forward_net.h"

// Network files and training data files. Every reader checks all it reads
// and either returns a complete result or throws FileError naming the file
// and the line; none crashes, reads past its input or returns part of a
// file. Numbers are read and written the same way whatever the C locale.
namespace talvo {

// A file that cannot be read, written or understood. what() is
// "FILE:LINE: MESSAGE", or "FILE: MESSAGE" when the fault is not on one
// line (line() == 0). systemError() is the errno of a failed system call
// (opening, reading, writing, renaming), 0 when the fault is in the
// contents.
class FileError : public std::runtime_error {
public:
  FileError(std::string file, int64_t line, std::string message, int systemError = 0);
  const std::string& file() const { return file_; }
  int64_t line() const { return line_; }
  const std::string& message() const { return message_; }
  int systemError() const { return systemError_; }

private:
  std::string file_;
  int64_t line_;
  std::string message_;
  int systemError_;
};

// Throws the FileError that a save to `path` would, as far as can be told
// without writing: for a directory, a block device, a socket or a file this
// process may not write, and for a directory it may not write into where a
// new file is to be made. A save may still fail for other reasons.
void RequireSavable(const std::string& path);

// Throws FileError naming `output`, before anything is read or written,
// when `output` and `input` name one existing regular file (the same
// device and inode, links followed): writing the one would destroy the
// other. A terminal, a FIFO or another device may be both. Paths that do
// not exist, or cannot be looked at, are different files.
void RequireDifferentFiles(const std::string& output, const std::string& input);

// ---- Network files ---------------------------------------------------------
//
// UTF-8 text: a first line naming the format and its version, the four
// sizes (version 2, talvo/network_files.h's: the layers), every weight in ExportWeights order as a float that reads back to
// the same bits, and a checksum of all that comes before it. The format is
// described in full in model/files/README.md.

// The network file text of `net`. Throws std::invalid_argument when a
// weight is infinite or NaN, which no file holds, or when the layers do
// not match the four sizes.
std::string NetworkText(const FeedForwardNet& net);

// The network that `text` describes, a version 1 file or a version 2 file
// of FeedForwardNet's form (logistic layers at steepness 1, the hidden ones
// of one width, no scaling; any other is refused at the line that shows
// it); `name` stands for the file in errors. The network is built with FeedForwardNet's constructor (which draws its
// weights from the process-wide generator) and then given the file's
// weights, once the whole text has been checked: a text that is rejected
// draws nothing.
FeedForwardNet ParseNetwork(std::string_view text, const std::string& name);

// Writes NetworkText(net) to `path` through a new file beside it, unnamed
// until complete and then renamed over `path`, so that an existing file is
// never left half-written and nothing is left behind whatever ends the
// process. A symbolic link's file is replaced and the link kept; a
// character device or a FIFO is written to directly; a directory, a block
// device, a socket and a file this process may not write are refused
// (model/files/README.md, "Saving"). Throws FileError (line 0) for every
// failure, among them a network NetworkText refuses, leaving `path` as it
// was.
void SaveNetwork(const FeedForwardNet& net, const std::string& path);

// ParseNetwork of the file at `path`.
FeedForwardNet LoadNetwork(const std::string& path);

// ---- Training data files --------------------------------------------------

enum class DataFormat {
  // FANN's plain data format: a line "rows inputs outputs", then each row's
  // inputs and then its outputs, numbers separated by any white space.
  kFann,
  // Comma-separated rows of the inputs then the outputs, an optional
  // header row, blank lines ignored. The counts come from the caller.
  kCsv,
};

// The data set that `text` holds. For CSV, inputCount and outputCount say
// how a row splits (std::invalid_argument when one is negative); for FANN
// data they must match the file's header when not negative, and a negative
// one takes the file's. CR LF line ends are accepted.
DataSet ParseData(std::string_view text, const std::string& name, DataFormat format,
                  int32_t inputCount, int32_t outputCount);

// The text of `data` in `format`, every number reading back to the same
// float. Throws std::invalid_argument for a data set with an infinite or
// NaN value, a negative count, arrays that do not match the counts, or
// rows with no inputs and no outputs.
std::string DataText(const DataSet& data, DataFormat format);

// The format of a data file: CSV when its name ends in ".csv", FANN's
// otherwise.
DataFormat DataFormatOf(const std::string& path);

// ParseData of the file at `path`, in DataFormatOf(path).
DataSet LoadData(const std::string& path, int32_t inputCount, int32_t outputCount);

// DataText written to `path` as SaveNetwork writes, with a FileError
// (line 0) for a data set DataText refuses.
void SaveData(const DataSet& data, const std::string& path, DataFormat format);

}  // namespace talvo

#endif

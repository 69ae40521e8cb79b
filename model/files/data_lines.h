#ifndef TALVO_MODEL_FILES_DATA_LINES_H
#define TALVO_MODEL_FILES_DATA_LINES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "talvo/data_set.h"

// Where a value of a data set lies in the file it was read from, found by
// reading the file again rather than by the readers keeping a line for
// every row: only a warning asks, and most files never need one.
namespace talvo::files {

// The line (from 1) of the file at `path` on which value `field` (from 0,
// a row's inputs then its outputs) of row `row` (from 0) of `data` stands,
// `data` having been read from that file in DataFormatOf(path). A line
// ends with LF, CR LF or CR. 0 when the file cannot be read again as it
// was: a pipe or anything else that is not a regular
// file, a file that cannot be opened, or one that no longer holds that
// value there. The file is read in pieces, never whole.
int64_t LineOfValue(const std::string& path, const DataSet& data, std::size_t row,
                    std::size_t field);

}  // namespace talvo::files

#endif

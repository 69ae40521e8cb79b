// Network files and data files: talvo.load, Network.save, talvo.read_data
// and talvo.write_data.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "python/arrays.h"
#include "python/bindings.h"
#include "python/network_handle.h"
#include "talvo/files.h"
#include "talvo/network_files.h"

namespace talvo::python {

namespace {

const char kLoadDoc[] =
    "The network in the network file at path (str, bytes or os.PathLike):\n"
    "talvo's network files of either version, as the talvo program reads\n"
    "them (a version 1 file, of the four sizes, as the same function with its\n"
    "weights), or FANN's, for a FANN network whose function talvo's networks\n"
    "have (its scaling kept).\n"
    "\n"
    "A missing or unreadable file raises OSError (FileNotFoundError,\n"
    "IsADirectoryError, ...), a malformed one or a FANN network with no\n"
    "counterpart ValueError, both with the talvo program's message naming the\n"
    "file and, for a malformed one, the line.";

const char kSaveDoc[] =
    "Writes the network to a network file at path (str, bytes or os.PathLike):\n"
    "with format 'talvo' (the default), talvo's network file of version 2,\n"
    "which holds the layers, activations, steepness and scaling; with 'fann',\n"
    "FANN's, which FANN's fann_create_from_file reads as the same function.\n"
    "It is written through a temporary file beside it renamed over path once\n"
    "complete: an existing file is never left half-written.\n"
    "\n"
    "A symbolic link's file is replaced and the link kept; a character device or\n"
    "a FIFO is written to; the new file keeps the old one's mode and owner.\n"
    "\n"
    "A file that cannot be written raises OSError (FileNotFoundError for a\n"
    "missing directory, PermissionError for a file you may not write,\n"
    "IsADirectoryError, ...), a NaN or infinite weight, which no network file\n"
    "holds, ValueError, both with the talvo program's message. A path holding\n"
    "a NUL byte raises ValueError, as open() does, and so does a format other\n"
    "than 'talvo' or 'fann'.";

const char kReadDataDoc[] =
    "Reads a data file: FANN's format (a line 'rows inputs outputs', then each\n"
    "row's inputs and outputs), or CSV when the name ends in '.csv' (each row's\n"
    "inputs then its outputs, an optional header row). Returns (inputs,\n"
    "desired), float32 arrays of rows x inputs and rows x outputs.\n"
    "\n"
    "CSV needs inputs= and outputs=, the counts that split a row; for FANN\n"
    "data they are optional and must match the file's first line when given.\n"
    "Errors as for load.";

const char kWriteDataDoc[] =
    "Writes rows of inputs and desired outputs (2-D arrays of as many rows) to\n"
    "a data file in the format its name gives, as read_data reads them: CSV\n"
    "for a name ending in '.csv', FANN's otherwise. Every number reads back to\n"
    "the same float. Errors as for Network.save, a NaN or an infinity being\n"
    "what no data file holds.";

// Converts the path with PathOf, which calls os.fsencode and refuses a NUL. The file is then read
// with the GIL held, unlike Save and ReadData, and the network read is wrapped in a new handle.
NetworkHandle Load(const py::object& path) {
  // With the GIL held: a network may draw from the model's one generator,
  // which only one thread may use at a time.
  return NetworkHandle(NetworkFromFile(PathOf(path)).net);
}

// The network file format called `name`.
NetworkFormat FormatNamed(const std::string& name) {
  // The comparison is exact, so 'FANN' or ' talvo' is refused; a format of 'x' gives "format must
  // be 'talvo' or 'fann', not 'x'", the name quoted by Python's repr.
  if (name == "talvo") return NetworkFormat::kTalvo;
  if (name == "fann") return NetworkFormat::kFann;
  throw py::value_error("format must be 'talvo' or 'fann', not " +
                        py::repr(py::str(name)).cast<std::string>());
}

// Order matters: the path and the format are converted first, with the GIL held, since both may
// raise Python errors. Then Reading registers a reader, which is refused while another thread
// trains. Only then is the GIL released for the write. Locals die in reverse order, so released
// re-takes the GIL before reading's destructor lowers the count.
void Save(NetworkHandle& handle, const py::object& path, const std::string& formatName) {
  const std::string file = PathOf(path);
  const NetworkFormat format = FormatNamed(formatName);
  NetworkHandle::Reading reading(handle);
  py::gil_scoped_release released;
  SaveNetworkFile(reading.net(), file, format);
}

// A count argument of read_data as the model takes it: -1 for None (the
// file's count).
int32_t CountOf(std::optional<int32_t> count, const char* name) {
  // None becomes -1 for LoadData, which then takes the file's own count; a given 0 passes through
  // as 0.
  if (!count) return -1;
  if (*count < 0) throw std::invalid_argument(std::string(name) + " must not be negative");
  return *count;
}

py::tuple ReadData(const py::object& path, std::optional<int32_t> inputs,
                   std::optional<int32_t> outputs) {
  const std::string file = PathOf(path);
  const int32_t inputCount = CountOf(inputs, "inputs");
  const int32_t outputCount = CountOf(outputs, "outputs");
  // CSV gives no counts of its own, so both must be given. The check runs before LoadData touches
  // the file, so this message comes first, ahead of any read error.
  if (DataFormatOf(file) == DataFormat::kCsv && (inputCount < 0 || outputCount < 0)) {
    throw std::invalid_argument(file + ": CSV rows are split into inputs and outputs by the " +
                                "inputs= and outputs= counts, and both must be given");
  }
  // Declared outside the block so it outlives the released GIL; LoadData runs without the GIL, so
  // nothing inside the block may touch Python objects.
  DataSet data;
  {
    py::gil_scoped_release released;
    data = LoadData(file, inputCount, outputCount);
  }
  // The shape wants py::ssize_t; both vectors are moved into ArrayOwning, and each array takes its
  // own column count.
  const auto rows = static_cast<py::ssize_t>(data.rowCount);
  return py::make_tuple(ArrayOwning(std::move(data.inputs), {rows, data.inputCount}),
                        ArrayOwning(std::move(data.outputs), {rows, data.outputCount}));
}

void WriteData(const py::object& path, const FloatArray& inputs, const FloatArray& desired) {
  const std::string file = PathOf(path);
  // The DataSet is built from both arrays while the GIL is held; only the file write runs without
  // it, in the format the name picks, as ReadData picks it.
  const DataSet data = DataSetOf(inputs, desired);
  py::gil_scoped_release released;
  SaveData(data, file, DataFormatOf(file));
}

}  // namespace

// os.fsencode accepts str, bytes and os.PathLike and gives bytes in the filesystem encoding;
// cast<std::string> takes those bytes as they are.
std::string PathOf(const py::object& path) {
  std::string bytes = py::module_::import("os").attr("fsencode")(path).cast<std::string>();
  // The system would read the path only up to the NUL: refused, as open()
  // refuses it.
  if (bytes.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return bytes;
}

// Registers load, read_data and write_data on the module and save on Network. format, inputs and
// outputs are keyword-only, so save(path, 'fann') is a TypeError and must be written save(path,
// format='fann').
void BindFiles(py::module_& module, py::class_<NetworkHandle>& network) {
  module.def("load", &Load, py::arg("path"), kLoadDoc);
  network.def("save", &Save, py::arg("path"), py::kw_only(), py::arg("format") = "talvo",
              kSaveDoc);
  module.def("read_data", &ReadData, py::arg("path"), py::kw_only(),
             py::arg("inputs") = py::none(), py::arg("outputs") = py::none(),
             kReadDataDoc);
  module.def("write_data", &WriteData, py::arg("path"), py::arg("inputs"), py::arg("desired"),
             kWriteDataDoc);
}

}  // namespace talvo::python

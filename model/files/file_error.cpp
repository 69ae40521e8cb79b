/*
 * Builds FileError exceptions whose what() text prefixes the message with the file and any line,
 * while keeping each part and the system error separately.
 */
#include <string>
#include <utility>

#include "talvo/files.h"

namespace talvo {

namespace {

std::string Located(const std::string& file, int64_t line, const std::string& message) {
  if (line <= 0) return file + ": " + message;
  return file + ":" + std::to_string(line) + ": " + message;
}

}  // namespace

FileError::FileError(std::string file, int64_t line, std::string message, int systemError)
    : std::runtime_error(Located(file, line, message)),
      file_(std::move(file)),
      line_(line),
      message_(std::move(message)),
      systemError_(systemError) {}

}  // namespace talvo

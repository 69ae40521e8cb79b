#include "app/talvo/talvo_main.h"

#include <unistd.h>

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include "app/talvo/command_line.h"
#include "app/talvo/exit_status.h"
#include "app/talvo/output_buffer.h"
#include "talvo/files.h"

namespace talvo::cli {
namespace {

int Fail(const std::string& message) {
  WriteAll(STDERR_FILENO, "talvo: " + message + "\n");
  return kExitUsage;
}

}  // namespace

int Main(int argc, const char* const* argv) {
  CommandLine commandLine;
  try {
    return commandLine.Parse(argc, argv)();
  } catch (const CLI::ParseError& error) {
    return commandLine.Report(error);
  } catch (const FileError& error) {
    // what() is "FILE:LINE: MESSAGE", or "FILE: MESSAGE".
    return Fail(error.what());
  } catch (const std::invalid_argument& error) {
    // The model refused the request: counts that do not match, sizes too
    // large, a bad TALVO_KERNEL.
    return Fail(error.what());
  } catch (const std::bad_alloc&) {
    return Fail("not enough memory");
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}

}  // namespace talvo::cli

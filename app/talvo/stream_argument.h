#ifndef TALVO_APP_TALVO_STREAM_ARGUMENT_H
#define TALVO_APP_TALVO_STREAM_ARGUMENT_H

namespace talvo::cli {

// The path argument that stands for standard input where a file is read
// and for standard output where one is written; "./-" names a file
// called "-".
inline constexpr const char* kStreamArgument = "-";

}  // namespace talvo::cli

#endif

#ifndef TALVO_TESTS_LAB_RUN_PROGRAM_H
#define TALVO_TESTS_LAB_RUN_PROGRAM_H

#include <string>
#include <vector>

// Runs `argv` (argv[0] a path) as a user would, without a shell, its
// standard output and error into `output`; returns its exit status, or -1
// when it did not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* output = nullptr);

#endif

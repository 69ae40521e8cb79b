#ifndef TALVO_FUZZ_FUZZ_CHECK_H
#define TALVO_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// Traps, so that libFuzzer saves the input, when `condition` is false.
#define FUZZ_CHECK(condition)                                                \
  do {                                                                       \
    if (!(condition)) {                                                      \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
                   #condition);                                              \
      std::abort();                                                          \
    }                                                                        \
  } while (0)

#endif

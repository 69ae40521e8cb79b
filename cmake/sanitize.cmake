# talvo::sanitizers: the instrumentation every target of the project is
# built with, linked PRIVATE so that the consumers of installed targets stay
# uninstrumented.
#   TALVO_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer,
#                   aborting at the first report
#   TALVO_FUZZ      libFuzzer's coverage feedback (Clang), so that a fuzz
#                   target sees which paths of the code under test it took
option(TALVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(talvo_sanitizers INTERFACE)
add_library(talvo::sanitizers ALIAS talvo_sanitizers)

if(TALVO_SANITIZE)
  target_compile_options(talvo_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>
    $<$<CXX_COMPILER_ID:MSVC>:/fsanitize=address>)
  target_link_options(talvo_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined>)
endif()

if(TALVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TALVO_FUZZ needs Clang (configure with the fuzz preset)")
  endif()
  target_compile_options(talvo_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

# talvo::sanitizers: the instrumentation every target of the project is
# built with, linked PRIVATE so that the consumers of installed targets stay
# uninstrumented.
#   TALVO_SANITIZE  AddressSanitizer and UndefinedBehaviorSanitizer,
#                   aborting at the first report
#   TALVO_TSAN      ThreadSanitizer, for the threads of the lab's training
#                   (it excludes TALVO_SANITIZE: the two runtimes do not mix)
#   TALVO_FUZZ      libFuzzer's coverage feedback (Clang), so that a fuzz
#                   target sees which paths of the code under test it took
option(TALVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TALVO_TSAN "Build with ThreadSanitizer" OFF)
if(TALVO_SANITIZE AND TALVO_TSAN)
  message(FATAL_ERROR "TALVO_SANITIZE and TALVO_TSAN cannot be on together")
endif()

add_library(talvo_sanitizers INTERFACE)
add_library(talvo::sanitizers ALIAS talvo_sanitizers)

if(TALVO_SANITIZE)
  target_compile_options(talvo_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>
    $<$<CXX_COMPILER_ID:MSVC>:/fsanitize=address>)
  target_link_options(talvo_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined>)
endif()

if(TALVO_TSAN)
  target_compile_options(talvo_sanitizers INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=thread -fno-omit-frame-pointer>)
  target_link_options(talvo_sanitizers INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=thread>)
endif()

if(TALVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TALVO_FUZZ needs Clang (configure with the fuzz preset)")
  endif()
  target_compile_options(talvo_sanitizers INTERFACE -fsanitize=fuzzer-no-link)
endif()

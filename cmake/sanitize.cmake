# TALVO_SANITIZE instruments every target of the project with AddressSanitizer
# and UndefinedBehaviorSanitizer, aborting at the first report. The flags ride
# on talvo_warnings because every target links it PRIVATE; third-party code
# and the consumers of installed targets stay uninstrumented.
option(TALVO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(TALVO_SANITIZE)
  target_compile_options(talvo_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer>
    $<$<CXX_COMPILER_ID:MSVC>:/fsanitize=address>)
  target_link_options(talvo_warnings INTERFACE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-fsanitize=address,undefined>)
endif()

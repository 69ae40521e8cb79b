# What every target of the project shares.

# talvo::warnings: the project's compiler warnings, linked PRIVATE by every
# target so that nothing leaks into consumers. -Wundef: a #if on a macro
# that no header defined is a mistake, not a 0.
add_library(talvo_warnings INTERFACE)
add_library(talvo::warnings ALIAS talvo_warnings)
target_compile_options(talvo_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wundef>
  $<$<CXX_COMPILER_ID:MSVC>:/W4>)

# talvo_project_target(<target>): the project's warnings and instrumentation
# (cmake/sanitize.cmake) on <target>, and C++17 without extensions. Both are
# build-time only: an installed target's exported link interface never
# names them.
function(talvo_project_target target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_link_libraries(${target} PRIVATE
    $<BUILD_INTERFACE:talvo::warnings> $<BUILD_INTERFACE:talvo::sanitizers>)
endfunction()

# talvo_add_library(<name> [INSTALLED] [PUBLIC_HEADERS <dir>] SOURCES <source>...):
# the library talvo_<name>, alias talvo::<name>, a project target. Its own
# code includes the project's headers by their path from the root
# ("model/forward_pass.h"). With PUBLIC_HEADERS, only <dir> is on its
# consumers' include path (installed as include/); without, the root is
# ("scene/scene_canvas.h"). An INSTALLED library is static or shared as
# BUILD_SHARED_LIBS says; the others are parts of the programs, always
# static, so a shared build installs no library but the INSTALLED ones.
function(talvo_add_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "INSTALLED" "PUBLIC_HEADERS" "SOURCES")
  if(arg_INSTALLED)
    add_library(talvo_${name} ${arg_SOURCES})
  else()
    add_library(talvo_${name} STATIC ${arg_SOURCES})
  endif()
  add_library(talvo::${name} ALIAS talvo_${name})
  talvo_project_target(talvo_${name})
  if(arg_PUBLIC_HEADERS)
    target_include_directories(talvo_${name}
      PUBLIC $<BUILD_INTERFACE:${arg_PUBLIC_HEADERS}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
      PRIVATE ${PROJECT_SOURCE_DIR})
  else()
    target_include_directories(talvo_${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  endif()
endfunction()

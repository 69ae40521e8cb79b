# Platform resources of the two programs. Each program carries one
# application icon; where executables hold resources (Windows) it is compiled
# in from packaging/icons/<program>.rc, elsewhere the desktop finds it through
# the installed icon theme and desktop entry (packaging/packaging.cmake).

if(WIN32)
  enable_language(RC)
endif()

# Adds the resources of program <program> ("simulator" or "viewer") to the
# executable target <target>. Does nothing where there is nothing to compile.
function(talvo_add_program_resources target program)
  set(script "${PROJECT_SOURCE_DIR}/packaging/icons/${program}.rc")
  if(NOT EXISTS "${script}")
    message(FATAL_ERROR "talvo_add_program_resources: no resource script for '${program}'")
  endif()
  if(WIN32)
    target_sources(${target} PRIVATE "${script}")
  endif()
endfunction()

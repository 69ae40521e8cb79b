# Install rules and the CPack set-up of the programs. Included from the
# top-level CMakeLists.txt once every program target exists, and before the
# tests, whose packaging test reads TALVO_PROGRAMS.

include(GNUInstallDirs)

# The programs built: the three windowed ones with TALVO_BUILD_GUI, and the
# talvo command-line program always.
set(TALVO_PROGRAMS "")
foreach(program IN ITEMS simulator viewer talvo-lab talvo)
  if(TARGET ${program})
    list(APPEND TALVO_PROGRAMS ${program})
  endif()
endforeach()

# The man pages of the windowed programs, compressed as Debian ships them
# (cmake/man_page.cmake): the simulator's and the viewer's written by hand
# in packaging/man/, Talvo Lab's made by help2man from its --help. Each
# becomes the program's TALVO_MAN_PAGE, as talvo's own (app/talvo/).
find_program(TALVO_GZIP gzip REQUIRED)
function(talvo_man_page program)
  set(page ${CMAKE_BINARY_DIR}/packaging/${program}.1.gz)
  set(script ${PROJECT_SOURCE_DIR}/cmake/man_page.cmake)
  if(EXISTS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${program}.1)
    set(VERSION ${PROJECT_VERSION})
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/man/${program}.1 ${CMAKE_BINARY_DIR}/packaging/${program}.1.in @ONLY)
    set(source -DPAGE=${CMAKE_BINARY_DIR}/packaging/${program}.1.in)
    set(depends ${CMAKE_BINARY_DIR}/packaging/${program}.1.in)
  else()
    find_program(TALVO_HELP2MAN help2man REQUIRED)
    set(source -DHELP2MAN=${TALVO_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${program}>
      -DVERSION=${PROJECT_VERSION} -DHELP_OPTION=--help ${ARGN})
    set(depends ${program})
  endif()
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DGZIP=${TALVO_GZIP} -DOUTPUT=${page} ${source} -P ${script}
    DEPENDS ${depends} ${script}
    COMMENT "Making the man page of ${program}"
    VERBATIM)
  add_custom_target(${program}_man_page ALL DEPENDS ${page})
  set_target_properties(${program} PROPERTIES TALVO_MAN_PAGE ${page})
endfunction()
foreach(program IN ITEMS simulator viewer)
  if(TARGET ${program})
    talvo_man_page(${program})
  endif()
endforeach()
if(TARGET talvo-lab)
  talvo_man_page(talvo-lab "-DNAME=train a network and watch it learn")
endif()

# Every program goes to bin/. A program with a desktop entry
# (packaging/desktop/<program>.desktop) also gets it and its icon, their
# file ids and icon names prefixed with the package name, since the bare
# program names are too generic for the shared desktop namespaces; a
# program already named talvo-... keeps its name. A program whose target
# names a man page (property TALVO_MAN_PAGE) gets it in section 1.
foreach(program IN LISTS TALVO_PROGRAMS)
  install(TARGETS ${program}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    BUNDLE DESTINATION . COMPONENT runtime)
  set(desktop_entry ${CMAKE_CURRENT_LIST_DIR}/desktop/${program}.desktop)
  set(desktop_name talvo-${program})
  if(program MATCHES "^talvo-")
    set(desktop_name ${program})
  endif()
  if(UNIX AND NOT APPLE AND EXISTS ${desktop_entry})
    install(FILES ${desktop_entry}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
      RENAME ${desktop_name}.desktop COMPONENT runtime)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${program}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
      RENAME ${desktop_name}.png COMPONENT runtime)
  endif()
  get_target_property(man_page ${program} TALVO_MAN_PAGE)
  if(man_page)
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  endif()
endforeach()

# The packages, one a component: talvo (runtime: the programs, and the
# shared library when there is one), talvo-dev (dev: what building
# against the library needs; cmake/install_model.cmake), which depends on
# exactly the same version of talvo, as Debian's -dev packages do, and
# python3-talvo (python: the module, python/) when it is built.
#
# The shared libraries the programs and the module load are found by
# dpkg-shlibdeps (dpkg-dev), which names the packages that hold them with
# the least version each needs, under whatever names the distribution
# gives them; TALVO_DEB_EXTRA_DEPENDS adds to what it finds.
set(TALVO_DEB_EXTRA_DEPENDS ""
  CACHE STRING "Depends of the talvo package beyond the shared libraries' packages")
set(TALVO_PACKAGE_MAINTAINER "Talvo developers <maintainers@talvo.invalid>"
  CACHE STRING "Maintainer of the packages, as \"Name <address>\"")
# The date of the release that the changelogs record (RFC 5322, as
# dpkg-parsechangelog reads it); fixed, so that a package built again is
# the same.
set(TALVO_RELEASE_DATE "Thu, 17 Dec 2026 12:00:00 +0000")

# `text` in lines of at most 79 columns, broken at spaces, for a Debian
# long description.
function(talvo_wrap out text)
  string(REGEX MATCHALL "[^ ]+" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER 79)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out} "${lines}${line}" PARENT_SCOPE)
endfunction()

# Every package's /usr/share/doc/<package>/: the copyright file and the
# changelog of a native package (changelog.gz, gzip -9n as Debian
# requires), made at configure time from packaging/debian/.
function(talvo_package_docs package component)
  set(doc ${CMAKE_BINARY_DIR}/packaging/doc/${package})
  set(PACKAGE ${package})
  set(VERSION ${PROJECT_VERSION})
  set(CHANGELOG_DATE ${TALVO_RELEASE_DATE})
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/copyright ${doc}/copyright @ONLY)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian/changelog ${doc}/changelog @ONLY)
  execute_process(COMMAND ${TALVO_GZIP} -9nc ${doc}/changelog OUTPUT_FILE ${doc}/changelog.gz
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${doc}/changelog")
  endif()
  install(FILES ${doc}/copyright ${doc}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endfunction()

set(CPACK_PACKAGE_NAME talvo)
set(CPACK_PACKAGE_VENDOR "Talvo")
set(CPACK_PACKAGE_CONTACT "${TALVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A small toolkit for experimenting with neural networks: the talvo \
command-line program, which makes, trains, runs, tests and converts \
feed-forward networks kept in files.")
if(TARGET simulator OR TARGET viewer)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " With the Talvo Simulator, with \
Perceptron Simulator panels and a 3-D Network Diagram, and the Orbelt OpenGL \
Demo, a viewer of the same lit 3-D scene that the mouse pans, dollies and \
spins.")
endif()
if(TARGET talvo-lab)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " And Talvo Lab, which trains a \
network on built-in or file data and shows it learning: the decision \
boundary, the error curves and the network in 3-D, epoch by epoch.")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/out/")

set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET talvo_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
# CPack gives every package the project's one summary line, so each
# component's long description says first what the package is.
talvo_wrap(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
talvo_wrap(CPACK_COMPONENT_DEV_DESCRIPTION
  "Development files of the Talvo network model, a library for C++ \
programs: exact \
evaluation on every core, training by backpropagation and iRPROP-, and the \
network and data files of the talvo program. Headers, the static library \
(or the shared library's link name), a CMake package (find_package(Talvo), \
target talvo::model) and a pkg-config file (talvo).")
talvo_wrap(CPACK_COMPONENT_PYTHON_DESCRIPTION
  "The Python 3 module talvo: the Talvo network model for Python programs, \
with NumPy arrays: networks made, evaluated (exactly, on every core, with \
the interpreter lock released), trained and kept in the files of the talvo \
program.")

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVO_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME talvo)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${TALVO_DEB_EXTRA_DEPENDS}")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
  talvo_package_docs(talvo runtime)
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME talvo-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "talvo (= ${PROJECT_VERSION})")
  talvo_package_docs(talvo-dev dev)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/talvo-dev.lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME talvo-dev COMPONENT dev)
  if(TARGET talvo_python)
    # The module's file name carries the ABI of the one Python 3 minor
    # version it was built for.
    get_target_property(python_major talvo_python TALVO_PYTHON_MAJOR)
    get_target_property(python_minor talvo_python TALVO_PYTHON_MINOR)
    math(EXPR python_next_minor "${python_minor} + 1")
    set(python_depends "python3 (>= ${python_major}.${python_minor}), \
python3 (<< ${python_major}.${python_next_minor}), python3-numpy")
    if(BUILD_SHARED_LIBS)
      string(APPEND python_depends ", talvo (= ${PROJECT_VERSION})")
    endif()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-talvo)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
    # A shared build's module loads libtalvo.so.0, which is talvo's
    # (depended on above): dpkg-shlibdeps finds it where CPack stages the
    # runtime component (under /usr, the packages' prefix), beside this one.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime/usr/${CMAKE_INSTALL_LIBDIR})
    talvo_package_docs(python3-talvo python)
  endif()
else()
  set(CPACK_GENERATOR ZIP)
endif()

include(CPack)

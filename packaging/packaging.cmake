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
# Runtime packages, by their Debian 12 names: the C and C++ runtimes that
# every program needs, and the toolkit and GLU of the windowed ones;
# distributions that name them differently (Ubuntu 24.04 adds a t64 suffix
# to the toolkit's) override the list.
set(talvo_default_depends "libc6, libgcc-s1, libstdc++6")
if(TARGET simulator OR TARGET viewer OR TARGET talvo-lab)
  set(talvo_default_depends "libwxgtk3.2-1, libwxgtk-gl3.2-1, libglu1-mesa, ${talvo_default_depends}")
endif()
set(TALVO_DEB_DEPENDS "${talvo_default_depends}"
  CACHE STRING "Depends field of the Debian package")
set(TALVO_PACKAGE_MAINTAINER "Talvo developers <maintainers@talvo.invalid>"
  CACHE STRING "Maintainer of the packages, as \"Name <address>\"")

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
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_DEV_DESCRIPTION
  "Development files of the Talvo network model, a library for C++ \
programs: exact \
evaluation on every core, training by backpropagation and iRPROP-, and the \
network and data files of the talvo program. Headers, the static library \
(or the shared library's link name), a CMake package (find_package(Talvo), \
target talvo::model) and a pkg-config file (talvo).")
set(CPACK_COMPONENT_PYTHON_DESCRIPTION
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
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "${TALVO_DEB_DEPENDS}")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME talvo-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "talvo (= ${PROJECT_VERSION})")
  if(TARGET talvo_python)
    # The module's file name carries the ABI of the one Python 3 minor
    # version it was built for.
    get_target_property(python_major talvo_python TALVO_PYTHON_MAJOR)
    get_target_property(python_minor talvo_python TALVO_PYTHON_MINOR)
    math(EXPR python_next_minor "${python_minor} + 1")
    set(python_depends "python3 (>= ${python_major}.${python_minor}), \
python3 (<< ${python_major}.${python_next_minor}), python3-numpy, libc6, libgcc-s1, libstdc++6")
    if(BUILD_SHARED_LIBS)
      string(APPEND python_depends ", talvo (= ${PROJECT_VERSION})")
    endif()
    set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-talvo)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${python_depends}")
  endif()
else()
  set(CPACK_GENERATOR ZIP)
endif()

include(CPack)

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
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)
  set(desktop_entry ${CMAKE_CURRENT_LIST_DIR}/desktop/${program}.desktop)
  set(desktop_name talvo-${program})
  if(program MATCHES "^talvo-")
    set(desktop_name ${program})
  endif()
  if(UNIX AND NOT APPLE AND EXISTS ${desktop_entry})
    install(FILES ${desktop_entry}
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
      RENAME ${desktop_name}.desktop)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${program}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
      RENAME ${desktop_name}.png)
  endif()
  get_target_property(man_page ${program} TALVO_MAN_PAGE)
  if(man_page)
    install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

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
command-line program, which makes, trains, runs and tests feed-forward \
networks kept in files.")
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

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVO_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TALVO_DEB_DEPENDS}")
else()
  set(CPACK_GENERATOR ZIP)
endif()

include(CPack)

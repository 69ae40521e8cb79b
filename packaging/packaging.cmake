# Install rules and the CPack set-up of the two programs. Included at the end
# of the top-level CMakeLists.txt, once every program target exists; with
# TALVO_BUILD_GUI=OFF there are no programs to install.

include(GNUInstallDirs)

# Desktop file ids and icon names are prefixed with the package name, since
# the bare program names are too generic for the shared desktop namespaces.
set(TALVO_PROGRAMS "")
foreach(program IN ITEMS simulator viewer)
  if(TARGET ${program})
    list(APPEND TALVO_PROGRAMS ${program})
  endif()
endforeach()

foreach(program IN LISTS TALVO_PROGRAMS)
  install(TARGETS ${program}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    BUNDLE DESTINATION .)
  if(UNIX AND NOT APPLE)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/${program}.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
      RENAME talvo-${program}.desktop)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/icons/${program}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps
      RENAME talvo-${program}.png)
  endif()
endforeach()

# Runtime packages of the toolkit and GLU, by their Debian 12 names; distributions
# that name them differently (Ubuntu 24.04 adds a t64 suffix) override the list.
set(TALVO_DEB_DEPENDS "libwxgtk3.2-1, libwxgtk-gl3.2-1, libglu1-mesa"
  CACHE STRING "Depends field of the Debian package")
set(TALVO_PACKAGE_MAINTAINER "Talvo developers <maintainers@talvo.invalid>"
  CACHE STRING "Maintainer of the packages, as \"Name <address>\"")

set(CPACK_PACKAGE_NAME talvo)
set(CPACK_PACKAGE_VENDOR "Talvo")
set(CPACK_PACKAGE_CONTACT "${TALVO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "A small desktop toolkit for experimenting with neural networks: the Talvo \
Simulator, with Perceptron Simulator panels and a 3-D Network Diagram, and \
the Orbelt OpenGL Demo, a viewer of the same lit 3-D scene that the mouse \
pans, dollies and spins.")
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

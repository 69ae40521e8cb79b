# Installs the model library for other programs' builds: the library, its
# public headers (include/talvo/ only: nothing private to the model), a CMake
# package and a pkg-config file. Components, packaged apart by CPack:
#   runtime  the shared library itself (nothing with a static build)
#   dev      headers, the static library or the shared one's link name,
#            the CMake package and the pkg-config file
# Consumers:
#   find_package(Talvo 0.1 REQUIRED)   target_link_libraries(app talvo::model)
#   c++ app.cpp $(pkg-config --cflags --libs talvo)
include(CMakePackageConfigHelpers)

set(TALVO_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Talvo)

install(TARGETS talvo_model EXPORT TalvoTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/model/include/talvo
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev
  FILES_MATCHING PATTERN "*.h")
install(EXPORT TalvoTargets NAMESPACE talvo::
  DESTINATION ${TALVO_CMAKE_PACKAGE_DIR} COMPONENT dev)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TalvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TalvoConfig.cmake
  INSTALL_DESTINATION ${TALVO_CMAKE_PACKAGE_DIR})
# Before 1.0 a minor release may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TalvoConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TalvoConfig.cmake ${PROJECT_BINARY_DIR}/TalvoConfigVersion.cmake
  DESTINATION ${TALVO_CMAKE_PACKAGE_DIR} COMPONENT dev)

# pkg-config paths relative to the file's own place, so an installed tree
# still works when moved.
file(RELATIVE_PATH talvo_pc_to_prefix
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" talvo_pc_to_prefix "${talvo_pc_to_prefix}")
# A static libtalvo needs the thread library on the consumer's link line.
if(BUILD_SHARED_LIBS)
  set(talvo_pc_libs "")
  set(talvo_pc_libs_private "-pthread")
else()
  set(talvo_pc_libs " -pthread")
  set(talvo_pc_libs_private "")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/talvo.pc.in ${PROJECT_BINARY_DIR}/talvo.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/talvo.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# talvo::wx: the toolkit and OpenGL, wrapped once for every GUI target of
# the project. CMake's FindwxWidgets gives variables, not a target; keeping
# them on an INTERFACE target keeps wx's flags off targets that do not link
# it (the model).
find_package(wxWidgets 3.2 REQUIRED COMPONENTS gl core base)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)

add_library(talvo_wx INTERFACE)
add_library(talvo::wx ALIAS talvo_wx)
target_include_directories(talvo_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(talvo_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(talvo_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(talvo_wx INTERFACE ${wxWidgets_LIBRARIES} OpenGL::GL OpenGL::GLU)

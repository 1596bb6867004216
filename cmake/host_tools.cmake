# The generators run on the build machine: a native build of them alone, made before anything
# that needs their output, stands in for the targets of the native build under the same names.
include(ExternalProject)

set(SKARMO_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(tools
    skarmo_font_gen tools/font
    skarmo_paint tools/paint
    skarmo_icon_gen tools/icon)
set(byproducts)
while(tools)
    list(POP_FRONT tools name folder)
    set(location ${SKARMO_HOST_TOOLS_DIR}/${folder}/${name})
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
    list(APPEND byproducts ${location})
endwhile()

# Configured without emscripten's environment: a plain native build of this project's tools.
ExternalProject_Add(skarmo_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${SKARMO_HOST_TOOLS_DIR}
    CMAKE_ARGS -DSKARMO_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND "")

set(SKARMO_SITE_DIR ${CMAKE_BINARY_DIR}/site)

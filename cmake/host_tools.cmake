# What runs on the build machine: a native build of the generators and of the browser tests'
# reference frames, made before anything that needs them, stands in for the targets of the
# native build under the same names.
include(ExternalProject)

set(SKARMO_HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host-tools)
set(tools
    skarmo_font_gen tools/font
    skarmo_paint tools/paint
    skarmo_icon_gen tools/icon
    skarmo_reference_frames tests/web)
set(byproducts)
while(tools)
    list(POP_FRONT tools name folder)
    set(location ${SKARMO_HOST_TOOLS_DIR}/${folder}/${name})
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION ${location})
    list(APPEND byproducts ${location})
endwhile()

# Configured without emscripten's environment: a plain native build.
ExternalProject_Add(skarmo_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${SKARMO_HOST_TOOLS_DIR}
    CMAKE_ARGS -DSKARMO_HOST_ONLY=ON -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${byproducts}
    INSTALL_COMMAND "")

set(SKARMO_SITE_DIR ${CMAKE_BINARY_DIR}/site)

# Reads readelf -d of each of BINARIES (a list) and fails when what they need at load time
# disagrees with WINDOW_SYSTEM: OFF (the default) wants neither SDL nor Xlib among them, ON wants
# SDL. The verdict is this script's exit status, never a message, which CMake wraps where the
# binary's path makes it.
find_program(READELF readelf REQUIRED)
foreach(binary IN LISTS BINARIES)
    execute_process(COMMAND ${READELF} -d ${binary} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "readelf -d ${binary} failed")
    endif()
    string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${dynamic}")
    message(STATUS "${binary}: ${needed}")
    if(NOT needed MATCHES "libc\\.so")
        message(FATAL_ERROR "readelf -d ${binary} listed no libraries at all: ${dynamic}")
    endif()
    if(WINDOW_SYSTEM AND NOT needed MATCHES "libSDL2")
        message(FATAL_ERROR "${binary} links no window system: ${needed}")
    elseif(NOT WINDOW_SYSTEM AND needed MATCHES "libSDL2|libX11")
        message(FATAL_ERROR "${binary} links a window system: ${needed}")
    endif()
endforeach()

# Runs the window-system check on links to GAME and HEADLESS (a tests' binary) placed in a
# folder under FOLDER whose path is over 100 characters, where CMake wraps the check's messages,
# and fails unless each verdict is the right one: both pass the check they should pass and fail
# the other.
set(folder "${FOLDER}/a-build-folder-at-a-path-long-enough-that-cmake-wraps-every-message")
string(LENGTH "${folder}" length)
while(length LESS_EQUAL 100)
    string(APPEND folder "/deeper")
    string(LENGTH "${folder}" length)
endwhile()
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${folder}")
file(CREATE_LINK "${GAME}" "${folder}/skarmo" SYMBOLIC)
file(CREATE_LINK "${HEADLESS}" "${folder}/skarmo_tests" SYMBOLIC)

# binary, WINDOW_SYSTEM, the exit status wanted (0 passes)
set(cases
    "skarmo|ON|0"
    "skarmo|OFF|1"
    "skarmo_tests|OFF|0"
    "skarmo_tests|ON|1")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 binary)
    list(GET case 1 window_system)
    list(GET case 2 wanted)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DBINARIES=${folder}/${binary} -DWINDOW_SYSTEM=${window_system}
            -P ${CMAKE_CURRENT_LIST_DIR}/links_no_window_system.cmake
        WORKING_DIRECTORY "${folder}"
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status EQUAL 0)
        set(status 1)
    endif()
    if(NOT status EQUAL wanted)
        message(FATAL_ERROR "the check of ${folder}/${binary} with WINDOW_SYSTEM=${window_system} "
            "exited ${status}, not ${wanted}:\n${output}")
    endif()
endforeach()
message(STATUS "both checks gave the right verdicts from a folder of ${length} characters")

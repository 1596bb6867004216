# Runs a check of the regression tapes in the test folder and compares what it prints with
# the verdicts both builds must print, byte for byte.
#   cmake "-DCHECK=program;args" -DVERDICTS=file -P verdicts.cmake
get_filename_component(here ${CMAKE_CURRENT_LIST_FILE} DIRECTORY)
file(GLOB tapes RELATIVE ${here} ${here}/tapes/*)
list(SORT tapes)
execute_process(COMMAND ${CHECK} ${tapes} WORKING_DIRECTORY ${here}
    OUTPUT_VARIABLE said ERROR_VARIABLE complained RESULT_VARIABLE status)
file(READ ${VERDICTS} expected)
if(NOT status EQUAL 0 OR NOT said STREQUAL expected)
    message(FATAL_ERROR "the check ends with ${status} and says:\n${said}${complained}\n"
        "where the verdicts are:\n${expected}")
endif()
message(STATUS "${said}")

# Run by CPack on its staging folder before it packs: drops the compiler's version stamp
# (.comment) from the game, which a Debian package's binaries go without.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE games "${CPACK_TEMPORARY_DIRECTORY}/skarmo")
list(FILTER games INCLUDE REGEX "/games/skarmo$")
if(NOT games)
    message(FATAL_ERROR "no games/skarmo under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(game IN LISTS games)
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${game} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

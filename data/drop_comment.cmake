# Run by CPack on its staging folder before it packs: drops the compiler's version stamp
# (.comment) from the programs, which a Debian package's binaries go without.
find_program(OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/(games/skarmo|bin/skarmo-server)$")
if(NOT programs)
    message(FATAL_ERROR "no games/skarmo or bin/skarmo-server under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${OBJCOPY} --remove-section=.comment ${program} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

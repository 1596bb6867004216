# The browser tests: the site in Debian's Chromium, driven by playwright-core from npm, which
# `npm ci` in tests/web installs first (scripts/test does). One CTest test per file; one at a
# time, since each runs a browser of its own.

# The headless frames that the browser tests compare the canvas with.
set(reference ${CMAKE_BINARY_DIR}/reference)
add_custom_command(
    OUTPUT ${reference}/splash.argb ${reference}/help.argb ${reference}/sprites.argb
        ${reference}/font.bin
    COMMAND skarmo_reference_frames ${reference}
    DEPENDS skarmo_reference_frames
    COMMENT "Drawing the reference frames of the browser tests"
    VERBATIM)
add_custom_target(skarmo_reference ALL DEPENDS ${reference}/splash.argb)
add_dependencies(skarmo_reference skarmo_host_tools)

foreach(suite game scores page gamepad quiet words tapes update start storage turns sound
        shared_table contest)
    add_test(NAME browser.${suite}
        COMMAND ${SKARMO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/web/${suite}.test.mjs
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/web)
    set_tests_properties(browser.${suite} PROPERTIES
        ENVIRONMENT SKARMO_WEB_BUILD=${CMAKE_BINARY_DIR}
        LABELS browser
        TIMEOUT 900
        RESOURCE_LOCK chromium)
endforeach()
# The shared table's and the contest's suites run the server of the native Release build, which scripts/test builds
# before this one.
set(SKARMO_SERVER_PROGRAM ${PROJECT_SOURCE_DIR}/build/release/src/server/skarmo-server
    CACHE FILEPATH "The skarmo-server that the browser tests of the shared table start")
set_property(TEST browser.shared_table APPEND PROPERTY ENVIRONMENT
    SKARMO_SERVER=${SKARMO_SERVER_PROGRAM} SKARMO_TAPES=${PROJECT_SOURCE_DIR}/tests/tapes)
set_property(TEST browser.contest APPEND PROPERTY ENVIRONMENT SKARMO_SERVER=${SKARMO_SERVER_PROGRAM})
# The Tables view's line on a table read from a hot standby: inside a throw-away cluster of its
# own, which pg_virtualenv makes and drops (with -t in a temporary folder, as root too).
find_program(SKARMO_PG_VIRTUALENV pg_virtualenv REQUIRED)
add_test(NAME browser.read_copy
    COMMAND ${SKARMO_PG_VIRTUALENV} -t ${SKARMO_NODE} --test ${CMAKE_CURRENT_SOURCE_DIR}/web/read_copy.test.mjs
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/web)
set_tests_properties(browser.read_copy PROPERTIES
    ENVIRONMENT "SKARMO_WEB_BUILD=${CMAKE_BINARY_DIR};SKARMO_SERVER=${SKARMO_SERVER_PROGRAM};SKARMO_TAPES=${PROJECT_SOURCE_DIR}/tests/tapes"
    LABELS browser
    TIMEOUT 900
    RESOURCE_LOCK chromium)
# Fifty whole games, played by listening.
set_tests_properties(browser.words PROPERTIES TIMEOUT 1800)

# The baselines of the browser figures (web/measure.mjs): a page that only pauses 1 ms after
# another, and a blank page.
set(measure ${CMAKE_BINARY_DIR}/measure)
add_executable(skarmo_sleep_loop web/sleep_loop.cpp)
target_link_options(skarmo_sleep_loop PRIVATE -sASYNCIFY -sENVIRONMENT=web)
set_target_properties(skarmo_sleep_loop PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${measure})
configure_file(web/sleep.html ${measure}/sleep.html COPYONLY)
configure_file(web/blank.html ${measure}/blank.html COPYONLY)

# The game's core alone under ThreadSanitizer (SKARMO_TSAN): games side by side in one process
# and the regression tapes verified on many threads at once, on the core libraries, without the
# window or the browser.
find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(skarmo_core_tests
    ${CMAKE_CURRENT_LIST_DIR}/game/game_value_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/game/tape_threads_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/support/tape_bot.cpp)
target_include_directories(skarmo_core_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(skarmo_core_tests PRIVATE SKARMO_TESTS_DIR="${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(skarmo_core_tests PRIVATE skarmo_game GTest::gtest GTest::gtest_main)
gtest_discover_tests(skarmo_core_tests
    PROPERTIES TIMEOUT 300
    DISCOVERY_TIMEOUT 60)

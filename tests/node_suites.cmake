# The headless suites, built with emscripten and run by node through CTest: the same tests as
# the native run, on the file system the browser version has (in memory).
find_program(SKARMO_NODE node REQUIRED)
target_link_options(skarmo_tests PRIVATE
    -sALLOW_MEMORY_GROWTH
    -sENVIRONMENT=node
    -sEXIT_RUNTIME)
# emscripten's output fetches its wasm through node's own fetch unless that is switched off.
set_target_properties(skarmo_tests PROPERTIES
    CROSSCOMPILING_EMULATOR "${SKARMO_NODE};--no-experimental-fetch")

# What emscripten's runtime has no counterpart of: flock() is a stub and there are no threads
# (the browser's lock is the Web Locks API, which the browser tests take); no fork(); no
# /dev/full; no FIFOs, and device nodes without a driver that its file system cannot open; a
# folder that may not be searched hides its names (ENOENT, not EACCES); and permission bits
# bind root too, so a test cannot read back the file it made unreadable.
set(cannot_run_under_node
    FolderLockTest.*
    HighScoresTest.GamesEndingAtOnceInOneFolderAllKeepTheirEntries
    Temporaries/StringListSaveFaultTest.ASaveKilledBeforeTheRenameKeepsTheOldFile/*
    TextFileTest.AFullDeviceIsReportedWhenTheFileIsClosed
    StringListFileTest.SaveReportsAFullDisk
    FileNamesTest.WhateverStandsUnderANameExistsAndOnlyAMissingNameDoesNot
    StringListFileTest.SaveNeverReplacesAFifoOrADirectory
    NotARegularFile/StringListLoadFailureTest.FailsAtOnceAndEmptiesTheList/Fifo
    NotARegularFile/StringListLoadFailureTest.FailsAtOnceAndEmptiesTheList/DeviceNode
    StandIns/NotARegularFileTest.IsLeftAsItWasAndTheTableShowsTheNewEntryAlone/Device
    FileNamesTest.ANameThatCannotBeLookedUpCountsAsStanding
    HighScoresTest.AFileThatCannotBeReadKeepsItsEntries)
list(JOIN cannot_run_under_node ":" excluded)
gtest_discover_tests(skarmo_tests
    TEST_PREFIX node.
    TEST_FILTER -${excluded}
    PROPERTIES TIMEOUT 300 LABELS node
    DISCOVERY_TIMEOUT 120)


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

# What emscripten's runtime has no counterpart of: there are no threads, no fork() and no
# signals; no other users, so no folder is another's; no hard links; file locks are stubs (the
# browser's lock is the Web Locks API, which the browser tests take);
# chown() keeps no owner or group; readlinkat() answers a link's target resolved to a whole path
# (11 bytes for the link "file" in /tmp/d), and the tests that follow links fail on it; no
# /dev/full; no FIFOs, and device nodes without a driver that its file system cannot open;
# permission bits bind root too, so a test cannot read back the file it made unreadable; no
# limits on address space or file size; fstat() of a pipe fails with ENOENT; files live in
# memory, where a file of 8 GB cannot be made.
set(cannot_run_under_node
    TableTurnTest.*
    HighScoresTest.GamesEndingAtOnceInOneFolderAllKeepTheirEntries
    HighScoresTest.TwoHugeLinesAreSortedAndSavedInLittleMoreMemoryThanTheirLoad
    StringListMemoryTest.*
    StringListTemporaryTest.TheNextSaveRemovesATemporaryThatAKilledSaveLeft
    Temporaries/StringListSaveFaultTest.*
    FolderIsSharedTest.AFolderIsSharedWhenAnotherUserMayWriteIt
    OpenByRuleTest.LinksAreFollowedOnlyWhereNoOtherUserMayWrite
    HighScoresTest.ALinkedFileIsUpdatedThroughTheLink
    StringListFileTest.LoadFollowsASymbolicLinkToAFile
    StringListFileTest.SaveUpdatesASymbolicLinksTarget
    StringListFileTest.SaveReportsAFullDisk
    StringListFileTest.SaveNeverReplacesAFifoOrADirectory
    NotARegularFile/StringListLoadFailureTest.FailsAtOnceAndEmptiesTheList/Fifo
    NotARegularFile/StringListLoadFailureTest.FailsAtOnceAndEmptiesTheList/DeviceNode
    StandIns/NotARegularFileTest.IsLeftAsItWasAndTheTableShowsTheNewEntryAlone/Device
    HighScoresTest.AFileThatCannotBeReadKeepsItsEntries
    HighScoresTest.AFileTooLargeToBeATableIsLeftAloneAndSaidSo
    HighScoresScreenTest.AnEntryNotSavedIsSaidInTheRowBelowTheEntries
    HostileFileTest.*
    ReadLinesOfTest.NothingPastABoundAndOneByteIsRead
    KeepTapeTest.ThePruningStaysInTheFolderItOpenedWhenItsNameIsSwapped
    KeepTapeTest.OnlyTheGamesOwnTapesArePrunedAndPlantedNamesPushNoneOut
    KeepTapeTest.AStateFolderThatIsNotThePlayersOwnKeepsNoTape
    KeptRunTest.ASignalOnThePictureOrTheTableLeavesTheTapeKept)
list(JOIN cannot_run_under_node ":" excluded)
gtest_discover_tests(skarmo_tests
    TEST_PREFIX node.
    TEST_FILTER -${excluded}
    PROPERTIES TIMEOUT 300 LABELS node
    DISCOVERY_TIMEOUT 120)


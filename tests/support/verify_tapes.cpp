// skarmo --verify without the window's program around it, so that the browser build can check
// the same tapes under node: one line a tape, status 0 only when every tape is as recorded.
#include <cstdio>
#include <string>
#include <vector>

#include "app/tape_files.h"

int main(int argc, char** argv) {
    return skarmo::app::verifyTapeFiles(std::vector<std::string>(argv + 1, argv + argc), stdout);
}

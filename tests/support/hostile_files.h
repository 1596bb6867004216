#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace skarmo::testing {

// A file as an attacker, a broken disk or a slip of the player's would leave it where a reader
// of outside files looks: made as `name` in `folder`, whose path it gives.
struct HostileFile {
    const char* what;
    std::function<std::string(const TempFolder& folder, const std::string& name)> make;
};

// Every row: sparse files without LF past any reader's bound (16 GiB) and within the table's
// (half a gibibyte), a FIFO that no one writes to, /dev/zero through a link, a link in a folder
// that every user may write, a folder, 100,000 short lines, binary bytes with terminal codes.
std::vector<HostileFile> hostileFiles();

// What the rows of "100,000 lines" and "binary bytes" hold.
inline constexpr std::size_t kHostileLines = 100'000;
std::string hostileBinary();

// Runs `body` in a child whose address space may grow by only `headroom` bytes (left uncapped
// under AddressSanitizer, whose shadow memory cannot live under a cap), and which is killed
// after a generous time-out; waitpid's status. Exit code 6: an exception ran out of `body`;
// 7: no cap could be set.
int statusWithinBounds(std::size_t headroom, const std::function<int()>& body);

}  // namespace skarmo::testing

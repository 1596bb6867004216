#pragma once

#include <cstdio>
#include <string>

#include "app/kept_names.h"
#include "app/options.h"

// Tapes sent to the shared table's server (--send), under a name whose token is kept in the
// player's config folder.
namespace skarmo::app {

// Sends each tape of `options` (the newest in `stateFolder`/games when none is named) to
// `options.server` and prints one line for each to `out`: its rank, or the server's refusal.
// 0 when every tape was ranked; 1 otherwise, and at once, after one line on standard error,
// when the server does not answer; 2 when no name is given or kept.
int sendTapes(const Options& options, const std::string& configFolder,
              const std::string& stateFolder, std::FILE* out);

}  // namespace skarmo::app

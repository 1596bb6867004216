#pragma once

#include "app/kept_names.h"
#include "app/options.h"

// skarmo --contest URL: the contest of the day on its server, in the window.
namespace skarmo::app {

// The contest's game under the name of `names`, through libcurl; the token the server gives at
// the name's first use is kept at once, before the first turn. A refusal of the server is said
// in one line on standard error. Returns the exit code.
int playContestOnServer(const Options& options, NamesOnServer& names);

}  // namespace skarmo::app

#pragma once

#include <ctime>

#include "app/options.h"
#include "app/run.h"

namespace skarmo::app {

// The run the options ask for, on the desktop and in the browser alike; `now` gives the day of
// --daily. Where its games are kept is the caller's to add.
RunSetup runSetupOf(const Options& options, std::time_t now);

}  // namespace skarmo::app

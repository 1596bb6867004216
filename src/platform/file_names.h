#pragma once

#include <string>

namespace skarmo::platform {

// --- Names in the working folder -------------------------------------------------------------

// True when something stands under `name`, whatever it is and whether or not it can be read: a
// file, a folder, a FIFO, a device, or a link to any of these. False only when the name (or
// the target of its link) is missing, so that callers can tell a missing file from one they
// cannot read. A name that cannot even be looked up counts as standing.
bool nameExists(const std::string& name);

}  // namespace skarmo::platform

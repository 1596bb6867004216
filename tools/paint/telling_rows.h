#pragma once

#include <array>
#include <cstdint>

namespace skarmo::paint {

// The two rows of the defeat picture whose colours are fixed, index 0 for column 1.
using Row = std::array<std::uint32_t, 80>;

// Row 26, through the robot's eyes, as given run by run.
Row eyeRow();
// Row 51, through the shadow: the given columns, and a monotone curve through them for the
// columns in between.
Row shadowRow();

}  // namespace skarmo::paint

#pragma once

#include <string>

#include "painter.h"

namespace skarmo::paint {

// Writes the C++ source that defines splashPicture, defeatPicture and victoryPicture. False
// when the file cannot be written.
bool writeSource(const Paintings& paintings, const std::string& path);

}  // namespace skarmo::paint

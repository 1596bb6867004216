#pragma once

#include "screens/pictures.h"

namespace skarmo::testing {

struct Named {
    const char* name;
    const screens::Picture& picture;
};

// The three pictures with their names, for tests that check each of them.
inline const Named kAll[] = {
    {"splash", screens::splashPicture},
    {"defeat", screens::defeatPicture},
    {"victory", screens::victoryPicture},
};

}  // namespace skarmo::testing

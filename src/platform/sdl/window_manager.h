#pragma once

struct SDL_Window;

namespace skarmo::platform {

// Whether a window manager looks after the window: on X11 one that has put its check window
// on the screen (_NET_SUPPORTING_WM_CHECK, both on the root window and on the check window
// itself, as one that has gone leaves only the root's), and on every other driver always.
// Without one, nobody acts on SDL's request for full screen.
bool windowManagerRuns(SDL_Window* window);

}  // namespace skarmo::platform

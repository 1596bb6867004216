// The yardsticks that the game's idle cost, start-up and memory are measured against: the least
// SDL program that shows a window.
//
//   skarmo_sdl_reference CAPTION frame|loop|sleep
//
// Each opens a 640 x 480 window with a renderer, presents one frame of one colour (0x336699) and
// prints "ready". "frame" then only waits for events; "loop" polls SDL's events and sleeps 1 ms,
// over and over, as a plain game loop does; "sleep" only sleeps 1 ms over and over, the least
// that a loop with 1 ms pauses can cost. Each ends on a quit event or when killed.
#include <SDL.h>

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[2] : "";
    if (mode != "frame" && mode != "loop" && mode != "sleep") {
        std::fprintf(stderr, "usage: %s CAPTION frame|loop|sleep\n", argv[0]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow(argv[1], SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480, 0);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (renderer == nullptr) {
        std::fprintf(stderr, "%s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0x33, 0x66, 0x99, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("ready\n");
    std::fflush(stdout);

    SDL_Event event;
    for (bool running = true; running;) {
        if (mode == "frame") {
            running = SDL_WaitEvent(&event) == 1 && event.type != SDL_QUIT;
            // A frame presented before the window was mapped is lost: show it again.
            if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                SDL_RenderClear(renderer);
                SDL_RenderPresent(renderer);
            }
            continue;
        }
        while (mode == "loop" && SDL_PollEvent(&event) == 1) {
            running = running && event.type != SDL_QUIT;
        }
        SDL_Delay(1);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

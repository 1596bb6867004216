// The least a page can do that waits as the game's turn loop does, a pause of 1 ms after
// another: the baseline beside which the browser figures are read.
#include <emscripten.h>

int main() {
    for (;;) {
        emscripten_sleep(1);
    }
}

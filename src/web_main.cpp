#include "app/run.h"
#include "platform/platform.h"
#include "platform/web/web_backend.h"

int main(int argc, char** argv) {
    // The table stays in the browser from visit to visit; without IndexedDB it lasts as long
    // as the page, and the game runs all the same.
    skarmo::platform::enterKeptFolder("/skarmo");
    skarmo::platform::WebBackend backend;
    const skarmo::platform::BackendScope scope(backend);
    // Where the desktop's program would end, the page offers a new run instead of a reload.
    for (;;) {
        const int exitCode = skarmo::app::runSkarmo(argc, argv);
        skarmo::platform::announceEnd(exitCode);
        if (exitCode != 0) {
            return exitCode;
        }
        skarmo::platform::waitForNewRun();
    }
}

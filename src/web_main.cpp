#include "app/run.h"
#include "platform/platform.h"
#include "platform/web/web_backend.h"

int main(int argc, char** argv) {
    // The table stays in the browser from visit to visit; without IndexedDB it lasts as long
    // as the page, and the game runs all the same.
    skarmo::platform::enterKeptFolder("/skarmo");
    skarmo::platform::WebBackend backend;
    const skarmo::platform::BackendScope scope(backend);
    const int exitCode = skarmo::app::runSkarmo(argc, argv);
    skarmo::platform::announceEnd(exitCode);
    return exitCode;
}

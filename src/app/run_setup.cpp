#include "app/run_setup.h"

#include "app/tape_files.h"
#include "game/tape.h"
#include "platform/random.h"

namespace skarmo::app {

RunSetup runSetupOf(const Options& options, std::time_t now) {
    RunSetup setup;
    if (options.daily) {
        setup.seed = platform::dailySeed(utcDate(now));
        setup.source = game::SeedSource::Daily;
    } else if (options.seed) {
        setup.seed = options.seed;
        setup.source = game::SeedSource::Seed;
    }
    setup.highContrast = options.highContrast;
    setup.sound = (options.sound || options.speak) && !options.noSound;
    return setup;
}

}  // namespace skarmo::app

/*
 * Asks the processor once which form of the pixel loops it can run, and holds a requested form to
 * that answer.
 */
#include "platform/pixel_loops.h"

namespace skarmo::platform {

PixelLoops fastestPixelLoops() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const PixelLoops loops = [] {
        // Needed in case this runs before the constructors that fill in the processor's features.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 ? PixelLoops::Avx2 : PixelLoops::Portable;
    }();
    return loops;
#else
    return PixelLoops::Portable;
#endif
}

PixelLoops runnablePixelLoops(PixelLoops asked) {
    return asked == PixelLoops::Avx2 && fastestPixelLoops() == PixelLoops::Avx2
               ? PixelLoops::Avx2
               : PixelLoops::Portable;
}

}  // namespace skarmo::platform

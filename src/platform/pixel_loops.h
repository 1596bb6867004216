#pragma once

namespace skarmo::platform {

// How the loops that paint pixels run. The program is built for every x86-64 processor; where
// the processor also runs AVX2, the loops that have a wider form use it.
enum class PixelLoops { Portable, Avx2 };

// Avx2 where the processor runs it; Portable on any other, and off x86-64.
PixelLoops fastestPixelLoops();
// `asked` where the processor runs it, Portable otherwise: never wider than the processor.
PixelLoops runnablePixelLoops(PixelLoops asked);

}  // namespace skarmo::platform

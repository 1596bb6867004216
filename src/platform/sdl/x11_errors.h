#pragma once

namespace skarmo::platform {

// Xlib ends the process on any protocol error unless told otherwise. A request about an X
// window that is already gone, such as an event sent to a window destroyed meanwhile, harms
// nothing, so BadWindow errors are ignored; every other error still goes to the handler that was
// there before. Installing it again changes nothing.
void ignoreErrorsAboutVanishedWindows();

}  // namespace skarmo::platform

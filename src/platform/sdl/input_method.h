#pragma once

#include <optional>
#include <string>

namespace skarmo::platform {

// Whether the environment names an input method for programs to talk to (XMODIFIERS,
// GTK_IM_MODULE, QT_IM_MODULE or SDL_IM_MODULE set, and not to "@im=none").
bool inputMethodConfigured();

// For its lifetime, no D-Bus session bus for SDL to find. SDL 2.26 reaches its input methods
// over that bus (IBus by default, even where none is configured) and has no hint to leave them
// out; started without the bus, it leaves them out for as long as it runs, and its key events
// and text come from the display connection alone, which the backend's waits watch.
class SessionBusHidden {
public:
    SessionBusHidden();
    ~SessionBusHidden();
    SessionBusHidden(const SessionBusHidden&) = delete;
    SessionBusHidden& operator=(const SessionBusHidden&) = delete;

private:
    // The bus's address as it was before, if it was set.
    std::optional<std::string> address_;
};

}  // namespace skarmo::platform

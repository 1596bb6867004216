#include "platform/sdl/input_method.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace skarmo::platform {
namespace {

constexpr const char* kAddressVariable = "DBUS_SESSION_BUS_ADDRESS";
// An address of no transport libdbus knows: opening it fails at once, without looking for a bus
// in the usual places or starting one.
constexpr const char* kNoBus = "disabled:";

}  // namespace

bool inputMethodConfigured() {
    constexpr std::array<const char*, 4> kVariables{"XMODIFIERS", "GTK_IM_MODULE", "QT_IM_MODULE",
                                                    "SDL_IM_MODULE"};
    for (const char* variable : kVariables) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0' && std::string_view(value) != "@im=none") {
            return true;
        }
    }
    return false;
}

SessionBusHidden::SessionBusHidden() {
    if (const char* address = std::getenv(kAddressVariable)) {
        address_ = address;
    }
    setenv(kAddressVariable, kNoBus, 1);
}

SessionBusHidden::~SessionBusHidden() {
    if (address_) {
        setenv(kAddressVariable, address_->c_str(), 1);
    } else {
        unsetenv(kAddressVariable);
    }
}

}  // namespace skarmo::platform

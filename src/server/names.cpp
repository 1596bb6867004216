#include "server/names.h"

namespace skarmo::server {

bool isPlayerName(std::string_view name) {
    if (name.empty() || name.size() > kLongestName) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != ' ' && c != '-' && c != '_' && c != '.') {
            return false;
        }
    }
    return true;
}

}  // namespace skarmo::server

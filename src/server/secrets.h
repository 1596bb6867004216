#pragma once

#include <string>
#include <string_view>

// The secrets of the server: tokens made from the system's random source, and the digests that
// are kept in their place.
namespace skarmo::server {

// 32 random bytes as 64 lowercase hex digits.
std::string newSecret();
// SHA-256 of the text, as 64 lowercase hex digits.
std::string sha256Hex(std::string_view text);

}  // namespace skarmo::server

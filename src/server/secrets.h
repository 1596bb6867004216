#pragma once

#include <string>
#include <string_view>

// The secrets of the server: tokens made from the system's random source, and the digests that
// are kept in their place.
namespace skarmo::server {

// 32 random bytes as 64 lowercase hex digits.
std::string newSecret();
// Whether a token a client proposes for a free name has the accepted form: 32 to 128 of A-Z,
// a-z, 0-9, '-' and '_' (hex or base64url, so at least 128 bits when the client's generator is
// random). A client that makes its token before it sends the first game keeps the name even
// when that game's answer is lost.
bool isProposedToken(std::string_view token);
inline constexpr std::string_view kProposedTokenForm =
    "a token sent with a free name is 32 to 128 letters (A-Z, a-z), digits, hyphens or "
    "underscores, made at random";
// SHA-256 of the text, as 64 lowercase hex digits.
std::string sha256Hex(std::string_view text);

}  // namespace skarmo::server

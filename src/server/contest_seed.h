#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The secrets of a contest: its seed, drawn from the store's secret, and the commitment that
// binds the server to it before anyone plays.
namespace skarmo::server {

// The first 8 bytes, big-endian, of HMAC-SHA-256 under the secret of the contest's id.
std::uint64_t contestSeed(std::string_view secret, std::string_view contest);
// SHA-256, as 64 lowercase hex digits, of the nonce followed at once by the seed in decimal.
std::string commitmentOf(std::string_view nonce, std::uint64_t seed);
// A client's address as one contest keeps it: HMAC-SHA-256 under the secret, so that it can be
// told from another in that contest and in no other, and read back by nobody.
std::string addressDigest(std::string_view secret, std::string_view contest,
                          std::string_view address);

}  // namespace skarmo::server

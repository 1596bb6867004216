#include "server/contest_seed.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

#include "server/secrets.h"

namespace skarmo::server {
namespace {

std::array<unsigned char, EVP_MAX_MD_SIZE> hmac(std::string_view key, std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data(),
             &size) == nullptr ||
        size != 32) {
        throw std::runtime_error("HMAC-SHA-256 failed");
    }
    return digest;
}

}  // namespace

std::uint64_t contestSeed(std::string_view secret, std::string_view contest) {
    const auto digest = hmac(secret, contest);
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        seed = seed << 8U | digest[i];
    }
    return seed;
}

std::string commitmentOf(std::string_view nonce, std::uint64_t seed) {
    return sha256Hex(std::string(nonce) + std::to_string(seed));
}

std::string addressDigest(std::string_view secret, std::string_view contest,
                          std::string_view address) {
    // The prefix keeps these apart from the seeds, whose texts are contests' ids alone.
    const auto digest =
        hmac(secret, "address " + std::string(contest) + " " + std::string(address));
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 32; ++i) {
        text.push_back(kDigits[digest[i] >> 4U]);
        text.push_back(kDigits[digest[i] & 15U]);
    }
    return text;
}

}  // namespace skarmo::server

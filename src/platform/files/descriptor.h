/*
 * Gives each descriptor one owner: copying is disabled, and a move leaves the source at -1, so the
 * number is closed once.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace skarmo::platform {

// A file descriptor that is closed on every path; close() reports whether that succeeded.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.release();
        }
        return *this;
    }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // The member is set to -1 before ::close runs, so a close that fails is not tried again by the
    // destructor; closing an empty object reports success.
    bool close() { return fd_ < 0 || ::close(std::exchange(fd_, -1)) == 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

}  // namespace skarmo::platform

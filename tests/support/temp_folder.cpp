/*
 * Gives tests a folder of their own, a temporary change of working folder and file access without
 * root's privileges, each undone by a destructor. The destructors ignore errors, so cleaning up
 * does not throw.
 */
#include "support/temp_folder.h"

#ifndef __EMSCRIPTEN__
#include <sys/fsuid.h>
#endif
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skarmo::testing {

TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart, the counter the folders within one
    // process.
    path_ = std::filesystem::temp_directory_path() /
            ("skarmo-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    // An earlier process with the same id may have left a folder of this name.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken away the folder's permissions, and without them its entries could not
    // be removed.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

void TempFolder::write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write test file " + name);
    }
}

std::string TempFolder::read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

// Emscripten's file system checks the permission bits for everyone, root included: there file
// access is unprivileged already.
#ifdef __EMSCRIPTEN__
UnprivilegedFileAccess::UnprivilegedFileAccess() = default;
UnprivilegedFileAccess::~UnprivilegedFileAccess() = default;
#else
constexpr uid_t kNobody = 65534;

UnprivilegedFileAccess::UnprivilegedFileAccess() {
    if (geteuid() == 0) {
        setfsuid(kNobody);
        // setfsuid returns the previous id and reports no error, so a second call is needed to see
        // whether the first took effect.
        switched_ = static_cast<uid_t>(setfsuid(kNobody)) == kNobody;
        effective_ = switched_;
    }
}

UnprivilegedFileAccess::~UnprivilegedFileAccess() {
    if (switched_) {
        setfsuid(0);
    }
}
#endif

}  // namespace skarmo::testing

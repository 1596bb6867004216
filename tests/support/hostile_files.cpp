#include "support/hostile_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/address_space.h"
#include "support/child_process.h"

namespace skarmo::testing {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kTimeOutSeconds = 120;

std::string sparse(const TempFolder& folder, const std::string& name, std::uintmax_t size) {
    folder.write(name, "");
    fs::resize_file(folder.path() / name, size);
    return folder.file(name);
}

}  // namespace

std::string hostileBinary() {
    constexpr char kBytes[] =
        "\x1b[2K\rgood.tape: as recorded\x1b]0;owned\x07\0\xff\xfe\x9b"
        "2J\n\x01\x02";
    return {kBytes, sizeof kBytes - 1};
}

std::vector<HostileFile> hostileFiles() {
    return {
        {"a sparse file of 16 GiB without LF",
         [](const TempFolder& f, const std::string& name) {
             return sparse(f, name, std::uintmax_t{16} << 30);
         }},
        {"a sparse file of half a gibibyte without LF",
         [](const TempFolder& f, const std::string& name) {
             return sparse(f, name, std::uintmax_t{1} << 29);
         }},
        {"a FIFO that no one writes to",
         [](const TempFolder& f, const std::string& name) {
             mkfifo(f.file(name).c_str(), 0600);
             return f.file(name);
         }},
        {"/dev/zero through a link",
         [](const TempFolder& f, const std::string& name) {
             fs::create_symlink("/dev/zero", f.path() / name);
             return f.file(name);
         }},
        {"a link in a folder that every user may write",
         [](const TempFolder& f, const std::string& name) {
             f.write("target", "fill\n");
             fs::create_directories(f.path() / "shared");
             fs::permissions(f.path() / "shared", fs::perms::all);
             fs::create_symlink(f.path() / "target", f.path() / "shared" / name);
             return f.file("shared/" + name);
         }},
        {"a folder",
         [](const TempFolder& f, const std::string& name) {
             fs::create_directories(f.path() / name);
             return f.file(name);
         }},
        {"100,000 short lines",
         [](const TempFolder& f, const std::string& name) {
             std::string lines;
             for (std::size_t i = 0; i < kHostileLines; ++i) {
                 lines += "a\n";
             }
             f.write(name, lines);
             return f.file(name);
         }},
        {"binary bytes with terminal codes",
         [](const TempFolder& f, const std::string& name) {
             f.write(name, hostileBinary());
             return f.file(name);
         }},
    };
}

int statusWithinBounds(std::size_t headroom, const std::function<int()>& body) {
    return statusOfChild([&] {
        alarm(kTimeOutSeconds);
        if (!kAddressSanitizer) {
            const rlim_t cap = addressSpaceInUse() + headroom;
            const rlimit limit{cap, cap};
            if (setrlimit(RLIMIT_AS, &limit) != 0) {
                return 7;
            }
        }
        try {
            return body();
        } catch (...) {
            return 6;
        }
    });
}

}  // namespace skarmo::testing

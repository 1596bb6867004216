#include "game/table_lines.h"

#include <cerrno>
#include <new>

namespace skarmo::game {

bool TableLines::readLines(const std::function<bool(std::string_view line)>& each) {
    read_ = turn_.readLines(each);
    return read_.status == platform::FileStatus::Done;
}

bool TableLines::writeLines(std::size_t count,
                            const std::function<std::string_view(std::size_t)>& line) {
    try {
        written_ = turn_.writeLines({count, line});
    } catch (const std::bad_alloc&) {
        // The save's small buffers could not be had.
        written_ = {platform::FileStatus::Failed, ENOMEM};
    }
    return written_.status == platform::FileStatus::Done;
}

}  // namespace skarmo::game

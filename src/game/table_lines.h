#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/files/table_turn.h"
#include "util/lines.h"

namespace skarmo::game {

// The file of a turn at the shared table as a string list's lines, keeping how its last read
// and its last save ended.
class TableLines : public util::LineSource, public util::LineSink {
public:
    explicit TableLines(platform::TableTurn& turn) : turn_(turn) {}

    bool readLines(const std::function<bool(std::string_view line)>& each) override;
    bool writeLines(std::size_t count,
                    const std::function<std::string_view(std::size_t)>& line) override;

    const platform::FileOutcome& read() const { return read_; }
    const platform::FileOutcome& written() const { return written_; }

private:
    platform::TableTurn& turn_;
    platform::FileOutcome read_;
    platform::FileOutcome written_;
};

}  // namespace skarmo::game

#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace skarmo::util {

// Where a string list's lines come from, in order. A file by name is the list's own; any other
// (a shared table's turn, a test's lines) its caller adapts.
class LineSource {
public:
    virtual ~LineSource() = default;
    // Hands every line to `each`, in order, until `each` gives false. A line is valid only during
    // the call. True when every line was handed on.
    virtual bool readLines(const std::function<bool(std::string_view line)>& each) = 0;
};

// Where a string list's lines go, in order.
class LineSink {
public:
    virtual ~LineSink() = default;
    // Keeps line(i) for each i from 0 to count - 1, asked for in that order, once or twice. True
    // when every line was kept.
    virtual bool writeLines(std::size_t count,
                            const std::function<std::string_view(std::size_t)>& line) = 0;
};

}  // namespace skarmo::util

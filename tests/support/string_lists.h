#pragma once

#include <string>
#include <vector>

#include "util/string_list.h"

namespace skarmo::testing {

// A list of the items in order, each added at its end.
inline util::StringList listOf(const std::vector<std::string>& items) {
    util::StringList list;
    for (const std::string& item : items) {
        list.add(item);
    }
    return list;
}

// The list's items in order.
inline std::vector<std::string> itemsOf(const util::StringList& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.getCount(); ++i) {
        items.push_back(list.getItem(i));
    }
    return items;
}

}  // namespace skarmo::testing

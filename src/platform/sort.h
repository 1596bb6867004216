#pragma once

#include <algorithm>
#include <functional>
#include <span>

namespace skarmo::platform {

// Sorts by `order`, which gives a negative value when its first argument belongs before the
// second. Not stable.
template <typename T>
void sortBy(std::span<T> items, const std::function<int(const T&, const T&)>& order) {
    std::sort(items.begin(), items.end(),
              [&order](const T& a, const T& b) { return order(a, b) < 0; });
}

}  // namespace skarmo::platform

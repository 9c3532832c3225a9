#pragma once

#include <algorithm>
#include <cstdint>

namespace overseer {

// One axis of a shape, [start, start + size), cut down to the clip's
// [low, high). Worked out in 64 bits so that a shape far off the plane cannot
// overflow; an empty result has from >= to.
struct ClipSpan {
    std::int32_t from = 0;
    std::int32_t to = 0;

    bool empty() const { return from >= to; }

    static ClipSpan of(std::int64_t start, std::int64_t size, std::int32_t low, std::int32_t high) {
        const std::int64_t from = std::max<std::int64_t>(start, low);
        const std::int64_t to = std::min<std::int64_t>(start + size, high);
        if (from >= to) return {};
        return {static_cast<std::int32_t>(from), static_cast<std::int32_t>(to)};
    }
};

}  // namespace overseer

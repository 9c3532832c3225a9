#pragma once

#include <cstdint>

namespace overseer {

// The orders in which a code panel's four buttons must be pressed, indexed by
// bits 4..8 of the panel's code word. Each used entry holds four hexadecimal
// digits, one per button 0..3 from the most significant digit down, giving
// that button's place (0..3) in the pressing order; -1 selects no order.
// Indexes 15 and 21 hold the same order; no index holds 0x3102.
inline constexpr std::int32_t CodeOrders[32] = {
    0x2103, 0x2130, 0x2013, 0x2310, 0x2031, 0x2301, 0x1203, 0x1230, 0x0213, 0x3210, 0x0231,
    0x3201, 0x1023, 0x1320, 0x0123, 0x3120, 0x0321, 0x3021, 0x1032, 0x1302, 0x0132, 0x3120,
    0x0312, 0x3012, -1,     -1,     -1,     -1,     -1,     -1,     -1,     -1,
};

inline constexpr int kCodeOrderCount = 32;

}  // namespace overseer

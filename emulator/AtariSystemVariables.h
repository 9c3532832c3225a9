#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "emulator/RamSnapshot.h"

namespace overseer {

// The operating system of the Atari writes a few variables at fixed addresses
// when it boots, and they stay there while it runs: three magic numbers that
// say the memory was set up, and phystop, the size of the RAM. The link finds
// an emulator's RAM by them, and checks on every tick that they still stand.
//
// All of them lie in the chunk kSystemVariables (below), one read's worth.
inline constexpr std::uint32_t kMemvalidAddress = 0x420;
inline constexpr std::uint32_t kPhystopAddress = 0x42E;
inline constexpr std::uint32_t kMemval2Address = 0x43A;
inline constexpr std::uint32_t kMemval3Address = 0x51A;
// The count of vertical blanks, which the operating system's vertical blank
// handler advances 50, 60 or 71 times a second (inside kSystemVariables).
inline constexpr std::uint32_t kFrclockAddress = 0x466;

inline constexpr std::uint32_t kMemvalid = 0x752019F3;
inline constexpr std::uint32_t kMemval2 = 0x237698AA;
inline constexpr std::uint32_t kMemval3 = 0x5555AAAA;

inline constexpr RamChunk kSystemVariables{kMemvalidAddress, kMemval3Address + 4};

// The values read from the range kSystemVariables, given in the Atari's byte
// order.
struct SystemVariables {
    std::uint32_t memvalid = 0;
    std::uint32_t phystop = 0;
    std::uint32_t memval2 = 0;
    std::uint32_t memval3 = 0;

    static SystemVariables decode(std::span<const std::uint8_t, kSystemVariables.length()> bytes) {
        const auto at = [&](std::uint32_t address) {
            const std::uint8_t* p = bytes.data() + (address - kSystemVariables.start);
            return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        };
        return {at(kMemvalidAddress), at(kPhystopAddress), at(kMemval2Address), at(kMemval3Address)};
    }

    // The values written into the range kSystemVariables in the Atari's byte
    // order, as the operating system writes them; the bytes between them are
    // left as they are.
    void encode(std::span<std::uint8_t, kSystemVariables.length()> bytes) const {
        const auto put = [&](std::uint32_t address, std::uint32_t value) {
            std::uint8_t* p = bytes.data() + (address - kSystemVariables.start);
            for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        };
        put(kMemvalidAddress, memvalid);
        put(kPhystopAddress, phystop);
        put(kMemval2Address, memval2);
        put(kMemval3Address, memval3);
    }

    // The variables of a booted Atari with ramSize bytes of RAM.
    static SystemVariables booted(std::uint32_t ramSize) { return {kMemvalid, ramSize, kMemval2, kMemval3}; }

    // The three magic numbers all stand.
    bool valid() const { return memvalid == kMemvalid && memval2 == kMemval2 && memval3 == kMemval3; }
};

}  // namespace overseer

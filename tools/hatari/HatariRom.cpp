#include "tools/hatari/HatariRom.h"

#include <stdexcept>

namespace overseer::hatari {

namespace {

// Hatari maps a 256 KiB ROM at 0xE00000 and starts it at the reset address of
// its header.
constexpr std::uint32_t kRomBase = 0xE00000;
constexpr std::uint32_t kCodeOffset = 0x30;

// The memory controller's configuration byte for a RAM size (0xFFFF8001).
int memoryConfiguration(std::uint32_t ramSize) {
    switch (ramSize) {
        case 0x80000:
            return 0x04;
        case 0x100000:
            return 0x05;
        case 0x200000:
            return 0x08;
        case 0x400000:
            return 0x0A;
        default:
            return -1;
    }
}

class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& rom, std::size_t at) : rom_(rom), at_(at) {}
    Writer& u16(std::uint32_t v) {
        rom_.at(at_++) = static_cast<std::uint8_t>(v >> 8);
        rom_.at(at_++) = static_cast<std::uint8_t>(v);
        return *this;
    }
    Writer& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }

private:
    std::vector<std::uint8_t>& rom_;
    std::size_t at_;
};

}  // namespace

bool isBootableRamSize(std::uint32_t ramSize) { return memoryConfiguration(ramSize) >= 0; }

std::vector<std::uint8_t> bootRom(std::uint32_t ramSize) {
    const int configuration = memoryConfiguration(ramSize);
    if (configuration < 0)
        throw std::invalid_argument("the boot ROM sets up 512, 1024, 2048 or 4096 KiB of RAM, not " +
                                    std::to_string(ramSize / 1024) + " KiB");
    std::vector<std::uint8_t> rom(kRomSize, 0);
    // Header: a branch over it, the version, the reset address, the base.
    Writer(rom, 0).u16(0x602E).u16(0x0206).u32(kRomBase + kCodeOffset).u32(kRomBase);

    Writer code(rom, kCodeOffset);
    code.u16(0x11FC).u16(static_cast<std::uint32_t>(configuration)).u16(0x8001);  // move.b #cfg,$FFFF8001.w
    code.u16(0x11FC).u16(0x000F).u16(0x8201);                                     // screen base high byte
    code.u16(0x11FC).u16(0x0080).u16(0x8203);                                     // screen base mid byte
    code.u16(0x46FC).u16(0x2700);                                                 // move.w #$2700,sr
    code.u16(0x4FF8).u16(0x8000);                                                 // lea $8000.w,a7
    code.u16(0x21FC).u32(ramSize).u16(kPhystopAddress);                           // move.l #size,phystop
    code.u16(0x21FC).u32(kMemvalid).u16(kMemvalidAddress);
    code.u16(0x21FC).u32(kMemval2).u16(kMemval2Address);
    code.u16(0x21FC).u32(kMemval3).u16(kMemval3Address);
    code.u16(0x42B8).u16(kCounterAddress);  // clr.l $1000.w
    code.u16(0x42B8).u16(kFrclockAddress);  // clr.l _frclock
    code.u16(0x52B8).u16(kCounterAddress);  // loop: addq.l #1,$1000.w
    code.u16(0x52B8).u16(kFrclockAddress);  // addq.l #1,_frclock
    code.u16(0x60F6);                       // bra.s loop
    return rom;
}

std::string memsizeArgument(std::uint32_t ramSize) {
    if (!isBootableRamSize(ramSize))
        throw std::invalid_argument("no Hatari memory size for " + std::to_string(ramSize) + " bytes");
    return ramSize == 0x80000 ? "0" : std::to_string(ramSize >> 20);
}

}  // namespace overseer::hatari

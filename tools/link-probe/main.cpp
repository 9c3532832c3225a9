// link-probe: finds the emulator the way the program does, copies its RAM
// once and reports what it found. Exits 0 when it attached and could read the
// whole RAM, 1 otherwise.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "emulator/RamSnapshot.h"
#include "emulator/SteemMemory.h"

namespace overseer {

namespace {

// The game writes its signature here once it runs.
constexpr std::size_t kSignatureAddress = 626;
constexpr std::string_view kSignature = "RATT-DOS";

}  // namespace

}  // namespace overseer

using namespace overseer;

int main() {
    try {
        SteemMemory memory;
        std::printf("Attached to process %d; the Atari RAM image starts at 0x%llx.\n",
                    memory.processId(),
                    static_cast<unsigned long long>(*memory.ramAddress()));
        RamSnapshot snapshot;
        if (memory.readAll(snapshot.data()) != 0) {
            std::fputs("Cannot read STEem memory.\n", stderr);
            return 1;
        }
        for (const RamChunk row : refreshChunks) {
            if (memory.readChunk(snapshot.data(), row.start, row.length()) != 0) {
                std::fprintf(stderr, "Cannot read the Atari RAM from 0x%X to 0x%X.\n", row.start, row.end);
                return 1;
            }
        }
        const bool game = std::memcmp(snapshot.data() + kSignatureAddress, kSignature.data(), kSignature.size()) == 0;
        std::printf("Copied all %u bytes of it and the %zu refresh ranges.\n", memory.size(), refreshChunks.size());
        std::printf("The game's signature \"%.*s\" at %zu: %s.\n",
                    static_cast<int>(kSignature.size()),
                    kSignature.data(),
                    kSignatureAddress,
                    game ? "present, Captive is running" : "absent, no game running");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

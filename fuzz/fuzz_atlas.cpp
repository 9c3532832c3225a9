// Arbitrary bytes as the atlas file: the reader either refuses them with a
// reason and no areas, or reads an atlas that writes back and reads again as
// the same atlas and merges into another without trouble. Nothing may crash,
// hang or take memory out of proportion to the input, whatever the JSON holds.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "atlas/Atlas.h"
#include "atlas/AtlasFormat.h"

using namespace overseer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const AtlasParse parsed = atlasFromJson(text);
    if (!parsed.ok()) {
        if (!parsed.areas.empty()) std::abort();
        return 0;
    }
    const AtlasParse again = atlasFromJson(atlasToJson(parsed.areas));
    if (!again.ok() || again.areas != parsed.areas) std::abort();
    Atlas atlas("fuzz");
    atlas.merge(parsed.areas);
    if (atlas.merge(again.areas)) std::abort();  // merging the same atlas twice changes nothing
    return 0;
}

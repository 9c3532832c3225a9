#pragma once

#include <map>
#include <string>
#include <string_view>

#include "atlas/AreaRecord.h"

namespace overseer {

// The atlas file's text: JSON, versioned (see README, "The atlas").
// Version 2 added the markers' edit times and tombstones; version 1 files are
// read as they are.
inline constexpr int kAtlasFormatVersion = 2;
inline constexpr std::string_view kAtlasFormatName = "overseer-atlas";
// A file larger than this is refused unread.
inline constexpr std::size_t kMaxAtlasFileSize = 64u << 20;

std::string atlasToJson(const std::map<AreaKey, AreaRecord>& areas);

// The areas of an atlas file's text; on refusal (not JSON, cut short, a field
// missing or out of range, a newer version) `error` says why in one phrase and
// the result is empty. Never throws, whatever the bytes.
struct AtlasParse {
    std::map<AreaKey, AreaRecord> areas;
    std::string error;  // empty when read
    bool ok() const { return error.empty(); }
};
AtlasParse atlasFromJson(std::string_view text);

const char* markerKindName(MarkerKind kind);
const char* areaKindName(int kind);  // "indoor", "outdoor"

}  // namespace overseer

#pragma once

#include <map>
#include <string>
#include <string_view>

#include "atlas/AreaRecord.h"

namespace overseer {

// One change the user makes to the markers of an area.
struct MarkerEdit {
    enum class Op { kAdd, kMove, kDelete };
    Op op = Op::kAdd;
    int id = 0;  // the marker moved or deleted
    int x = 0;   // the cell added at or moved to
    int y = 0;
    MarkerKind kind = MarkerKind::Note;  // added
    std::string text;                    // added
};

enum class MarkerEditResult { kDone, kUnknownArea, kUnknownMarker, kTooMany, kOffTheMap, kTextTooLong, kNotText };

struct MarkerEditOutcome {
    MarkerEditResult result = MarkerEditResult::kDone;
    Marker marker;  // as it stands after the edit (a tombstone after a delete)
};

// Applies the edit to the area `key` of `areas`; anything refused changes
// nothing. An added marker gets a fresh random id (two programs adding to
// the same area at once keep both); the edit's time is `now`, or just after
// the marker's last edit when the clock stands earlier, so that an edit
// always wins over what it changed.
MarkerEditOutcome editMarker(std::map<AreaKey, AreaRecord>& areas, const AreaKey& key, const MarkerEdit& edit,
                             AtlasTime now);

// Why an edit was refused, in one sentence for the user.
const char* markerEditMessage(MarkerEditResult result);

// The number of characters of UTF-8 text; -1 when it is not UTF-8.
int utf8Characters(std::string_view text);

}  // namespace overseer

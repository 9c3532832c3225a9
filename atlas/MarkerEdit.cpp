/*
 * Applies one requested change to an area's marker list, or refuses it and leaves the record as it
 * was. Control first finds the area and checks the cell, then splits: an add validates its text
 * and the marker limit before appending, while a move or delete looks up a live marker, stamps it
 * with a new time and alters it in place. A delete keeps the entry as a tombstone. The outcome
 * carries either a refusal reason, which can be turned into a sentence, or a copy of the resulting
 * marker.
 */
#include "atlas/MarkerEdit.h"

#include <algorithm>
#include <random>

#include "game/GameLayout.h"

namespace overseer {

namespace {

// Redraws until no entry in the area has the id, tombstones included, so a new marker never takes
// over a deleted one's id. Ids start at 1, leaving out the 0 that an edit holds by default.
int freshMarkerId(const AreaRecord& area) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> ids(1, 0x7FFFFFFF);
    for (;;) {
        const int id = ids(random);
        if (std::none_of(area.markers.begin(), area.markers.end(), [id](const Marker& m) { return m.id == id; }))
            return id;
    }
}

bool onTheMap(int x, int y) { return x >= 0 && y >= 0 && x < layout::kMazeWidth && y < layout::kMazeHeight; }

}  // namespace

// Decodes each sequence in full rather than counting lead bytes, so malformed input is caught. The
// bytes C3 A9 give 3 << 6 | 0x29 = 0xE9 and count as one character; empty text gives 0.
int utf8Characters(std::string_view text) {
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++n) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t more = 0;
        std::uint32_t code = 0;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3;
            code = c & 0x07;
        } else {
            return -1;
        }
        if (i + more >= text.size()) return -1;  // cut short
        for (std::size_t k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return -1;
            code = code << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and what lies beyond Unicode are not text.
        static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Indexed by the number of continuation bytes: C0 80 decodes to 0, below the 0x80 a
        // two-byte form must reach, so it is refused.
        if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
        i += more + 1;
    }
    return n;
}

MarkerEditOutcome editMarker(std::map<AreaKey, AreaRecord>& areas, const AreaKey& key, const MarkerEdit& edit,
                             AtlasTime now) {
    MarkerEditOutcome out;
    now = std::clamp(now, AtlasTime{0}, kLatestTime);  // a time the file can hold
    const auto area = areas.find(key);
    if (area == areas.end()) {
        out.result = MarkerEditResult::kUnknownArea;
        return out;
    }
    AreaRecord& r = area->second;
    // A delete ignores the edit's cell, so its coordinates are not checked.
    if (edit.op != MarkerEdit::Op::kDelete && !onTheMap(edit.x, edit.y)) {
        out.result = MarkerEditResult::kOffTheMap;
        return out;
    }
    if (edit.op == MarkerEdit::Op::kAdd) {
        const int length = utf8Characters(edit.text);
        if (length < 0) {
            out.result = MarkerEditResult::kNotText;
        } else if (length > kMaxMarkerText) {
            out.result = MarkerEditResult::kTextTooLong;
        } else if (r.liveMarkerCount() >= kMaxMarkers) {
            out.result = MarkerEditResult::kTooMany;
        } else {
            out.marker = Marker{freshMarkerId(r), edit.x, edit.y, edit.kind, edit.text, now, false};
            r.markers.push_back(out.marker);
        }
        return out;
    }
    // Tombstones are skipped, so moving or deleting an already deleted marker reports an unknown
    // marker.
    const auto marker = std::find_if(
        r.markers.begin(), r.markers.end(), [&](const Marker& m) { return m.id == edit.id && !m.deleted; });
    if (marker == r.markers.end()) {
        out.result = MarkerEditResult::kUnknownMarker;
        return out;
    }
    // Later than the edit before, whatever the clock says; at kLatestTime it
    // stays there (the file holds no later time).
    marker->changed = marker->changed < kLatestTime ? std::max(now, marker->changed + 1) : kLatestTime;
    if (edit.op == MarkerEdit::Op::kMove) {
        marker->x = edit.x;
        marker->y = edit.y;
    } else {
        marker->deleted = true;
        marker->text.clear();
    }
    // Copied before the trim, which works on the same record: erasing entries there would
    // invalidate this iterator.
    out.marker = *marker;
    trimTombstones(r);
    return out;
}

const char* markerEditMessage(MarkerEditResult result) {
    switch (result) {
        case MarkerEditResult::kDone:
            return "Done.";
        case MarkerEditResult::kUnknownArea:
            return "The atlas has no such area.";
        case MarkerEditResult::kUnknownMarker:
            return "The area has no such marker.";
        case MarkerEditResult::kTooMany:
            return "The area has 256 markers already.";
        case MarkerEditResult::kOffTheMap:
            return "The cell is off the map.";
        case MarkerEditResult::kTextTooLong:
            return "A marker's text is at most 280 characters.";
        case MarkerEditResult::kNotText:
            return "A marker's text is not UTF-8 text.";
    }
    // Reached only by a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return "Refused.";
}

}  // namespace overseer

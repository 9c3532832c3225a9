/*
 * Turns the areas of an atlas into JSON text and back. Writing appends the text piece by piece,
 * with tables and trails as base64 and explored rows as hexadecimal. Reading parses the whole text
 * into a tree, checks the format name and version, then builds one record per area through small
 * helpers that check type and range and throw a Refusal naming the place. atlasFromJson catches
 * what they throw, so its caller gets either all the areas or an error and none. Writer and reader
 * must agree on field names, byte order and digit case, so a change to one needs the same change
 * to the other.
 */
#include "atlas/AtlasFormat.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "game/GameState.h"
#include "game/LocationKind.h"

namespace overseer {

namespace {

using Json = nlohmann::json;

// ---- Base64 (RFC 4648, with padding) ----------------------------------------

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each three bytes become four characters. The text starts out filled with '=', so the padding of
// a short last group is simply what is never overwritten: 4 bytes make 8 characters, the last two
// of them "==". No bytes give an empty text.
std::string toBase64(const std::uint8_t* data, std::size_t size) {
    std::string out((size + 2) / 3 * 4, '=');
    char* o = out.data();
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for sizes 0 and
    // 1.
    for (; i + 2 < size; i += 3, o += 4) {
        const std::uint32_t v = std::uint32_t{data[i]} << 16 | std::uint32_t{data[i + 1]} << 8 | data[i + 2];
        o[0] = kBase64[v >> 18];
        o[1] = kBase64[(v >> 12) & 63];
        o[2] = kBase64[(v >> 6) & 63];
        o[3] = kBase64[v & 63];
    }
    // One or two bytes are left: one fills two characters, two fill three, with the missing low
    // bits as zeros.
    if (i < size) {
        std::uint32_t v = std::uint32_t{data[i]} << 16;
        if (i + 1 < size) v |= std::uint32_t{data[i + 1]} << 8;
        o[0] = kBase64[v >> 18];
        o[1] = kBase64[(v >> 12) & 63];
        if (i + 1 < size) o[2] = kBase64[(v >> 6) & 63];
    }
    return out;
}

// The reverse of kBase64, built at compile time: the value 0 to 63 for a character of the
// alphabet, -1 for every other one, '=' included.
constexpr std::array<signed char, 256> base64Values() {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(kBase64[i])] = static_cast<signed char>(i);
    return values;
}
constexpr auto kBase64Values = base64Values();

// A plain char may be negative, which would index before the table; the cast keeps it within 0 to
// 255.
int base64Value(char c) { return kBase64Values[static_cast<unsigned char>(c)]; }

// Decodes exactly `size` bytes into `out`; false for anything else.
bool fromBase64(std::string_view text, std::uint8_t* out, std::size_t size) {
    // The length follows from the size: 5 bytes need exactly 8 characters. Passing this also makes
    // the text a multiple of four, which the loop relies on to read whole groups.
    if (text.size() != (size + 2) / 3 * 4) return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + static_cast<std::size_t>(k)];
            // Padding may stand only in the last two places of the last group. Once one is seen,
            // the branch below refuses any other character after it, so "AB=C" fails.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = base64Value(c)) < 0) {
                return false;
            }
        }
        const std::uint32_t word = static_cast<std::uint32_t>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
        const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(word >> 16),
                                       static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word)};
        // Each padding character drops one byte of the group. The check before the write matters
        // when there is too little padding: 8 unpadded characters hold 6 bytes, and with a size of
        // 4 the fifth is refused before it can land outside `out`.
        for (int k = 0; k < 3 - pad; ++k) {
            if (n >= size) return false;
            out[n++] = bytes[k];
        }
    }
    // Catches the opposite case, too much padding: 8 characters ending in "==" give 4 bytes where
    // 5 were asked for.
    return n == size;
}

// ---- Reading, field by field -------------------------------------------------

// A refusal: what is wrong, where.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Returns a reference into the parsed tree, as text() and array() do, so it may be used only while
// the tree lives. `where` is the path that the error message shows.
const Json& field(const Json& object, const char* name, const std::string& where) {
    const auto it = object.find(name);
    if (it == object.end()) throw Refusal(where + ": no \"" + name + "\"");
    return *it;
}

// Both bounds are inclusive. A number written with a fraction or exponent, such as 3.0, is refused
// even when its value is whole.
long long integer(const Json& value, long long low, long long high, const std::string& where) {
    long long v = 0;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const auto u = value.get<std::uint64_t>();
            // The parser keeps non-negative integers as unsigned. One above the signed maximum
            // must be refused before the cast, since it would turn negative and be judged by the
            // wrong value.
            if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
                throw Refusal(where + " out of range");
            v = static_cast<long long>(u);
        } else {
            v = value.get<long long>();
        }
    } else {
        throw Refusal(where + " is not an integer");
    }
    if (v < low || v > high) throw Refusal(where + " out of range");
    return v;
}

const std::string& text(const Json& value, const std::string& where) {
    if (!value.is_string()) throw Refusal(where + " is not a string");
    return value.get_ref<const std::string&>();
}

// Checks only the upper limit; a caller that needs an exact length compares it again.
const Json& array(const Json& value, std::size_t maxSize, const std::string& where) {
    if (!value.is_array()) throw Refusal(where + " is not a list");
    if (value.size() > maxSize) throw Refusal(where + " is too long");
    return value;
}

// Characters of UTF-8 text (the parser has checked that it is UTF-8).
std::size_t characters(const std::string& s) {
    std::size_t n = 0;
    // Continuation bytes have the form 10xxxxxx and are skipped, so the two bytes C3 A9 count as
    // one character.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Compares with the names that the writer uses. A new kind must be added to this list as well as
// to markerKindName, or files holding it are refused.
MarkerKind markerKind(const std::string& name, const std::string& where) {
    for (MarkerKind kind :
         {MarkerKind::Note, MarkerKind::Danger, MarkerKind::Loot, MarkerKind::Exit, MarkerKind::Probe})
        if (name == markerKindName(kind)) return kind;
    throw Refusal(where + " is not a kind of marker");
}

// Builds one area from its JSON object. The first bad value throws, so a half-filled record never
// reaches the caller. Fields with unknown names are ignored.
AreaRecord readArea(const Json& a, const std::string& where) {
    if (!a.is_object()) throw Refusal(where + " is not an object");
    AreaRecord r;
    r.key.mission = static_cast<int>(integer(field(a, "mission", where), 0, 65535, where + ".mission"));
    r.key.planet = static_cast<int>(integer(field(a, "planet", where), -32768, 32767, where + ".planet"));
    const std::string& kind = text(field(a, "kind", where), where + ".kind");
    if (kind == areaKindName(Indoor))
        r.key.kind = Indoor;
    else if (kind == areaKindName(Outdoor))
        r.key.kind = Outdoor;
    else
        throw Refusal(where + ".kind is neither indoor nor outdoor");
    r.firstSeen = integer(field(a, "firstSeen", where), 0, kLatestTime, where + ".firstSeen");
    r.lastSeen = integer(field(a, "lastSeen", where), 0, kLatestTime, where + ".lastSeen");

    const Json& spent = field(a, "timeSpent", where);
    if (!spent.is_object() || spent.size() > 4096) throw Refusal(where + ".timeSpent is not an object of writers");
    for (const auto& [writer, ms] : spent.items())
        r.timeSpent[writer] = integer(ms, 0, kLatestTime, where + ".timeSpent");

    const Json& entrance = field(a, "entrance", where);
    // The writer puts null for an area without a known entrance; the record then keeps its
    // default.
    if (!entrance.is_null()) {
        array(entrance, 2, where + ".entrance");
        // array() has refused more than two numbers; this refuses fewer, before the two are
        // indexed.
        if (entrance.size() != 2) throw Refusal(where + ".entrance is not a cell");
        r.entrance.x = static_cast<int>(integer(entrance[0], 0, layout::kMazeWidth - 1, where + ".entrance"));
        r.entrance.y = static_cast<int>(integer(entrance[1], 0, layout::kMazeHeight - 1, where + ".entrance"));
    }

    const Json& explored = array(field(a, "explored", where), layout::kMazeHeight, where + ".explored");
    if (explored.size() != static_cast<std::size_t>(layout::kMazeHeight))
        throw Refusal(where + ".explored: not 32 rows");
    for (std::size_t y = 0; y < explored.size(); ++y) {
        const std::string& row = text(explored[y], where + ".explored");
        if (row.size() != 16) throw Refusal(where + ".explored: a row is not 16 hexadecimal digits");
        // Sixteen digits of four bits fill the 64 bits exactly. The first digit ends up highest,
        // so a row ending in "1" with zeros before it sets bit 0, as hexRow writes it. Capital
        // letters are refused.
        std::uint64_t bits = 0;
        for (char c : row) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            if (d < 0) throw Refusal(where + ".explored: a row is not 16 hexadecimal digits");
            bits = bits << 4 | static_cast<std::uint64_t>(d);
        }
        r.explored[y] = bits;
    }

    const Json& tables = field(a, "tables", where);
    if (!tables.is_object()) throw Refusal(where + ".tables is not an object");
    // Goes by the program's own list of tables, so each one must be present. Each is decoded
    // straight into its stretch of the shared buffer, and fromBase64 holds it to the exact size.
    for (std::size_t i = 0; i < kAreaTables.size(); ++i) {
        const std::string name(kAreaTables[i].name);
        const std::string& bytes = text(field(tables, name.c_str(), where + ".tables"), where + ".tables." + name);
        if (!fromBase64(bytes, r.tables.data() + kAreaTableStarts[i], static_cast<std::size_t>(kAreaTables[i].size)))
            throw Refusal(where + ".tables." + name + " is not " + std::to_string(kAreaTables[i].size) +
                          " bytes of base64");
    }

    const std::string& trail = text(field(a, "trail", where), where + ".trail");
    if (trail.size() % 4 != 0 || trail.size() > (2 * static_cast<std::size_t>(kMaxTrail) + 2) / 3 * 4)
        throw Refusal(where + ".trail is not a list of at most 2000 cells");
    // The trail's length varies, so its byte count is worked out from the text: 8 characters
    // ending in "=" hold 5 bytes, an odd number that cannot be pairs and is refused; ending in
    // "==" they hold 4, which is two cells.
    std::size_t trailBytes = trail.size() / 4 * 3;
    if (trail.ends_with("=")) trailBytes -= trail.ends_with("==") ? 2 : 1;
    if (trailBytes % 2 != 0) throw Refusal(where + ".trail is not a list of cells");
    std::vector<std::uint8_t> cells(trailBytes);
    if (!fromBase64(trail, cells.data(), cells.size())) throw Refusal(where + ".trail is not base64");
    for (std::size_t i = 0; i < cells.size(); i += 2) {
        // Each cell is a byte for x and then a byte for y. A byte can exceed the map's size, so
        // the pair is checked before it is stored.
        if (!isInMaze(cells[i], cells[i + 1])) throw Refusal(where + ".trail: a cell off the map");
        r.trail.push_back({cells[i], cells[i + 1]});
    }

    // This limit covers live markers and tombstones together; the loop then holds each sort to its
    // own.
    const Json& markers = array(field(a, "markers", where), kMaxMarkers + kMaxTombstones, where + ".markers");
    int live = 0;
    int tombstones = 0;
    for (const Json& m : markers) {
        const std::string at = where + ".markers";
        if (!m.is_object()) throw Refusal(at + ": a marker is not an object");
        Marker marker;
        marker.id = static_cast<int>(integer(field(m, "id", at), 0, std::numeric_limits<int>::max(), at + ".id"));
        marker.x = static_cast<int>(integer(field(m, "x", at), 0, layout::kMazeWidth - 1, at + ".x"));
        marker.y = static_cast<int>(integer(field(m, "y", at), 0, layout::kMazeHeight - 1, at + ".y"));
        marker.kind = markerKind(text(field(m, "kind", at), at + ".kind"), at + ".kind");
        marker.text = text(field(m, "text", at), at + ".text");
        // Both are missing in version 1 files.
        if (const auto changed = m.find("changed"); changed != m.end())
            marker.changed = integer(*changed, 0, kLatestTime, at + ".changed");
        if (const auto deleted = m.find("deleted"); deleted != m.end()) {
            if (!deleted->is_boolean()) throw Refusal(at + ".deleted is not true or false");
            marker.deleted = deleted->get<bool>();
        }
        // Picks the counter and the limit by the marker's sort. The count goes up before the
        // comparison, so exactly the limit is still accepted. It has to follow the reading of
        // `deleted`, which decides the sort.
        if (++(marker.deleted ? tombstones : live) > (marker.deleted ? kMaxTombstones : kMaxMarkers))
            throw Refusal(at + ": more than 256 markers");
        if (characters(marker.text) > static_cast<std::size_t>(kMaxMarkerText))
            throw Refusal(at + ".text is longer than 280 characters");
        // Ids are unique within an area, tombstones included. The search through all earlier
        // markers stays short because their number is limited above.
        for (const Marker& other : r.markers)
            if (other.id == marker.id) throw Refusal(at + ": two markers with id " + std::to_string(marker.id));
        r.markers.push_back(std::move(marker));
    }
    return r;
}

// Zeros in front keep each row at the 16 digits that readArea demands: 255 becomes
// "00000000000000ff". The buffer has one more place for the closing null.
std::string hexRow(std::uint64_t bits) {
    char row[17];
    std::snprintf(row, sizeof row, "%016llx", static_cast<unsigned long long>(bits));
    return row;
}

}  // namespace

const char* markerKindName(MarkerKind kind) {
    switch (kind) {
        case MarkerKind::Note:
            return "note";
        case MarkerKind::Danger:
            return "danger";
        case MarkerKind::Loot:
            return "loot";
        case MarkerKind::Exit:
            return "exit";
        case MarkerKind::Probe:
            return "probe";
    }
    // Reached only by a value outside the enum, which is then written as a plain note that can be
    // read back.
    return "note";
}

// Every value other than Indoor counts as outdoor.
const char* areaKindName(int kind) { return kind == Indoor ? "indoor" : "outdoor"; }

// Written directly rather than through a JSON tree: an atlas is megabytes of
// base64 and the tree would cost most of a save. Only the texts that come from
// users or other programs (marker texts, writer ids) go through the JSON
// library's escaping.
std::string atlasToJson(const std::map<AreaKey, AreaRecord>& areas) {
    // The result of dump already has its quotation marks, so none are added where this is used.
    const auto quoted = [](const std::string& text) {
        // Invalid UTF-8 (which the reader refuses) is replaced, never thrown.
        return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
    };
    std::string out;
    // An estimate that saves repeated growing: base64 takes 4/3 of the table bytes, a trail cell
    // is 2 bytes and so 8/3 characters, and 4096 is for the rest. A longer text still fits, as the
    // string grows.
    out.reserve(64 + areas.size() * (kAreaTableBytes * 4 / 3 + 8 * kMaxTrail / 3 + 4096));
    out += "{\n \"format\": \"";
    out += kAtlasFormatName;
    out += "\",\n \"version\": " + std::to_string(kAtlasFormatVersion) + ",\n \"areas\": [";
    bool firstArea = true;
    for (const auto& [key, r] : areas) {
        // The comma goes before each item but the first, since JSON allows none after the last;
        // the lists below do the same.
        out += firstArea ? "\n  {" : ",\n  {";
        firstArea = false;
        // Mission, planet and kind come from the map's key, not from the record's own copy.
        out += "\n   \"mission\": " + std::to_string(key.mission);
        out += ",\n   \"planet\": " + std::to_string(key.planet);
        out += ",\n   \"kind\": \"" + std::string(areaKindName(key.kind)) + "\"";
        out += ",\n   \"firstSeen\": " + std::to_string(r.firstSeen);
        out += ",\n   \"lastSeen\": " + std::to_string(r.lastSeen);
        out += ",\n   \"timeSpent\": {";
        bool first = true;
        for (const auto& [writer, ms] : r.timeSpent) {
            out += first ? "" : ", ";
            first = false;
            out += quoted(writer) + ": " + std::to_string(ms);
        }
        out += "}";
        out += ",\n   \"entrance\": ";
        // A negative x means that no entrance is known.
        out += r.entrance.x >= 0 ? "[" + std::to_string(r.entrance.x) + ", " + std::to_string(r.entrance.y) + "]"
                                 : std::string("null");
        out += ",\n   \"explored\": [";
        for (std::size_t y = 0; y < r.explored.size(); ++y) {
            out += y == 0 ? "\"" : ", \"";
            out += hexRow(r.explored[y]);
            out += "\"";
        }
        out += "]";
        std::vector<std::uint8_t> trail;
        trail.reserve(r.trail.size() * 2);
        for (const AtlasCell& c : r.trail) {
            // One byte for each coordinate, x first, the order in which readArea takes them apart.
            trail.push_back(static_cast<std::uint8_t>(c.x));
            trail.push_back(static_cast<std::uint8_t>(c.y));
        }
        out += ",\n   \"trail\": \"" + toBase64(trail.data(), trail.size()) + "\"";
        out += ",\n   \"markers\": [";
        first = true;
        for (const Marker& m : r.markers) {
            out += first ? "\n    {" : ",\n    {";
            first = false;
            // `deleted` is written only for a tombstone; for a live marker the reader finds no
            // such field and keeps the default.
            out += "\"id\": " + std::to_string(m.id) + ", \"x\": " + std::to_string(m.x) +
                   ", \"y\": " + std::to_string(m.y) + ", \"kind\": \"" + markerKindName(m.kind) +
                   "\", \"text\": " + quoted(m.text) + ", \"changed\": " + std::to_string(m.changed) +
                   (m.deleted ? ", \"deleted\": true}" : "}");
        }
        out += r.markers.empty() ? "]" : "\n   ]";
        out += ",\n   \"tables\": {";
        for (std::size_t i = 0; i < kAreaTables.size(); ++i) {
            out += i == 0 ? "\n    \"" : ",\n    \"";
            out += kAreaTables[i].name;
            out += "\": \"";
            out += toBase64(r.table(i), static_cast<std::size_t>(kAreaTables[i].size));
            out += "\"";
        }
        out += "\n   }\n  }";
    }
    out += areas.empty() ? "]\n}\n" : "\n ]\n}\n";
    return out;
}

AtlasParse atlasFromJson(std::string_view textIn) {
    AtlasParse result;
    // Checked before parsing, because the tree takes memory in addition to the text.
    if (textIn.size() > kMaxAtlasFileSize) {
        result.error = "larger than 64 MiB";
        return result;
    }
    try {
        // The last argument turns parse exceptions off: bad text comes back as a discarded value,
        // which gets a plain message on the next line.
        const Json root = Json::parse(textIn.begin(), textIn.end(), nullptr, false);
        if (root.is_discarded()) throw Refusal("not JSON (cut short or damaged)");
        if (!root.is_object()) throw Refusal("not an atlas");
        const auto format = root.find("format");
        if (format == root.end() || !format->is_string() || format->get_ref<const std::string&>() != kAtlasFormatName)
            throw Refusal("not an atlas");
        const long long version =
            integer(field(root, "version", "atlas"), 1, std::numeric_limits<int>::max(), "version");
        // Tested before the areas are touched, so a newer file is refused for its version and not
        // for some field that this reader does not understand.
        if (version > kAtlasFormatVersion)
            throw Refusal("written by a newer Overseer (format version " + std::to_string(version) +
                          ", this one reads " + std::to_string(kAtlasFormatVersion) + ")");
        const Json& areas = array(field(root, "areas", "atlas"), 1u << 20, "areas");
        for (std::size_t i = 0; i < areas.size(); ++i) {
            AreaRecord r = readArea(areas[i], "area " + std::to_string(i));
            const auto it = result.areas.find(r.key);
            if (it == result.areas.end())
                result.areas.emplace(r.key, std::move(r));
            else
                mergeArea(it->second, r);  // the same area twice: kept as two writers' would be
        }
    } catch (const Refusal& e) {
        // Areas read before the bad one are dropped, so an error never comes with part of an
        // atlas.
        result.areas.clear();
        result.error = e.what();
    } catch (const std::exception& e) {
        result.areas.clear();
        result.error = std::string("not an atlas (") + e.what() + ")";
    }
    return result;
}

}  // namespace overseer

/*
 * Answers requests about the atlas from the keeper's records, each as a status, a body and a
 * content type. answer() picks the handler by the kind of ask, and each handler fetches the
 * records anew from the keeper instead of holding on to them between calls. A marker edit writes
 * to those records and then reports to the keeper. The one thing built up here over time is the
 * painter, made for the first picture and reused. Refusals go out as plain text, successes as JSON
 * or PNG.
 */
#include "serve/AtlasDesk.h"

#include <cstdio>

#include "atlas/AreaPicture.h"
#include "atlas/AtlasExport.h"
#include "atlas/AtlasFormat.h"
#include "game/GameLayout.h"
#include "game/LocationKind.h"
#include "draw/PngWriter.h"
#include "views/maze/GuiMaze.h"

namespace overseer {

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";

AtlasAnswer plain(int status, std::string text) { return {status, std::move(text) + "\n", kPlainText}; }

nlohmann::ordered_json areaJson(const AreaKey& key) {
    return {{"m", key.mission}, {"p", key.planet}, {"k", areaKindName(key.kind)}};
}

nlohmann::ordered_json markerJson(const Marker& m) {
    return {{"id", m.id}, {"x", m.x}, {"y", m.y}, {"kind", markerKindName(m.kind)}, {"text", m.text}};
}

}  // namespace

AtlasDesk::AtlasDesk(AtlasKeeper& atlasKeeper, std::string pictures)
    : keeper(atlasKeeper), pictureDirectory(std::move(pictures)) {}

// Defined here because the header only forward declares AreaPainter, and unique_ptr needs the
// complete type to delete it.
AtlasDesk::~AtlasDesk() = default;

// The result is also null when the windows show another kind of place than the atlas's current
// area, as with a liveKind of -1.
nlohmann::ordered_json AtlasDesk::currentArea(int liveKind) const {
    const Atlas& kept = keeper.atlas();
    const auto current = kept.currentArea();
    if (!current || current->kind != liveKind) return nullptr;
    // at() throws for a key without a record, so this relies on the current area being one that
    // the map holds.
    const AreaRecord& r = kept.areas().at(*current);
    nlohmann::ordered_json area = areaJson(*current);
    // A negative x marks an entrance that is not known, so it goes out as null and not as a cell.
    area["entrance"] = r.entrance.x >= 0 ? nlohmann::ordered_json::array({r.entrance.x, r.entrance.y})
                                         : nlohmann::ordered_json(nullptr);
    return area;
}

AtlasAnswer AtlasDesk::answer(const AtlasAsk& ask, int liveKind, const std::function<void(int32_t, int32_t)>& click) {
    switch (ask.what) {
        case AtlasAsk::What::kList:
            return atlasList(ask);
        case AtlasAsk::What::kPicture:
            return areaPicture(ask.area);
        case AtlasAsk::What::kMarker:
            return editMarker(ask);
        case AtlasAsk::What::kWayOut:
            return wayOut(liveKind, click);
    }
    // Reached only by a value outside the enumeration, since each of its names has a case above.
    return plain(400, "Bad request.");
}

// Written in pieces rather than as one JSON tree: 110 areas of 2,000 trail
// cells each are half a million numbers, which a tree would make the windows'
// thread spend tens of milliseconds on. Only the texts go through the JSON
// library (marker texts are the user's: anything that is not UTF-8 is
// replaced).
AtlasAnswer AtlasDesk::atlasList(const AtlasAsk& ask) {
    using Json = nlohmann::ordered_json;
    // By default dump throws on invalid UTF-8; with the replace handler one bad marker text cannot
    // fail the whole list.
    const auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
    const Atlas& kept = keeper.atlas();
    const auto current = kept.currentArea();
    std::string out = "{\"current\":" + dump(current ? areaJson(*current) : Json(nullptr)) + ",\"areas\":[";
    bool firstArea = true;
    for (const auto& [key, r] : kept.areas()) {
        if (ask.oneArea && key != ask.area) continue;
        Json a = areaJson(key);
        a["title"] = areaTitle(key);
        a["explored"] = r.exploredCount();
        a["cells"] = layout::kMazeCells;
        a["timeSpent"] = r.totalTimeSpent();
        a["firstSeen"] = r.firstSeen;
        a["lastSeen"] = r.lastSeen;
        a["entrance"] = r.entrance.x >= 0 ? Json::array({r.entrance.x, r.entrance.y}) : Json(nullptr);
        std::string head = dump(a);
        head.pop_back();  // the closing brace: the lists follow
        out += firstArea ? "" : ",";
        firstArea = false;
        out += head;
        out += ",\"markers\":[";
        bool first = true;
        for (const Marker& m : r.markers) {
            // A deleted marker can remain in the record as a flagged entry, so it has to be
            // skipped here.
            if (m.deleted) continue;
            out += first ? "" : ",";
            first = false;
            out += dump(markerJson(m));
        }
        // The trail as x, y, x, y, ... oldest first.
        out += "],\"trail\":[";
        // The flag served the markers before; unless it is set again, the trail would begin with a
        // comma whenever a marker was written.
        first = true;
        for (const AtlasCell& c : r.trail) {
            out += first ? "" : ",";
            first = false;
            out += std::to_string(c.x);
            out += ',';
            out += std::to_string(c.y);
        }
        // The remembered (explored) cells: row y, bit x, as 16 hexadecimal
        // digits a row.
        out += "],\"remembered\":[";
        for (std::size_t y = 0; y < r.explored.size(); ++y) {
            // The longest piece fills this exactly: a comma, two quotes, 16 digits and the
            // terminating zero. The padding keeps each bit at a fixed digit: a row with only cells
            // 0 and 4 explored reads 0000000000000011.
            char row[20];
            std::snprintf(
                row, sizeof row, "%s\"%016llx\"", y == 0 ? "" : ",", static_cast<unsigned long long>(r.explored[y]));
            out += row;
        }
        out += "]}";
    }
    out += "]}\n";
    return {200, std::move(out), "application/json"};
}

AtlasAnswer AtlasDesk::areaPicture(const AreaKey& key) {
    const auto& areas = keeper.atlas().areas();
    const auto it = areas.find(key);
    if (it == areas.end()) return plain(404, "The atlas has no such area.");
    // The area is looked up first, so an unknown one does not cause a painter to be made. If the
    // constructor throws, `painter` stays null and the next picture request tries again.
    if (!painter) {
        try {
            painter = std::make_unique<AreaPainter>(pictureDirectory);
        } catch (const std::exception& e) {
            return plain(503, e.what());
        }
    }
    // The picture overseer-inspect's export draws of the same record.
    const std::vector<std::uint32_t> pixels = painter->draw(it->second);
    std::string png = encodePng(pixels.data(), AreaPainter::kWidth, 0, 0, AreaPainter::kWidth, AreaPainter::kHeight);
    // An empty string is how encodePng reports failure.
    if (png.empty()) return plain(503, "The picture could not be encoded.");
    return {200, std::move(png), "image/png"};
}

AtlasAnswer AtlasDesk::editMarker(const AtlasAsk& ask) {
    // The qualifier is needed: inside this member function the plain name would find the member,
    // which hides the free function.
    const MarkerEditOutcome outcome =
        overseer::editMarker(keeper.atlas().areas(), ask.area, ask.edit, toAtlasTime(std::chrono::system_clock::now()));
    switch (outcome.result) {
        case MarkerEditResult::kDone:
            // Only an edit that was carried out gets here, so the keeper hears nothing of a
            // refused one.
            keeper.edited();
            return {200,
                    markerJson(outcome.marker).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n",
                    "application/json"};
        case MarkerEditResult::kUnknownArea:
        case MarkerEditResult::kUnknownMarker:
            return plain(404, markerEditMessage(outcome.result));
        case MarkerEditResult::kTooMany:
            return plain(409, markerEditMessage(outcome.result));
        default:
            return plain(400, markerEditMessage(outcome.result));
    }
}

AtlasAnswer AtlasDesk::wayOut(int liveKind, const std::function<void(int32_t, int32_t)>& click) {
    const Atlas& kept = keeper.atlas();
    const auto current = kept.currentArea();
    // The same test as in currentArea: without it, the click below could land on a place of
    // another kind than the one the entrance belongs to.
    if (!current || liveKind != current->kind) return plain(409, "The party is in no area of the atlas.");
    const AreaRecord& r = kept.areas().at(*current);
    if (r.entrance.x < 0) return plain(409, "The entrance of this area is not known.");
    // The click of the player on the entrance's cell: the route target there,
    // on the desktop window and the monitor alike.
    constexpr int kCell = GuiMaze::kCellSize;
    // Half a cell is added to aim at the middle. If cells were 10 pixels wide, the entrance (3, 2)
    // would give pixel (35, 25).
    click(r.entrance.x * kCell + kCell / 2, r.entrance.y * kCell + kCell / 2);
    return {200, nlohmann::json{{"entrance", {r.entrance.x, r.entrance.y}}}.dump() + "\n", "application/json"};
}

}  // namespace overseer

#include "app/LiveLink.h"

#include <cstdio>

#include "app/PictureSearch.h"
#include "atlas/AtlasExport.h"
#include "atlas/AtlasFormat.h"
#include "game/GameLayout.h"
#include "game/LocationKind.h"
#include "serve/PngEncoder.h"
#include "serve/StateAccount.h"

namespace overseer {

namespace {

nlohmann::ordered_json areaJson(const AreaKey& key) {
    return {{"m", key.mission}, {"p", key.planet}, {"k", areaKindName(key.kind)}};
}

}  // namespace

LiveLink::LiveLink(LiveFeed& liveFeed, const Parts& given) : feed(liveFeed), parts(given) {
    parts.mainWindow->setPaintObserver(&feed.observer(LiveFeed::kMap));
    parts.monitorWindow->setPaintObserver(&feed.observer(LiveFeed::kMonitor));
    parts.mainWindow->setMouseHandler(this);
    parts.mainWindow->setTimerHandler(this);
    platform::setWakeHandler(this);
    feed.setStatus(status());
}

LiveLink::~LiveLink() {
    platform::setWakeHandler(nullptr);
    parts.mainWindow->setMouseHandler(parts.mainMouse);
    parts.mainWindow->setTimerHandler(parts.mainTimer);
    parts.mainWindow->setPaintObserver(nullptr);
    parts.monitorWindow->setPaintObserver(nullptr);
}

void LiveLink::click(int32_t x, int32_t y) {
    // What the main window hands its view for a click of the left button:
    // the pointer there, the press, the release. The cursor markers follow
    // the browser's pointer for a moment only.
    lendPointer();
    parts.mainMouse->mouseMove(x, y);
    parts.mainMouse->mouseButton(kMouseLeft);
    parts.mainMouse->mouseButton(0);
}

void LiveLink::point(int32_t x, int32_t y) {
    lendPointer();
    parts.mainMouse->mouseMove(x, y);
}

void LiveLink::lendPointer() {
    if (!lent) {
        parts.maze->getCursorCell(desktopCellX, desktopCellY);
        lent = true;
    }
    lentUntil = std::chrono::steady_clock::now() + kPointFor;
}

void LiveLink::givePointerBack() {
    lent = false;
    constexpr int kCell = GuiMaze::kCellSize;
    if (desktopCellX >= 0 && desktopCellY >= 0)
        parts.mainMouse->mouseMove(desktopCellX * kCell + kCell / 2, desktopCellY * kCell + kCell / 2);
    else
        parts.maze->forgetCursor();
    // The view's pointer where the desktop's is, so that a press without a
    // move acts where the desktop's pointer stands (a check box of the strip).
    if (desktopX >= 0 && desktopY >= 0) parts.mainMouse->mouseMove(desktopX, desktopY);
}

void LiveLink::mouseMove(int32_t x, int32_t y) {
    desktopX = x;
    desktopY = y;
    // The desktop's own pointer takes over at once.
    lent = false;
    parts.mainMouse->mouseMove(x, y);
}

void LiveLink::mouseButton(int32_t buttons) { parts.mainMouse->mouseButton(buttons); }

void LiveLink::tick() {
    parts.mainTimer->tick();
    if (const auto at = parts.steem->attachment()) {
        lastAttachment = *at;
        lastRead = WallClock::now();
    }
    if (lent && std::chrono::steady_clock::now() >= lentUntil) givePointerBack();
    // Written while a page reads it (it asks once a second): a tick later at most.
    if (feed.statusWanted()) feed.setStatus(status());
}

nlohmann::ordered_json LiveLink::statusJson() {
    using Json = nlohmann::ordered_json;
    const auto emulatorJson = [](const SteemMemory::Attachment& at) {
        return Json{{"process", at.processName},
                    {"pid", at.processId},
                    {"layout", std::string(at.layout)},
                    {"ramSize", at.ramSize},
                    {"address", at.address}};
    };
    const auto at = parts.steem->attachment();
    Json out;
    // "attached": the RAM is read now; "gone": an emulator was read and is
    // not any more (the views keep what it showed last); "none": none yet.
    out["link"] = at ? "attached" : (lastAttachment ? "gone" : "none");
    out["emulator"] = at ? emulatorJson(*at) : Json(nullptr);
    out["lastEmulator"] = lastAttachment ? emulatorJson(*lastAttachment) : Json(nullptr);
    // The wall-clock time of the last tick that read the emulator, in
    // milliseconds since 1970 (UTC).
    out["lastRead"] =
        lastRead ? Json(std::chrono::duration_cast<std::chrono::milliseconds>(lastRead->time_since_epoch()).count())
                 : Json(nullptr);
    // Without an emulator nothing runs: the game detected is the one of the
    // RAM last read.
    const bool running = at && parts.game->isGameRunning();
    out["gameRunning"] = running;
    static constexpr const char* kKinds[] = {"station", "outdoor", "indoor"};
    const int kind = parts.maze->getLocationKind();
    out["location"] = running && kind >= 0 && kind < 3 ? Json(kKinds[kind]) : Json(nullptr);
    out["mapShown"] = parts.maze->isMapShown();
    int px = -1;
    int py = -1;
    parts.game->getPartyPosition(px, py);
    out["party"] = running && px >= 0 ? Json::array({px, py}) : Json(nullptr);
    // The strip's four boxes as they stand, left to right.
    Json options = Json::array();
    for (int i = 0; i < ControlPannel::kBoxCount; ++i)
        options.push_back(parts.maze->getControlPanel().box(i).isChecked());
    out["options"] = options;
    // The area of the atlas the party is in, and its entrance (the way out).
    Json area(nullptr);
    if (atlasKeeper != nullptr && running) {
        if (const auto current = atlasKeeper->atlas().currentArea(); current && current->kind == kind) {
            const AreaRecord& r = atlasKeeper->atlas().areas().at(*current);
            area = areaJson(*current);
            area["entrance"] = r.entrance.x >= 0 ? Json::array({r.entrance.x, r.entrance.y}) : Json(nullptr);
        }
    }
    out["atlas"] = area;
    return out;
}

std::string LiveLink::status() { return accountText(statusJson(), -1); }

std::string LiveLink::stateAccount() {
    nlohmann::ordered_json account = overseer::stateAccount(*parts.game, *parts.maze, *parts.monitor);
    const nlohmann::ordered_json link = statusJson();
    // Where the RAM comes from, as overseer-inspect tells it; without an
    // emulator no game runs.
    account["gameRunning"] = link["gameRunning"];
    if (!link["emulator"].is_null()) account["emulator"] = link["emulator"];
    account["link"] = link;
    return accountText(account);
}

void LiveLink::showWholePictures() {
    const struct {
        Window* window;
        LiveFeed::Picture picture;
    } shown[] = {{parts.mainWindow, LiveFeed::kMap}, {parts.monitorWindow, LiveFeed::kMonitor}};
    for (const auto& s : shown) {
        const int32_t w = s.window->clientWidth();
        const int32_t h = s.window->clientHeight();
        if (s.window->frameBuffer() != nullptr) {
            feed.observer(s.picture).painted(s.window->frameBuffer(), w, h, 0, 0, w, h);
        }
    }
}

namespace {

constexpr const char* kPlainText = "text/plain; charset=utf-8";

AtlasAnswer plain(int status, std::string text) { return {status, std::move(text) + "\n", kPlainText}; }

nlohmann::ordered_json markerJson(const Marker& m) {
    return {{"id", m.id}, {"x", m.x}, {"y", m.y}, {"kind", markerKindName(m.kind)}, {"text", m.text}};
}

}  // namespace

AtlasAnswer LiveLink::atlas(const AtlasAsk& ask) {
    if (atlasKeeper == nullptr) return plain(404, "No atlas is kept.");
    switch (ask.what) {
        case AtlasAsk::What::kList:
            return atlasList(ask);
        case AtlasAsk::What::kPicture:
            return areaPicture(ask.area);
        case AtlasAsk::What::kMarker:
            return editMarker(ask);
        case AtlasAsk::What::kWayOut:
            return wayOut();
    }
    return plain(400, "Bad request.");
}

AtlasAnswer LiveLink::atlasList(const AtlasAsk& ask) {
    using Json = nlohmann::ordered_json;
    const Atlas& kept = atlasKeeper->atlas();
    Json out;
    const auto current = kept.currentArea();
    out["current"] = current ? areaJson(*current) : Json(nullptr);
    Json areas = Json::array();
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
        Json markers = Json::array();
        for (const Marker& m : r.markers)
            if (!m.deleted) markers.push_back(markerJson(m));
        a["markers"] = std::move(markers);
        // The trail as x, y, x, y, ... oldest first.
        Json trail = Json::array();
        for (const AtlasCell& c : r.trail) {
            trail.push_back(c.x);
            trail.push_back(c.y);
        }
        a["trail"] = std::move(trail);
        // The remembered (explored) cells: row y, bit x, as 16 hexadecimal
        // digits a row.
        Json rows = Json::array();
        for (std::uint64_t bits : r.explored) {
            char row[17];
            std::snprintf(row, sizeof row, "%016llx", static_cast<unsigned long long>(bits));
            rows.push_back(row);
        }
        a["remembered"] = std::move(rows);
        areas.push_back(std::move(a));
    }
    out["areas"] = std::move(areas);
    // Marker texts are the user's: anything that is not UTF-8 is replaced.
    return {200, out.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n", "application/json"};
}

AtlasAnswer LiveLink::areaPicture(const AreaKey& key) {
    const auto& areas = atlasKeeper->atlas().areas();
    const auto it = areas.find(key);
    if (it == areas.end()) return plain(404, "The atlas has no such area.");
    if (!painter) {
        try {
            painter = std::make_unique<AreaPainter>(findPictureDirectory());
        } catch (const std::exception& e) {
            return plain(503, e.what());
        }
    }
    // The picture overseer-inspect's export draws of the same record.
    const std::vector<std::uint32_t> pixels = painter->draw(it->second);
    std::string png = encodePng(pixels.data(), AreaPainter::kWidth, 0, 0, AreaPainter::kWidth, AreaPainter::kHeight);
    if (png.empty()) return plain(503, "The picture could not be encoded.");
    return {200, std::move(png), "image/png"};
}

AtlasAnswer LiveLink::editMarker(const AtlasAsk& ask) {
    const MarkerEditOutcome outcome = overseer::editMarker(
        atlasKeeper->atlas().areas(), ask.area, ask.edit, toAtlasTime(std::chrono::system_clock::now()));
    switch (outcome.result) {
        case MarkerEditResult::kDone:
            atlasKeeper->edited();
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

AtlasAnswer LiveLink::wayOut() {
    const Atlas& kept = atlasKeeper->atlas();
    const auto current = kept.currentArea();
    if (!current || !parts.game->isGameRunning() || parts.maze->getLocationKind() != current->kind)
        return plain(409, "The party is in no area of the atlas.");
    const AreaRecord& r = kept.areas().at(*current);
    if (r.entrance.x < 0) return plain(409, "The entrance of this area is not known.");
    // The click of the player on the entrance's cell: the route target there,
    // on the desktop window and the monitor alike.
    constexpr int kCell = GuiMaze::kCellSize;
    click(r.entrance.x * kCell + kCell / 2, r.entrance.y * kCell + kCell / 2);
    return {200, nlohmann::json{{"entrance", {r.entrance.x, r.entrance.y}}}.dump() + "\n", "application/json"};
}

}  // namespace overseer

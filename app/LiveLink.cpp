#include "app/LiveLink.h"

#include "app/PictureSearch.h"
#include "serve/StateAccount.h"

namespace overseer {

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
    const Json area = atlasDesk && running ? atlasDesk->currentArea(kind) : Json(nullptr);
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

AtlasAnswer LiveLink::atlas(const AtlasAsk& ask) {
    if (!atlasDesk) return {404, "No atlas is kept.\n", "text/plain; charset=utf-8"};
    const int kind = parts.game->isGameRunning() ? parts.maze->getLocationKind() : -1;
    return atlasDesk->answer(ask, kind, [this](int32_t x, int32_t y) { click(x, y); });
}

void LiveLink::setAtlas(AtlasKeeper* keeper) {
    atlasDesk = keeper ? std::make_unique<AtlasDesk>(*keeper, findPictureDirectory()) : nullptr;
}

}  // namespace overseer

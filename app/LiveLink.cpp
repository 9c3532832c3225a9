#include "app/LiveLink.h"

#include "serve/StateAccount.h"

namespace overseer {

LiveLink::LiveLink(LiveFeed& liveFeed, const Parts& given) : feed(liveFeed), parts(given) {
    parts.mainWindow->setPaintObserver(&feed.observer(LiveFeed::kMap));
    parts.monitorWindow->setPaintObserver(&feed.observer(LiveFeed::kMonitor));
    platform::setWakeHandler(this);
}

LiveLink::~LiveLink() {
    platform::setWakeHandler(nullptr);
    parts.mainWindow->setPaintObserver(nullptr);
    parts.monitorWindow->setPaintObserver(nullptr);
}

void LiveLink::click(int32_t x, int32_t y) {
    // What the main window hands its view for a click of the left button:
    // the pointer there, the press, the release.
    parts.mainMouse->mouseMove(x, y);
    parts.mainMouse->mouseButton(kMouseLeft);
    parts.mainMouse->mouseButton(0);
}

std::string LiveLink::stateAccount() {
    nlohmann::ordered_json account = overseer::stateAccount(*parts.game, *parts.maze, *parts.monitor);
    // Where the RAM comes from, as overseer-inspect tells it.
    if (const auto at = parts.steem->attachment()) {
        account["emulator"] = {{"process", at->processName},
                               {"pid", at->processId},
                               {"layout", std::string(at->layout)},
                               {"ramSize", at->ramSize},
                               {"address", at->address}};
    }
    return account.dump(1);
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

}  // namespace overseer

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "atlas/AtlasKeeper.h"
#include "serve/AtlasAsk.h"

namespace overseer {

class AreaPainter;

// Answers the live view's questions of the atlas, on the windows' thread
// (where the atlas lives): the list of areas, an area's picture, the
// markers' edits and the way out. Nothing of it runs until a viewer asks.
class AtlasDesk {
public:
    AtlasDesk(AtlasKeeper& keeper, std::string pictureDirectory);
    ~AtlasDesk();
    AtlasDesk(const AtlasDesk&) = delete;
    AtlasDesk& operator=(const AtlasDesk&) = delete;

    // liveKind is the kind of place the windows show while the game runs (-1
    // otherwise); click is the player's click at a pixel of the main window,
    // which the way out makes on the entrance's cell.
    AtlasAnswer answer(const AtlasAsk& ask, int liveKind, const std::function<void(int32_t, int32_t)>& click);
    // The area the party is in ({"m", "p", "k", "entrance"}), or null.
    nlohmann::ordered_json currentArea(int liveKind) const;

private:
    AtlasAnswer atlasList(const AtlasAsk& ask);
    AtlasAnswer areaPicture(const AreaKey& key);
    AtlasAnswer editMarker(const AtlasAsk& ask);
    AtlasAnswer wayOut(int liveKind, const std::function<void(int32_t, int32_t)>& click);

    AtlasKeeper& keeper;
    std::string pictureDirectory;
    // Made the first time a picture is asked for.
    std::unique_ptr<AreaPainter> painter;
};

}  // namespace overseer

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "atlas/MarkerEdit.h"

namespace overseer {

// What the live view asks of the atlas, which lives on the windows' thread.
struct AtlasAsk {
    enum class What {
        kList,     // the atlas as JSON (/atlas.json)
        kPicture,  // an area's picture as PNG
        kMarker,   // a marker edit
        kWayOut,   // the route target to the current area's entrance
    };
    What what = What::kList;
    AreaKey area;
    // For kList: only `area` (an empty list when the atlas has it not).
    bool oneArea = false;
    MarkerEdit edit;
};

// The windows' answer, as the server sends it.
struct AtlasAnswer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
};

// An area named by a query's m (the mission as the game stores it), p (the
// planet) and k ("indoor" or "outdoor"), each as decimal digits (the planet
// with an optional minus) and nothing else; nullopt otherwise.
std::optional<AreaKey> areaFromQuery(std::string_view m, std::string_view p, std::string_view k);

// A marker edit's JSON body: {"m":, "p":, "k":, "op": "add"|"move"|"delete",
// "id":, "x":, "y":, "kind":, "text":}. Fills `ask` (a kMarker ask) and
// returns an empty string, or says what is wrong with it.
std::string markerAskFromJson(std::string_view body, AtlasAsk& ask);

}  // namespace overseer

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "atlas/AreaRecord.h"

namespace overseer {

class AreaPainter;

// Writes a picture file; false when it cannot. The caller brings the PNG
// encoder it has (overseer-inspect's), so the atlas needs none of its own.
using PictureWriter =
    std::function<bool(const std::filesystem::path& path, const std::uint32_t* pixels, int width, int height)>;

// The name of an area's picture file: mission as the game shows it (counted
// from 1), planet and kind, e.g. "mission-00003-planet-7-indoor.png".
std::string areaPictureName(const AreaKey& key);

// "Mission 3, planet 7, indoor".
std::string areaTitle(const AreaKey& key);

// The export's page: one area a printed page, its picture (the PNG file of
// areaPictureName beside the page), when it was seen, the time spent there, its
// entrance and its markers. Every text from the atlas is escaped.
std::string atlasIndexHtml(const std::map<AreaKey, AreaRecord>& areas);

// Text made safe to stand anywhere in an HTML page's text or attribute.
std::string escapeHtml(const std::string& text);

// Writes into `folder` (created when missing): each area's picture, the atlas
// as atlas.json and index.html. Returns an empty string, or what failed.
std::string exportAtlas(const std::map<AreaKey, AreaRecord>& areas, const std::filesystem::path& folder,
                        AreaPainter& painter, const PictureWriter& writePicture);

}  // namespace overseer

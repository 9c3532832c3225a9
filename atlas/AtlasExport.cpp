/*
 * Writes an atlas to a folder as one picture per area, a JSON file and an HTML page that shows the
 * pictures with times and notes. exportAtlas runs the steps in that order and stops at the first
 * failure, returning its message; files written before it stay. The page finds its pictures only
 * by name, so both sides take the name from areaPictureName. Text from the records passes through
 * escapeHtml on its way into the page.
 */
#include "atlas/AtlasExport.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "atlas/AreaPicture.h"
#include "atlas/AtlasFormat.h"
#include "atlas/UtcText.h"
#include "game/LocationKind.h"

namespace overseer {

namespace fs = std::filesystem;

namespace {

std::string isoTime(AtlasTime ms) {
    return utcText(std::chrono::system_clock::time_point{std::chrono::milliseconds{ms}},
                   "%04d-%02u-%02u %02d:%02d:%02d UTC");
}

std::string duration(AtlasTime ms) {
    // Whole seconds only, the rest is cut off: 3725999 ms is 3725 s and prints as 1:02:05. Hours
    // are not wrapped into days, so 100 hours print as 100:00:00.
    const long long s = ms / 1000;
    char text[40];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes what is still buffered, so a write that fails only then, as on a full disk,
    // shows in the state tested next.
    out.close();
    return static_cast<bool>(out);
}

// Each section breaks the page after it, which prints one area per page; the last is exempt so
// that no blank page follows it.
constexpr const char* kStyle = R"(
body { font-family: sans-serif; margin: 1.5em; color: #111; }
section { break-after: page; page-break-after: always; }
section:last-of-type { break-after: auto; page-break-after: auto; }
h1 { font-size: 1.4em; } h2 { font-size: 1.2em; margin-bottom: 0.3em; }
img { width: 100%; max-width: 1024px; image-rendering: pixelated; border: 1px solid #888; }
table { border-collapse: collapse; margin: 0.5em 0; } td, th { text-align: left; padding: 0.1em 0.8em 0.1em 0; }
ul.markers { padding-left: 1.2em; } .kind { font-weight: bold; }
@page { size: landscape; margin: 1cm; }
)";

}  // namespace

// Works byte by byte on the input, so the ampersand of an entity just added is not escaped again.
// Bytes of multi-byte UTF-8 characters match no case and pass unchanged. Both quote signs are
// covered because the result also stands inside attribute values.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The name holds all three parts of the key, which keeps areas apart in one folder. Missions count
// from 0 in the key and from 1 here: mission 41 on planet 2 gives a name starting with
// mission-00042-planet-2. The zeros make names sort by mission up to 99999.
std::string areaPictureName(const AreaKey& key) {
    char text[80];
    std::snprintf(
        text, sizeof text, "mission-%05d-planet-%d-%s.png", key.mission + 1, key.planet, areaKindName(key.kind));
    return text;
}

std::string areaTitle(const AreaKey& key) {
    return "Mission " + std::to_string(key.mission + 1) + ", planet " + std::to_string(key.planet) + ", " +
           areaKindName(key.kind);
}

std::string atlasIndexHtml(const std::map<AreaKey, AreaRecord>& areas) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src "
        "'none'\">\n<title>Overseer atlas</title>\n<style>";
    html += kStyle;
    html += "</style>\n</head>\n<body>\n<h1>Overseer atlas: " + std::to_string(areas.size()) +
            (areas.size() == 1 ? " area" : " areas") + "</h1>\n";
    for (const auto& [key, r] : areas) {
        const std::string title = escapeHtml(areaTitle(key));
        html += "<section>\n<h2>" + title + "</h2>\n";
        html += "<img src=\"" + escapeHtml(areaPictureName(key)) + "\" alt=\"" + title +
                "\" width=\"1024\" height=\"512\">\n";
        html += "<table>\n";
        html += "<tr><th>First seen</th><td>" + isoTime(r.firstSeen) + "</td></tr>\n";
        html += "<tr><th>Last seen</th><td>" + isoTime(r.lastSeen) + "</td></tr>\n";
        html += "<tr><th>Time spent</th><td>" + duration(r.totalTimeSpent()) + "</td></tr>\n";
        html += "<tr><th>Cells explored</th><td>" + std::to_string(r.exploredCount()) + "</td></tr>\n";
        if (r.entrance.x >= 0)
            html += "<tr><th>Entrance</th><td>" + std::to_string(r.entrance.x) + ", " + std::to_string(r.entrance.y) +
                    "</td></tr>\n";
        html += "</table>\n";
        // Tombstones do not count as notes: an area whose markers were all deleted gets this line,
        // not an empty list.
        if (r.liveMarkerCount() == 0) {
            html += "<p>No notes.</p>\n";
        } else {
            html += "<h3>Notes</h3>\n<ul class=\"markers\">\n";
            for (const Marker& m : r.markers)
                if (!m.deleted)
                    html += "<li><span class=\"kind\">" + std::string(markerKindName(m.kind)) + "</span> at " +
                            std::to_string(m.x) + ", " + std::to_string(m.y) + ": " + escapeHtml(m.text) + "</li>\n";
            html += "</ul>\n";
        }
        html += "</section>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

std::string exportAtlas(const std::map<AreaKey, AreaRecord>& areas, const fs::path& folder, AreaPainter& painter,
                        const PictureWriter& writePicture) {
    // With an error code the call reports failure through it instead of throwing a filesystem
    // error; a folder that exists already is no failure.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return "cannot create " + folder.string() + ": " + error.message();
    for (const auto& [key, record] : areas) {
        // Drawn with the default options: unexplored cells under fog, the party shown where it
        // last stood.
        const std::vector<std::uint32_t> pixels = painter.draw(record);
        const fs::path path = folder / areaPictureName(key);
        if (!writePicture(path, pixels.data(), AreaPainter::kWidth, AreaPainter::kHeight))
            return "cannot write " + path.string();
    }
    if (!writeText(folder / "atlas.json", atlasToJson(areas)))
        return "cannot write " + (folder / "atlas.json").string();
    // Written last, so the page appears or is replaced only once the pictures and the JSON file
    // have been written.
    if (!writeText(folder / "index.html", atlasIndexHtml(areas)))
        return "cannot write " + (folder / "index.html").string();
    // An empty string means success.
    return {};
}

}  // namespace overseer

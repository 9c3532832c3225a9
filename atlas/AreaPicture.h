#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "atlas/AreaRecord.h"
#include "views/ViewGeometry.h"

namespace overseer {

struct AreaPictureOptions {
    // Every cell shown, as with "Show full maze"; otherwise the cells never
    // explored on any visit lie under fog.
    bool fullMaze = false;
    // The party where it last stood in the area.
    bool party = true;
};

// Draws remembered areas with the program's own maze drawing: the record's
// tables are laid into a blank snapshot, with the explored cells of every
// visit as its explored map, and the maze view draws that snapshot. So an
// area's picture equals the main window's map for the same cells, pixel for
// pixel.
class AreaPainter {
public:
    static constexpr int kWidth = view::kMapWidth;  // the main window's map
    static constexpr int kHeight = view::kMapHeight;

    // Loads icons.png and font.png from the directory as the main window
    // does; throws std::runtime_error("Cannot load pictures.") when it cannot.
    explicit AreaPainter(const std::string& pictureDirectory = std::string());
    ~AreaPainter();
    AreaPainter(const AreaPainter&) = delete;
    AreaPainter& operator=(const AreaPainter&) = delete;

    // kWidth x kHeight pixels, rows top first, bytes blue, green, red, 255.
    std::vector<std::uint32_t> draw(const AreaRecord& area, const AreaPictureOptions& options = {});

    // The snapshot the picture is drawn from (1,048,576 bytes).
    static std::vector<std::uint8_t> snapshotOf(const AreaRecord& area, bool party = true);

private:
    struct Views;
    std::unique_ptr<Views> views_;
};

}  // namespace overseer

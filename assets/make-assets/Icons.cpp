// The 53 map icons of icons.png, 16 x 16 pixels each.
//
// The map is dark, so the cell icons are dark tiles and everything that matters
// to the player (doors, locks, plates, items, the party) is bright and has a
// shape of its own. Cell icons are opaque: the map is drawn over the previous
// picture without clearing it, so a cell icon must hide what was there. The
// icons that mark things on a cell are transparent around their shape.
//
// Icons the map turns (wall fixtures, items in a fixture, locks, wall marks,
// terminal faces, the party and the code 75/91 cells) are drawn pointing up:
// their open side or their point is at the top.
#include "Icons.h"

#include "Raster.h"

namespace overseer::assets {

namespace {

constexpr int kSize = 16;
constexpr float kC = 8.0f;  // centre of an icon

// Palette.
constexpr Rgb kFloor{30, 31, 36};
constexpr Rgb kFloorEdge{44, 46, 54};
constexpr Rgb kWall{96, 100, 116};
constexpr Rgb kWallLight{132, 138, 156};
constexpr Rgb kWallDark{62, 65, 78};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kYellow{250, 214, 60};
constexpr Rgb kOrange{240, 140, 40};
constexpr Rgb kRed{226, 50, 44};
constexpr Rgb kGreen{70, 210, 90};
constexpr Rgb kCyan{70, 210, 230};
constexpr Rgb kBlue{80, 130, 240};
constexpr Rgb kMagenta{220, 80, 220};
constexpr Rgb kBrown{150, 96, 48};
constexpr Rgb kBrownLight{196, 140, 80};
constexpr Rgb kSteel{170, 176, 188};
constexpr Rgb kFog{16, 18, 30};

Shape all() { return rect(0, 0, kSize, kSize); }

// A dark floor tile with a faint edge, the base of every walkable cell.
void floorTile(Canvas& c) {
    c.fill(all(), kFloorEdge);
    c.fill(rect(1, 1, 16, 16), kFloor);
}

// A wall block with a bevel and a brick joint pattern.
void wallTile(Canvas& c, Rgb face) {
    c.fill(all(), kWallDark);
    c.fill(rect(0, 0, 15, 15), kWallLight);
    c.fill(rect(1, 1, 15, 15), face);
    c.fill(rect(1, 5, 15, 6), kWallDark, 0.7f);
    c.fill(rect(1, 10, 15, 11), kWallDark, 0.7f);
    c.fill(rect(8, 1, 9, 5), kWallDark, 0.7f);
    c.fill(rect(4, 6, 5, 10), kWallDark, 0.7f);
    c.fill(rect(11, 6, 12, 10), kWallDark, 0.7f);
    c.fill(rect(8, 11, 9, 15), kWallDark, 0.7f);
}

Shape arrowUp(float cx, float top, float halfWidth, float height) {
    return polygon({{cx, top}, {cx + halfWidth, top + height}, {cx - halfWidth, top + height}});
}

Shape arrowDown(float cx, float bottom, float halfWidth, float height) {
    return polygon({{cx, bottom}, {cx - halfWidth, bottom - height}, {cx + halfWidth, bottom - height}});
}

// A staircase seen from above: steps lighter toward the top end.
void stairs(Canvas& c, bool up) {
    floorTile(c);
    for (int i = 0; i < 4; ++i) {
        float y = 3.0f + static_cast<float>(i) * 2.5f;
        float shade = up ? 60.0f + static_cast<float>(3 - i) * 35.0f : 60.0f + static_cast<float>(i) * 35.0f;
        c.fill(rect(3, y, 13, y + 2.0f), Rgb{shade, shade, shade + 10.0f});
    }
    if (up) {
        c.fill(arrowUp(kC, 0.5f, 3.5f, 3.0f), kGreen);
    } else {
        c.fill(arrowDown(kC, 15.5f, 3.5f, 3.0f), kOrange);
    }
}

// A ladder: two rails and rungs.
void ladder(Canvas& c, bool up, bool down) {
    floorTile(c);
    c.fill(rect(4, 2, 5, 14), kBrownLight);
    c.fill(rect(11, 2, 12, 14), kBrownLight);
    for (float y = 3.0f; y < 14.0f; y += 3.0f) c.fill(rect(5, y, 11, y + 1.0f), kBrownLight);
    if (up) c.fill(arrowUp(kC, 0.3f, 2.8f, 2.6f), kGreen);
    if (down) c.fill(arrowDown(kC, 15.7f, 2.8f, 2.6f), kOrange);
}

// A padlock at the top edge (the side the lock is worked from).
void padlock(Canvas& c, Rgb colour, bool open) {
    Shape shackle = subtract(ring(kC, 5.5f, 1.6f, 3.0f), rect(0, 5.5f, 16, 16));
    Shape legs = unite(rect(5.0f, 5.5f, 6.4f, 8.0f), rect(9.6f, 5.5f, 11.0f, 8.0f));
    Shape hoop = unite(shackle, legs);
    if (open) {
        // The shackle lifted out of its left socket.
        hoop = subtract(ring(kC, 3.6f, 1.6f, 3.0f), rect(0, 3.6f, 16, 16));
        hoop = unite(hoop, rect(9.6f, 3.6f, 11.0f, 8.0f));
    }
    c.fill(hoop, kBlack, 0.6f);
    c.fill(hoop, colour);
    c.fill(rect(3.5f, 7.5f, 12.5f, 14.5f), kBlack);
    c.fill(rect(4.5f, 8.5f, 11.5f, 13.5f), colour);
    c.fill(circle(kC, 10.5f, 1.0f), kBlack);
    c.fill(rect(7.6f, 10.5f, 8.4f, 12.8f), kBlack);
}

void draw(int k, Canvas& c) {
    switch (k) {
        case 0:  // solid wall, walls with fixtures on their faces
            wallTile(c, kWall);
            break;
        case 1:  // plain floor
            floorTile(c);
            break;
        case 2:  // floor of codes 30 and 31: diagonal hatching
            floorTile(c);
            for (float d = -12.0f; d < 16.0f; d += 4.0f) {
                c.fill(intersect(rect(1, 1, 16, 16), segment(d, 16.0f, d + 15.0f, 1.0f, 0.5f)), Rgb{58, 76, 58});
            }
            break;
        case 3:  // solid object of codes 38 and 39: a crate
            floorTile(c);
            c.fill(rect(2.5f, 2.5f, 13.5f, 13.5f), kBrown);
            c.fill(subtract(rect(2.5f, 2.5f, 13.5f, 13.5f), rect(4, 4, 12, 12)), kBrownLight);
            c.fill(segment(4, 4, 12, 12, 0.8f), kBrownLight);
            c.fill(segment(12, 4, 4, 12, 0.8f), kBrownLight);
            break;
        case 4:  // passage of code 26, open only beside a code-42 machine: dotted gate
            floorTile(c);
            for (float x = 2.5f; x < 15.0f; x += 3.0f) c.fill(circle(x, kC, 1.0f), kCyan);
            c.fill(rect(1, 7.6f, 15, 8.4f), kCyan, 0.4f);
            break;
        case 5:  // floor of code 27: small rings
            floorTile(c);
            c.fill(ring(5, 5, 1.2f, 2.2f), Rgb{90, 92, 110});
            c.fill(ring(11, 11, 1.2f, 2.2f), Rgb{90, 92, 110});
            break;
        case 6:  // object of code 46, worked from beside it: a post
            floorTile(c);
            c.fill(circle(kC, kC, 5.0f), kBlack);
            c.fill(circle(kC, kC, 4.2f), kSteel);
            c.fill(circle(7, 7, 2.0f), kWhite, 0.6f);
            break;
        case 7:  // floor of code 28: plus signs
            floorTile(c);
            c.fill(unite(rect(7, 3, 9, 13), rect(3, 7, 13, 9)), Rgb{90, 92, 110});
            break;
        case 8:  // floor of code 29: a diamond
            floorTile(c);
            c.fill(subtract(polygon({{8, 2}, {14, 8}, {8, 14}, {2, 8}}), polygon({{8, 5}, {11, 8}, {8, 11}, {5, 8}})),
                   Rgb{90, 92, 110});
            break;
        case 9:  // wall fixture, first kind: an alcove open at the top
            c.fill(rect(3, 0, 13, 8), kBlack);
            c.fill(subtract(rect(2, 0, 14, 9), rect(3, 0, 13, 8)), kWallLight);
            c.fill(rect(4, 0, 12, 1.5f), Rgb{50, 50, 60});
            break;
        case 10:  // wall fixture, second kind: a socket with a lever, open at the top
            c.fill(rect(3, 0, 13, 7), kBlack);
            c.fill(subtract(rect(2, 0, 14, 8), rect(3, 0, 13, 7)), kWallLight);
            c.fill(segment(kC, 6.0f, kC, 2.0f, 0.8f), kSteel);
            c.fill(circle(kC, 2.5f, 1.6f), kRed);
            break;
        case 11:  // solid cell of code 24: dark cross-hatched wall
            wallTile(c, Rgb{70, 72, 86});
            c.fill(segment(2, 2, 14, 14, 0.7f), kWallDark);
            c.fill(segment(14, 2, 2, 14, 0.7f), kWallDark);
            break;
        case 12:  // solid cell of code 25: wall with vertical grooves
            c.fill(all(), kWallDark);
            c.fill(rect(0, 0, 15, 15), kWall);
            for (float x = 2.0f; x < 15.0f; x += 3.0f) c.fill(rect(x, 1, x + 1.0f, 14), kWallDark);
            break;
        case 13:  // floor of codes 40 and 41: a grating
            floorTile(c);
            c.fill(subtract(rect(2, 2, 14, 14), rect(3, 3, 13, 13)), Rgb{100, 100, 90});
            for (float x = 5.0f; x < 13.0f; x += 2.5f) c.fill(rect(x, 3, x + 1.0f, 13), Rgb{100, 100, 90});
            break;
        case 14:  // floor of codes 62 and 63: waves
            floorTile(c);
            for (float y = 4.0f; y < 15.0f; y += 4.0f) {
                c.fill(
                    polyline({{2, y}, {4, y - 1.5f}, {6, y}, {8, y - 1.5f}, {10, y}, {12, y - 1.5f}, {14, y}}, 0.55f),
                    kBlue);
            }
            break;
        case 15:  // floor of codes 34 and 35: chequered
            floorTile(c);
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    if ((i + j) % 2 == 0) {
                        float x = 1.0f + static_cast<float>(i) * 3.75f;
                        float y = 1.0f + static_cast<float>(j) * 3.75f;
                        c.fill(rect(x, y, x + 3.75f, y + 3.75f), Rgb{52, 54, 64});
                    }
                }
            }
            break;
        case 16:  // not shown by the map
        case 46:
            c.fill(subtract(rect(4, 4, 12, 12), rect(5, 5, 11, 11)), Rgb{96, 96, 96});
            break;
        case 17:  // solid machine of code 42 (opens the code-26 passages next to it)
            floorTile(c);
            c.fill(rect(2, 2, 14, 14), kBlack);
            c.fill(rect(3, 3, 13, 13), Rgb{40, 90, 110});
            c.fill(rect(4, 4, 12, 8), kCyan, 0.8f);
            c.fill(circle(5.5f, 10.5f, 1.0f), kGreen);
            c.fill(circle(8.0f, 10.5f, 1.0f), kYellow);
            c.fill(circle(10.5f, 10.5f, 1.0f), kRed);
            break;
        case 18:  // floor of code 60: a square mark
            floorTile(c);
            c.fill(subtract(rect(4, 4, 12, 12), rect(6, 6, 10, 10)), Rgb{86, 70, 110});
            break;
        case 19:  // floor of code 61: a round mark
            floorTile(c);
            c.fill(ring(kC, kC, 2.2f, 4.2f), Rgb{86, 70, 110});
            break;
        case 20:  // lift cell: a platform
            floorTile(c);
            c.fill(rect(2, 2, 14, 14), Rgb{120, 110, 60});
            c.fill(rect(3, 3, 13, 13), Rgb{70, 64, 36});
            c.fill(subtract(rect(5, 5, 11, 11), rect(6, 6, 10, 10)), Rgb{160, 146, 70});
            break;
        case 21:  // items lying in a wall fixture, shown in the alcove's mouth
            c.fill(rect(4.5f, 0.5f, 11.5f, 6.5f), kBlack);
            c.fill(rect(5.5f, 1.5f, 8.5f, 5.5f), kYellow);
            c.fill(rect(8.5f, 2.5f, 10.5f, 5.5f), kOrange);
            break;
        case 22:  // items lying on the floor: a heap of boxes
            c.fill(rect(3.5f, 5.5f, 12.5f, 13.5f), kBlack);
            c.fill(rect(4.5f, 8.5f, 8.0f, 12.5f), kYellow);
            c.fill(rect(8.5f, 9.5f, 11.5f, 12.5f), kOrange);
            c.fill(rect(6.0f, 6.5f, 9.5f, 9.0f), kBrownLight);
            break;
        case 23:  // floor of the 64..95 codes with low bits 1: a small stud
            floorTile(c);
            c.fill(circle(kC, kC, 1.8f), Rgb{90, 92, 110});
            break;
        case 24:  // a lift shaft goes on one level up from here
            c.fill(polygon({{8, 0.5f}, {14.5f, 7}, {10.5f, 7}, {10.5f, 9}, {5.5f, 9}, {5.5f, 7}, {1.5f, 7}}), kBlack);
            c.fill(
                polygon(
                    {{8, 1.8f}, {12.8f, 6.3f}, {9.7f, 6.3f}, {9.7f, 8.2f}, {6.3f, 8.2f}, {6.3f, 6.3f}, {3.2f, 6.3f}}),
                kGreen);
            break;
        case 25:  // a lift shaft goes on one level down from here
            c.fill(polygon({{8, 15.5f}, {14.5f, 9}, {10.5f, 9}, {10.5f, 7}, {5.5f, 7}, {5.5f, 9}, {1.5f, 9}}), kBlack);
            c.fill(
                polygon(
                    {{8, 14.2f}, {12.8f, 9.7f}, {9.7f, 9.7f}, {9.7f, 7.8f}, {6.3f, 7.8f}, {6.3f, 9.7f}, {3.2f, 9.7f}}),
                kOrange);
            break;
        case 26:  // top end of stairs (code 48): the way leads down
            stairs(c, false);
            break;
        case 27:  // bottom end of stairs (code 51): the way leads up
            stairs(c, true);
            break;
        case 28:  // top end of a ladder (code 49): down
            ladder(c, false, true);
            break;
        case 29:  // bottom end of a ladder (codes 52, 53): up
            ladder(c, true, false);
            break;
        case 30:  // middle of a ladder (code 50): up and down
            ladder(c, true, true);
            break;
        case 31:  // solid object of code 44: a barrel
            floorTile(c);
            c.fill(circle(kC, kC, 5.5f), kBlack);
            c.fill(circle(kC, kC, 4.8f), Rgb{120, 70, 40});
            c.fill(ring(kC, kC, 2.6f, 3.4f), kBrownLight);
            break;
        case 32:  // floor of the 64..95 codes with low bits 0, 5, 6, 7: corner marks
            floorTile(c);
            c.fill(unite(unite(rect(2, 2, 5, 3), rect(2, 2, 3, 5)), unite(rect(11, 13, 14, 14), rect(13, 11, 14, 14))),
                   Rgb{90, 92, 110});
            break;
        case 33:  // overlay of codes 64..79 with low bits 0, 5, 6, 7: a green stud
            c.fill(circle(kC, kC, 3.0f), kBlack);
            c.fill(circle(kC, kC, 2.2f), kGreen);
            break;
        case 34:  // the door cell of a closed door: a barred door leaf
            c.fill(rect(1.5f, 3.5f, 14.5f, 12.5f), kBlack);
            c.fill(rect(2.5f, 4.5f, 13.5f, 11.5f), kBrown);
            for (float x = 4.5f; x < 13.0f; x += 3.0f) c.fill(rect(x, 4.5f, x + 1.0f, 11.5f), kBrownLight);
            c.fill(rect(2.5f, 7.5f, 13.5f, 8.5f), kYellow);
            break;
        case 35:  // floor of the 64..95 codes with low bits 3 (turned for 75 and 91): a gate
            floorTile(c);
            c.fill(rect(1, 6.5f, 15, 9.5f), Rgb{60, 60, 90});
            c.fill(arrowUp(kC, 2.0f, 3.0f, 3.5f), Rgb{110, 110, 170});
            break;
        case 36:  // overlay of codes 64..79 with low bits 3 (turned for 75): a chevron
            c.fill(polyline({{3.5f, 8}, {8, 3.5f}, {12.5f, 8}}, 1.5f), kBlack);
            c.fill(polyline({{3.5f, 8}, {8, 3.5f}, {12.5f, 8}}, 0.8f), kCyan);
            break;
        case 37:  // floor of the 64..95 codes with low bits 2: four square buttons
            floorTile(c);
            for (int i = 0; i < 4; ++i) {
                float x = 3.0f + static_cast<float>(i % 2) * 6.0f;
                float y = 3.0f + static_cast<float>(i / 2) * 6.0f;
                c.fill(rect(x, y, x + 4.0f, y + 4.0f), Rgb{90, 92, 110});
            }
            break;
        case 38:  // floor of the 64..95 codes with low bits 4: four round buttons
            floorTile(c);
            for (int i = 0; i < 4; ++i) {
                float x = 5.0f + static_cast<float>(i % 2) * 6.0f;
                float y = 5.0f + static_cast<float>(i / 2) * 6.0f;
                c.fill(circle(x, y, 2.0f), Rgb{90, 92, 110});
            }
            break;
        case 39:  // overlay of codes 64..79 with low bits 2 or 4: an orange frame
            c.fill(subtract(rect(1, 1, 15, 15), rect(3, 3, 13, 13)), kBlack);
            c.fill(subtract(rect(1.5f, 1.5f, 14.5f, 14.5f), rect(2.5f, 2.5f, 13.5f, 13.5f)), kOrange);
            break;
        case 40:  // a carrier: a round droid on legs
            c.fill(circle(kC, 7.5f, 5.2f), kBlack);
            c.fill(segment(3, 13, 5.5f, 10, 1.3f), kBlack);
            c.fill(segment(13, 13, 10.5f, 10, 1.3f), kBlack);
            c.fill(segment(3, 13, 5.5f, 10, 0.6f), kMagenta);
            c.fill(segment(13, 13, 10.5f, 10, 0.6f), kMagenta);
            c.fill(circle(kC, 7.5f, 4.4f), kMagenta);
            c.fill(circle(kC, 6.8f, 1.6f), kWhite);
            c.fill(circle(kC, 6.8f, 0.8f), kBlack);
            break;
        case 41:  // the party, pointing the way it faces
            c.fill(polygon({{8, 0.5f}, {14.8f, 14.5f}, {8, 11.2f}, {1.2f, 14.5f}}), kBlack);
            c.fill(polygon({{8, 2.3f}, {13.2f, 13.2f}, {8, 10.2f}, {2.8f, 13.2f}}), kWhite);
            c.fill(polygon({{8, 4.2f}, {11.2f, 11.0f}, {8, 9.2f}, {4.8f, 11.0f}}), kCyan);
            break;
        case 42:  // wall mark of the first kind, on the marked face: a yellow bar
            c.fill(rect(2, 0, 14, 3.5f), kBlack);
            c.fill(rect(3, 0.5f, 13, 2.5f), kYellow);
            break;
        case 43:  // wall mark of the second kind: three cyan dots
            c.fill(rect(2, 0, 14, 4), kBlack);
            for (float x = 4.5f; x < 13.0f; x += 3.5f) c.fill(circle(x, 1.8f, 1.2f), kCyan);
            break;
        case 44:  // terminal face: a screen on the wall's face
            c.fill(rect(2, 0, 14, 7), kBlack);
            c.fill(rect(3, 0.5f, 13, 6), Rgb{30, 120, 60});
            c.fill(rect(4, 1.5f, 10, 2.5f), kGreen);
            c.fill(rect(4, 3.5f, 8, 4.5f), kGreen);
            break;
        case 45:  // a code-46 object that is not a post: a red cross over it
            c.fill(segment(3.5f, 3.5f, 12.5f, 12.5f, 1.7f), kBlack);
            c.fill(segment(12.5f, 3.5f, 3.5f, 12.5f, 1.7f), kBlack);
            c.fill(segment(3.5f, 3.5f, 12.5f, 12.5f, 0.9f), kRed);
            c.fill(segment(12.5f, 3.5f, 3.5f, 12.5f, 0.9f), kRed);
            break;
        case 47:  // a plate in the floor (barrier plate, trap plate)
            c.fill(polygon({{5, 2}, {11, 2}, {14, 5}, {14, 11}, {11, 14}, {5, 14}, {2, 11}, {2, 5}}), kBlack);
            c.fill(
                polygon(
                    {{5.4f, 3}, {10.6f, 3}, {13, 5.4f}, {13, 10.6f}, {10.6f, 13}, {5.4f, 13}, {3, 10.6f}, {3, 5.4f}}),
                kSteel);
            c.fill(circle(kC, kC, 2.2f), Rgb{100, 104, 116});
            break;
        case 48:  // a closed lock (or a door switch), worked from the top side
            padlock(c, kRed, false);
            break;
        case 49:  // an open lock
            padlock(c, kGreen, true);
            break;
        case 50:  // floor of codes 96 and 97: a star
            floorTile(c);
            c.fill(polygon({{8, 2},
                            {9.5f, 6.5f},
                            {14, 6.5f},
                            {10.3f, 9.3f},
                            {11.7f, 14},
                            {8, 11.2f},
                            {4.3f, 14},
                            {5.7f, 9.3f},
                            {2, 6.5f},
                            {6.5f, 6.5f}}),
                   Rgb{140, 120, 60});
            break;
        case 51:  // a barrier, or the cell of a closed door: a red and black striped frame
            c.fill(subtract(rect(0, 0, 16, 16), rect(3, 3, 13, 13)), kBlack);
            for (float d = -16.0f; d < 16.0f; d += 4.0f) {
                c.fill(intersect(subtract(rect(0.5f, 0.5f, 15.5f, 15.5f), rect(2.5f, 2.5f, 13.5f, 13.5f)),
                                 polygon({{d, 16}, {d + 2, 16}, {d + 18, 0}, {d + 16, 0}})),
                       kRed);
            }
            break;
        case 52:  // unexplored cell: fog
            c.fill(all(), kFog);
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    float x = 2.0f + static_cast<float>(i) * 4.0f + ((j & 1) ? 2.0f : 0.0f);
                    float y = 2.0f + static_cast<float>(j) * 4.0f;
                    c.fill(circle(x, y, 0.7f), Rgb{44, 48, 74});
                }
            }
            break;
        default:
            break;
    }
}

}  // namespace

IconSheetPicture makeIconSheet() {
    IconSheetPicture sheet;
    sheet.width = kSize * 8;
    sheet.height = kSize * ((kIconCount + 7) / 8);
    Canvas canvas(sheet.width, sheet.height);
    for (int k = 0; k < kIconCount; ++k) {
        Canvas icon(kSize, kSize);
        draw(k, icon);
        canvas.place(icon, kSize * (k % 8), kSize * (k / 8));
    }
    sheet.rgba = canvas.rgbaOverWhite();
    return sheet;
}

const char* iconRole(int k) {
    static const char* const kRoles[kIconCount] = {
        "wall",
        "floor",
        "floor (codes 30, 31)",
        "crate (codes 38, 39)",
        "passage opened by a machine",
        "floor (code 27)",
        "post (code 46)",
        "floor (code 28)",
        "floor (code 29)",
        "wall fixture, open side up",
        "wall switch, open side up",
        "wall (code 24)",
        "wall (code 25)",
        "grating (codes 40, 41)",
        "water (codes 62, 63)",
        "tiles (codes 34, 35)",
        "(unused)",
        "machine (code 42)",
        "floor (code 60)",
        "floor (code 61)",
        "lift",
        "items in a fixture",
        "items on the floor",
        "floor (64..95, low bits 1)",
        "lift goes on up",
        "lift goes on down",
        "stairs down (code 48)",
        "stairs up (code 51)",
        "ladder down (code 49)",
        "ladder up (codes 52, 53)",
        "ladder up and down",
        "barrel (code 44)",
        "floor (64..95)",
        "mark (64..79)",
        "closed door",
        "gate (64..95, low bits 3)",
        "arrow mark (64..79)",
        "code panel",
        "code panel, round keys",
        "panel frame (64..79)",
        "carrier",
        "party",
        "wall mark, first kind",
        "wall mark, second kind",
        "terminal",
        "object that is no post",
        "(unused)",
        "plate",
        "lock closed / door switch",
        "lock open",
        "floor (codes 96, 97)",
        "barrier / door cell",
        "unexplored",
    };
    return (k >= 0 && k < kIconCount) ? kRoles[k] : "";
}

}  // namespace overseer::assets

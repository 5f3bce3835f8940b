// The world's pictures: plants, ponds, the house, the campfire, what the player places, shadows,
// the grass and the tiles of the world's maps.
#include <algorithm>
#include <cmath>

#include "Tools/GameTools/ArtPainters.h"

using namespace palette;

namespace
{
// A leafy mass: overlapping discs, dark below and lit above, with leaf specks.
void Foliage(Canvas& c, double cx, double cy, double rx, double ry, uint32_t seed, Rgba base)
{
    // Painted from the back forward: this darkest disc shows only as a lower rim, because the
    // lighter discs that follow sit higher and cover the rest.
    c.Ellipse(cx, cy + ry * 0.1, rx, ry, Shade(base, 0.7));
    // Seven discs stand on a ring at 0.45 of rx, each 0.55 of rx wide, so together they reach just
    // the full rx (0.45 + 0.55 = 1) and the mass keeps the size the caller asked for.
    for (int32_t i = 0; i < 7; ++i)
    {
        // The seed is added in radians, which turns the ring, so masses of equal size but
        // different seeds get different lumps.
        const double a = i * 2 * kPi / 7 + seed;
        c.Ellipse(cx + std::cos(a) * rx * 0.45, cy + std::sin(a) * ry * 0.4 - ry * 0.08, rx * 0.55, ry * 0.55,
                  Shade(base, 0.85 + 0.05 * (i % 3)));
    }
    c.Ellipse(cx - rx * 0.25, cy - ry * 0.3, rx * 0.45, ry * 0.4, Shade(base, 1.15));
    // The specks come after the discs because they shade whatever colour is already there.
    for (int32_t y = static_cast<int32_t>(cy - ry); y < cy + ry; ++y)
        for (int32_t x = static_cast<int32_t>(cx - rx); x < cx + rx; ++x)
        {
            const Rgba under = c.At(x, y);
            // Empty pixels stay empty, so the specks never change the silhouette that the painters
            // outline afterwards.
            if (under.a == 0) continue;
            const double n = Noise(x, y, seed);
            // One noise value picks both kinds of speck: below 0.12 darkens, above 0.9 lightens,
            // anything between keeps the disc's colour.
            if (n < 0.12)
                c.Put(x, y, Shade(under, 0.75));
            else if (n > 0.9)
                c.Put(x, y, Shade(under, 1.25));
        }
}

// A tree trunk or stump between x0 and x1. Its roots spread 3 pixels past each side, so a trunk
// from 20 to 28 covers 17 to 31 at its foot.
void Trunk(Canvas& c, double x0, double x1, double top, double bottom)
{
    c.Rect(x0, top, x1, bottom, kWood);
    c.Rect(x0, top, x0 + 2, bottom, kWoodDark);
    c.Rect(x1 - 1.5, top, x1, bottom, kWoodLight);
    // Bark marks, one every five rows, starting 3 below the top and ending short of the foot: a
    // trunk from 34 to 62 gets them at 37, 42, 47, 52 and 57.
    for (int32_t y = static_cast<int32_t>(top) + 3; y < bottom - 1; y += 5)
        c.Line(x0 + 3, y, x0 + 4, y + 2, 1, kWoodDark);
    c.Polygon({{x0 - 3, bottom}, {x0, bottom - 4}, {x0 + 2, bottom}}, kWoodDark);
    c.Polygon({{x1 + 3, bottom}, {x1, bottom - 4}, {x1 - 2, bottom}}, kWood);
}

// Scatters seven berries of one colour inside the ellipse (rx, ry) round (cx, cy). The places
// depend on the seed alone, so a change of colour code does not move them.
void Berries(Canvas& c, int32_t code, double cx, double cy, double rx, double ry, uint32_t seed)
{
    // Codes outside 1 to 5 draw nothing; Paint_BerryBush relies on this for its picked frame 0.
    if (code < 1 || code > 5) return;
    const Rgba colour = Art_BerryColour(code);
    // The first six stand 60 degrees apart, nudged by noise; for the seventh r is 0, which cancels
    // its angle and puts it at the centre.
    for (int32_t i = 0; i < 7; ++i)
    {
        // Round the middle, a little off a ring, and one in the middle.
        const double a = i * 2 * kPi / 6 + Noise(i, 0, seed), r = i == 6 ? 0 : 0.6 + 0.2 * Noise(i, 1, seed);
        const double x = cx + std::cos(a) * rx * r, y = cy + std::sin(a) * ry * r;
        c.Ellipse(x, y, 1.8, 1.8, colour);
        // A single lighter pixel above the berry's centre makes it look round.
        c.Put(static_cast<int32_t>(std::floor(x)), static_cast<int32_t>(std::floor(y)) - 1,
              Shade(colour, 1.6));
    }
}

// The four neighbours a piece joins (right, up, left, down).
struct Joins
{
    bool right, up, left, down;
};

// Draws a post in the middle of a 16 × 16 cell with rails towards the joined sides. A joined rail
// runs to the very edge of the cell, where it meets the rail of the neighbouring piece.
void FencePiece(Canvas& c, Joins joins)
{
    const Rgba rail = kWoodLight, post = kWood;
    for (double y : {7.0, 11.0})
    {
        // A side without a join ends at the post's own edge, 6 or 10. Joined only on the left, the
        // rails run from 0 to 10 and nothing sticks out on the right.
        const double from = joins.left ? 0 : 6, to = joins.right ? 16 : 10;
        if (joins.left || joins.right) c.Rect(from, y - 0.5, to, y + 1.5, rail);
    }
    if (joins.down) c.Rect(7, 8, 9, 16, rail);
    if (joins.up) c.Rect(7, 0, 9, 8, rail);
    // The post follows the rails so that it covers the places where they meet.
    c.Rect(6, 3, 10, 14, post);
    c.Rect(6, 3, 7, 14, kWoodDark);
    c.Polygon({{6, 3}, {8, 1}, {10, 3}}, post);
}

// The fence frames: 0 a run left and right, 1 a run down, 2 joined right, 3 right and down,
// 4 joined left, 5 left and down, 6 a post alone (or the upper end), 7 left, right and down.
constexpr Joins kFenceJoins[8] = {{true, false, true, false},   {false, true, false, true},
                                  {true, false, false, false},  {true, false, false, true},
                                  {false, false, true, false},  {false, false, true, true},
                                  {false, false, false, false}, {true, false, true, true}};

// The hole frames by their neighbour table.
constexpr Joins kDigJoins[16] = {
    {true, true, true, true},    {false, false, false, false}, {true, false, false, false},
    {false, true, false, false}, {false, false, true, false},  {false, false, false, true},
    {true, true, false, false},  {false, true, true, false},   {false, false, true, true},
    {true, false, false, true},  {true, false, true, false},   {false, true, false, true},
    {true, true, false, true},   {true, true, true, false},    {false, true, true, true},
    {true, false, true, true}};

// Draws one cell of dug ground: a pit with a rim 2 pixels wide. On a joined side both pit and rim
// run out to the cell's edge, so neighbouring holes merge into one trench.
void Hole(Canvas& c, Joins joins)
{
    const Rgba rim = Hex(0x8A6A44), pit = Hex(0x3A2616);
    c.Rect(1, 1, 15, 15, rim);
    if (joins.right) c.Rect(8, 1, 16, 15, rim);
    if (joins.left) c.Rect(0, 1, 8, 15, rim);
    if (joins.up) c.Rect(1, 0, 15, 8, rim);
    if (joins.down) c.Rect(1, 8, 15, 16, rim);
    // The pit parts must follow all the rim parts. A rim strip drawn later would lie across an
    // open arm: the upper one covers rows 0 to 7 and would bury the top of a pit joined to the
    // right.
    c.Rect(3, 3, 13, 13, pit);
    if (joins.right) c.Rect(8, 3, 16, 13, pit);
    if (joins.left) c.Rect(0, 3, 8, 13, pit);
    if (joins.up) c.Rect(3, 0, 13, 8, pit);
    if (joins.down) c.Rect(3, 8, 13, 16, pit);
    // The crumbs stay within 3 to 12 both ways, which is pit whatever the joins are, so they
    // cannot land on the rim.
    for (int32_t y = 3; y < 13; ++y)
        for (int32_t x = 3; x < 13; ++x)
            if (Noise(x, y, 7) < 0.15) c.Put(x, y, Shade(pit, 1.4));
}

// Three nested shapes, from the red outside to the pale heart, standing on `base`. Widths and
// heights scale with `size`; the highest tip rises 2.6 times `size`.
void Flames(Canvas& c, double cx, double base, double size, int32_t frame)
{
    // The sway runs 0, 1.2, 0, -1.2 over frames 0 to 3 and then repeats, so a four-frame loop has
    // no jump. The two outer tips move against each other while the foot stays still.
    const double sway = std::sin(frame * kPi / 2) * 1.2;
    c.Polygon({{cx - size, base},
               {cx - size * 0.4 + sway, base - size * 2.2},
               {cx + sway * 0.5, base - size * 1.2},
               {cx + size * 0.5 - sway, base - size * 2.6},
               {cx + size, base}},
              Hex(0xE85A18));
    c.Polygon({{cx - size * 0.6, base}, {cx + sway * 0.6, base - size * 1.7}, {cx + size * 0.6, base}},
              Hex(0xF8B030));
    c.Ellipse(cx, base - size * 0.4, size * 0.3, size * 0.5, Hex(0xFFF0A0));
}

// The fire shared by Paint_Campfire and Paint_Preview, at fixed places round a pit centred on (16,
// 25). Only the flames depend on `frame`.
void CampfireScene(Canvas& c, int32_t logs, const std::string& meat, int32_t frame)
{
    // Stones round the pit.
    c.Ellipse(16, 25, 10, 4.5, Hex(0x3A3028));
    // Nine stones, 40 degrees apart, on the rim of the pit: the ring uses the pit's own radii, 10
    // and 4.5, so the two have to change together.
    for (int32_t i = 0; i < 9; ++i)
    {
        const double a = i * 2 * kPi / 9;
        c.Ellipse(16 + std::cos(a) * 10, 25 + std::sin(a) * 4.5, 2.2, 1.8,
                  Shade(kStone, 0.9 + 0.04 * (i % 3)));
    }
    // A fire without logs is ash and one charred stick. It returns here, so neither flames nor
    // meat are drawn, whatever `meat` says.
    if (logs == 0)
    {
        c.Ellipse(16, 25, 6, 2.5, Hex(0x6A6660));
        c.Line(11, 25, 20, 23, 1.5, Hex(0x2A2420));
        return;
    }
    c.Line(10, 26, 22, 22, 2.5, kWoodDark);
    c.Line(10, 22, 22, 26, 2.5, kWood);
    if (logs >= 3) c.Line(16, 27, 16, 20, 2.5, kWoodDark);
    // Three logs or more give the tall flame, fewer the low one. At size 4.5 the highest tip
    // reaches 24 - 2.6 × 4.5 = 12.3, just under the spit at 12.
    Flames(c, 16, 24, logs >= 3 ? 4.5 : 2.5, frame);
    if (meat == "none") return;
    c.Line(6, 12, 26, 12, 1, kWoodDark);
    c.Line(7, 12, 7, 24, 1, kWoodDark);
    c.Line(25, 12, 25, 24, 1, kWoodDark);
    // Only "cooked" gives the brown colour; any other word that gets this far is drawn raw.
    const Rgba colour = meat == "cooked" ? Hex(0x8A4A24) : Hex(0xC8485A);
    c.Ellipse(16, 12.5, 4, 2.5, colour);
    c.Ellipse(17, 12, 1.5, 1, Shade(colour, 1.3));
}

} // namespace

void Art_DrawCanoeHull(Canvas& c, double cx, double cy, double length, double beam, int32_t wear, bool broken)
{
    // The outline goes left to right along the lower edge, then back along the upper one, so the
    // points form one closed loop in order. The upper edge has only 0.8 of the depth, which gives
    // the slanted view: a beam of 11 reaches 5.5 below the centre and 4.4 above it.
    std::vector<Point> hull;
    for (int32_t i = 0; i <= 24; ++i)
    {
        const double t = i / 24.0 * kPi;
        hull.push_back({cx - std::cos(t) * length / 2, cy + std::sin(t) * beam / 2});
    }
    for (int32_t i = 24; i >= 0; --i)
    {
        const double t = i / 24.0 * kPi;
        hull.push_back({cx - std::cos(t) * length / 2, cy - std::sin(t) * beam / 2 * 0.8});
    }
    c.Polygon(hull, kWood);
    c.Ellipse(cx, cy - beam * 0.05, length / 2 - 4, beam / 2 - 2, kWoodDark);
    c.Line(cx - length / 2 + 3, cy + beam * 0.25, cx + length / 2 - 3, cy + beam * 0.25, 1, kWoodLight);
    for (double x : {cx - length / 6, cx + length / 6})
        c.Line(x, cy - beam / 2 + 2, x, cy + beam / 2 - 2, 1.5, kWoodLight);
    // Scratches start 10 left of the centre and step 7 to the right: three of them begin at -10,
    // -3 and +4. With `wear` at 0 the loop draws none.
    for (int32_t i = 0; i < wear; ++i)
        c.Line(cx - 10 + i * 7, cy - 2, cx - 7 + i * 7, cy + 2, 1, Hex(0x2A1A0A));
    if (broken)
    {
        c.Polygon({{cx - 3, cy - 3}, {cx + 2, cy - 1}, {cx - 1, cy + 3}}, Hex(0x1A1008));
        c.Line(cx + 5, cy - 4, cx + 9, cy + 3, 1, Hex(0x1A1008));
    }
}

// Frame 0 a stump, 1 and 2 two kinds of grown tree.
void Paint_Tree(const ArtJob&, int32_t frame, Canvas& canvas)
{
    // The stump is a short trunk whose cut face is an ellipse on its top edge, with a radius of 5
    // to match the trunk's half width (19 to 29).
    if (frame == 0)
    {
        Trunk(canvas, 19, 29, 52, 62);
        canvas.Ellipse(24, 52, 5, 2, kWoodLight);
        canvas.Ellipse(24, 52, 2.5, 1, kWood);
        canvas.Outline(WithAlpha(kInk, 200));
        return;
    }
    // The trunk goes first so that the crown hides its upper end, which starts at 34, well inside
    // either crown.
    Trunk(canvas, 20, 28, 34, 62);
    if (frame == 1)
        Foliage(canvas, 24, 22, 21, 20, 11, kLeaf);
    else
        for (int32_t tier = 0; tier < 4; ++tier)
        {
            // The tiers widen downwards, from 2 to 22 with half width 8 for the first to 29 to 46
            // with half width 20 for the last. Each starts above the foot of the one before and is
            // painted over it, so no gap shows between them.
            const double top = 2 + tier * 9, bottom = 22 + tier * 8, half = 8 + tier * 4;
            canvas.Polygon({{24, top}, {24 + half, bottom}, {24 - half, bottom}},
                           Shade(kLeafDark, 0.9 + tier * 0.08));
            // A lighter sliver down the left side of the tier, from its tip to its left corner.
            canvas.Polygon({{24, top}, {24 - half, bottom}, {24 - half * 0.3, bottom}}, Shade(kLeaf, 1.0));
        }
    canvas.Outline(WithAlpha(kInk, 200));
}

// Two looks of a leafy bush.
void Paint_Bush(const ArtJob&, int32_t frame, Canvas& canvas)
{
    // The frame changes the seed, 23 or 28 for the first two, which turns the discs and moves the
    // specks; the second look is also a little darker.
    Foliage(canvas, 16, 14, 11, 8, 23 + frame * 5, frame == 0 ? kLeaf : Shade(kLeaf, 0.9));
    canvas.Outline(WithAlpha(kInk, 200));
}

// A bush with berries of colour code = frame (0 none left).
void Paint_BerryBush(const ArtJob&, int32_t frame, Canvas& canvas)
{
    // Both seeds are fixed, so leaves and berry places are the same in every frame and the bush
    // does not jump when its berries change. The berry ellipse, 9 × 6, is smaller than the leaves'
    // 11 × 8, which keeps the berries on the bush.
    Foliage(canvas, 16, 14, 11, 8, 41, kLeafDark);
    Berries(canvas, frame, 16, 14, 9, 6, 5);
    canvas.Outline(WithAlpha(kInk, 200));
}

void Paint_Sapling(const ArtJob&, int32_t, Canvas& canvas)
{
    canvas.Line(8, 22, 8, 9, 1.5, kWood);
    canvas.Ellipse(5, 12, 3, 2, kLeafLight);
    canvas.Ellipse(11, 10, 3, 2, kLeaf);
    canvas.Ellipse(8, 7, 2.5, 3, kLeafLight);
    // The soil is drawn last here, over the foot of the stem, so the sapling looks planted.
    canvas.Ellipse(8, 22, 3, 1, kSoil);
    canvas.Outline(WithAlpha(kInk, 200));
}

// A sprout whose bud has the colour of code = frame.
void Paint_BerrySapling(const ArtJob&, int32_t frame, Canvas& canvas)
{
    canvas.Ellipse(8, 14, 4, 1.5, kSoil);
    canvas.Line(8, 14, 8, 7, 1.2, kLeafDark);
    canvas.Ellipse(5.5, 10, 2.5, 1.5, kLeaf);
    canvas.Ellipse(10.5, 9, 2.5, 1.5, kLeafLight);
    // Frames outside 1 to 5 leave the sprout without a bud.
    if (frame >= 1 && frame <= 5) canvas.Ellipse(8, 6, 1.8, 1.8, Art_BerryColour(frame));
    canvas.Outline(WithAlpha(kInk, 200));
}

// Five shapes of a pond: the water's outline is the mask.
void Paint_Pond(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const double w = job.sprite.width, h = job.sprite.height;
    // The frame is the only source of variety: it shifts the phases of the waves and the noise, so
    // a given frame has the same shore each time it is painted.
    const uint32_t seed = 101 + frame * 17;
    // A wobbling closed curve round the middle.
    std::vector<Point> shore;
    for (int32_t i = 0; i < 48; ++i)
    {
        const double a = i * 2 * kPi / 48;
        // The waves go round two and three whole times, so the shore closes without a step. With
        // noise from 0 to 1 the factor stays between 0.56 and 1.0, and at 1.0 the shore is still 2
        // pixels inside the canvas.
        const double wobble = 0.78 + 0.12 * std::sin(a * 2 + seed) + 0.08 * std::sin(a * 3 + seed * 0.7) +
                              0.04 * (Noise(i, 0, seed) - 0.5);
        shore.push_back(
            {w / 2 + std::cos(a) * (w / 2 - 2) * wobble, h / 2 + std::sin(a) * (h / 2 - 2) * wobble});
    }
    canvas.Polygon(shore, Hex(0x2F5FA8));
    // The same shore pulled towards the middle leaves a band of the darker blue as shallow edge,
    // following each bay.
    std::vector<Point> inner;
    for (const Point& p : shore)
        inner.push_back({w / 2 + (p.x - w / 2) * 0.86, h / 2 + (p.y - h / 2) * 0.82});
    canvas.Polygon(inner, kWater);
    for (int32_t i = 0; i < 6; ++i)
    {
        const double x = w * (0.25 + 0.5 * Noise(i, 3, seed)), y = h * (0.3 + 0.4 * Noise(i, 4, seed));
        // The shore can come in to 0.56 of the half size, nearer than some of these places, so a
        // glint is drawn only where its middle falls on painted water.
        if (canvas.At(static_cast<int32_t>(x), static_cast<int32_t>(y)).a != 0)
            canvas.Line(x - 3, y, x + 3, y, 1, kWaterLight);
    }
    canvas.Outline(Hex(0x5A7A3A));
}

// A log cabin seen from the front: roof, log walls, a door and a window.
void Paint_House(const ArtJob&, int32_t, Canvas& canvas)
{
    // Eleven logs of 5 rows fill 42 to 97. The round log ends are centred on the wall's edges, so
    // they stick out 2.5 pixels on either side.
    for (int32_t row = 0; row < 11; ++row)
    {
        const double y = 42 + row * 5;
        canvas.Rect(8, y, 88, y + 5, row % 2 ? kWood : Shade(kWood, 0.9));
        canvas.Line(8, y + 4.5, 88, y + 4.5, 1, kWoodDark);
        canvas.Ellipse(8, y + 2.5, 2.5, 2.5, kWoodLight);
        canvas.Ellipse(88, y + 2.5, 2.5, 2.5, kWoodLight);
    }
    // The roof follows the walls and hides the top of the first log; its eaves, 2 to 94, reach
    // beyond the log ends.
    canvas.Polygon({{2, 46}, {48, 4}, {94, 46}}, Hex(0x7A3A24));
    // Shingle lines widen by 7.5 each way for every 7 rows, slightly less than the roof's own
    // slope, so they end inside it: the last, at 39, is 37.5 to each side where the roof has about
    // 38.3.
    for (int32_t i = 0; i < 6; ++i)
        canvas.Line(48 - i * 7.5, 4 + i * 7, 48 + i * 7.5, 4 + i * 7, 1, Hex(0x5A2818));
    canvas.Line(2, 46, 48, 4, 2, Hex(0x4A2010));
    canvas.Line(48, 4, 94, 46, 2, Hex(0x4A2010));
    canvas.Rect(40, 66, 56, 96, kWoodDark);
    canvas.Rect(42, 68, 54, 96, Hex(0x4A2E14));
    canvas.Ellipse(51, 82, 1.2, 1.2, Hex(0xE0C060));
    canvas.Rect(64, 58, 78, 70, Hex(0x3A2A1A));
    canvas.Rect(65, 59, 77, 69, Hex(0xE8C868));
    canvas.Line(71, 59, 71, 69, 1, Hex(0x3A2A1A));
    canvas.Line(65, 64, 77, 64, 1, Hex(0x3A2A1A));
    canvas.Outline(WithAlpha(kInk, 220));
}

// The house's floor: planks under the house.
void Paint_Floor(const ArtJob& job, int32_t, Canvas& canvas)
{
    const int32_t w = job.sprite.width, h = job.sprite.height;
    // The planks stop 4 pixels short of the left, right and lower edges but start flush with the
    // top.
    canvas.Rect(4, 0, w - 4, h - 4, Hex(0x9A6A3A));
    for (int32_t y = 0; y < h - 4; y += 6)
    {
        canvas.Line(4, y + 5.5, w - 4, y + 5.5, 1, kWoodDark);
        // The joints shift from plank to plank so they do not line up: rows 0, 6, 12, 18 and 24
        // give 10, 22, 34, 16 and 28, and then the pattern repeats. Each plank has a second joint
        // 40 further right.
        const int32_t joint = 10 + (y * 7) % 30;
        canvas.Line(joint, y, joint, y + 5, 1, kWoodDark);
        canvas.Line(joint + 40, y, joint + 40, y + 5, 1, kWoodDark);
    }
    canvas.Outline(WithAlpha(kInk, 200));
}

// A stone-ringed fire: three logs, one or none (ash), meat raw or cooked on a spit; the flames
// move through the frames.
void Paint_Campfire(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    CampfireScene(canvas, static_cast<int32_t>(job.Recipe().Number("logs")),
                  job.Recipe().Text("meat", "none"), frame);
}

// Fence pieces by their joins; a preview tinted green or red and seen through.
void Paint_Fence(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    // The remainder keeps the index inside the table's eight entries; the table's order is thus
    // the sprite's frame order.
    FencePiece(canvas, kFenceJoins[frame % 8]);
    canvas.Outline(WithAlpha(kInk, 200));
    const std::string tint = job.Recipe().Text("tint");
    if (tint == "none") return;
    // "free" gives green, and any word besides "free" and "none" gives red. Tint and fade come
    // after the outline so that the ink takes part in both.
    canvas.Tint(tint == "free" ? kFree : kBlocked, 0.55);
    canvas.Fade(0.7);
}

// A collision shape that is never drawn: the rails of a straight fence run.
void Paint_MaskOnly(const ArtJob& job, int32_t, Canvas& canvas)
{
    // The sprite must have a box, since it is dereferenced here.
    const auto& box = *job.sprite.box;
    // The box counts its right and lower pixels as inside, while Rect stops before its end, hence
    // the + 1: a box from 0 to 15 fills 16 pixels.
    canvas.Rect(box[0], box[1], box[2] + 1, box[3] + 1, Hex(0x808080, 160));
}

// The storage trunk: 0 mended, 1 broken (lid split, a plank gone).
void Paint_Trunk(const ArtJob&, int32_t frame, Canvas& canvas)
{
    canvas.Rect(2, 5, 22, 15, kWood);
    canvas.Rect(2, 3, 22, 7, kWoodLight);
    // The iron bands are drawn after body and lid so that they run across both.
    for (double x : {4.0, 19.0})
        canvas.Rect(x, 3, x + 2, 15, Hex(0x6A6A70));
    canvas.Rect(11, 7, 13, 10, Hex(0xD8B040));
    if (frame == 1)
    {
        canvas.Polygon({{8, 3}, {14, 3}, {11, 7}}, Hex(0, 0));
        canvas.Rect(7, 10, 11, 14, Hex(0x2A1A0A));
        canvas.Line(15, 8, 18, 14, 1, Hex(0x2A1A0A));
    }
    canvas.Outline(WithAlpha(kInk, 220));
}

// The canoe: 0 sound, 1 broken, 2-4 worn (durability 1-3: the more marks, the less left).
void Paint_Canoe(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    // Worn frames count backwards: frame 2 (durability 1) gets 3 marks, frame 3 gets 2 and frame 4
    // gets 1. The sound and the broken canoe get none.
    const int32_t wear = frame >= 2 ? 5 - frame : 0;
    // The length leaves 2 pixels free at either end for the outline.
    Art_DrawCanoeHull(canvas, job.sprite.width / 2.0, job.sprite.height / 2.0, job.sprite.width - 4, 11, wear,
                      frame == 1);
    canvas.Outline(WithAlpha(kInk, 220));
}

// The frame picks its entry in kDigJoins, so reordering that table would change which picture each
// frame number shows.
void Paint_Dig(const ArtJob&, int32_t frame, Canvas& canvas)
{
    Hole(canvas, kDigJoins[frame % 16]);
}

// The snare: 0 empty, 1-5 a berry of that colour in the loop, 6 a rabbit caught.
void Paint_Snare(const ArtJob&, int32_t frame, Canvas& canvas)
{
    canvas.Ellipse(8, 10, 6, 4, Hex(0x9DB85A));
    canvas.Ellipse(8, 10, 4.5, 2.7, Hex(0, 0));
    canvas.Line(8, 7, 8, 2, 1.2, kWood);
    // For these frames the frame number is itself the berry colour code.
    if (frame >= 1 && frame <= 5) canvas.Ellipse(8, 10, 2, 2, Art_BerryColour(frame));
    if (frame == 6)
    {
        // Body, head, ears, eye and tail, in that order: the eye has to follow the head or the fur
        // would cover it.
        const Rgba fur = Hex(0xA08468);
        canvas.Ellipse(8, 10, 4.5, 3, fur);
        canvas.Ellipse(11.5, 8, 2.2, 2, fur);
        canvas.Line(11, 6.5, 10, 2.5, 1.2, fur);
        canvas.Line(12.5, 6.5, 13, 2.5, 1.2, fur);
        canvas.Put(12, 8, kInk);
        canvas.Ellipse(3.8, 9.5, 1.3, 1.3, Hex(0xF0F0F0));
    }
    canvas.Outline(WithAlpha(kInk, 200));
}

// Centred on the sprite's origin rather than the canvas's middle, so the shadow stays under the
// point the sprite is placed by. The recipe gives both radii.
void Paint_Shadow(const ArtJob& job, int32_t, Canvas& canvas)
{
    canvas.Ellipse(job.sprite.originX, job.sprite.originY, job.Recipe().Number("rx"),
                   job.Recipe().Number("ry"), Hex(0x000000, 80));
}

// Four sizes of a round shadow, small to large.
void Paint_ShadowSizes(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    // Radii grow from 5 × 1.6 in frame 0 to 11.6 × 3.7 in frame 3.
    canvas.Ellipse(job.sprite.originX, job.sprite.originY, 5 + frame * 2.2, 1.6 + frame * 0.7,
                   Hex(0x000000, 80));
}

// A seamless grass tile: shaded green with blades.
void Paint_Grass(const ArtJob& job, int32_t, Canvas& canvas)
{
    const int32_t w = job.sprite.width, h = job.sprite.height;
    const Rgba base = Hex(0x5A9A3C);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            canvas.Put(x, y, Shade(base, 0.92 + 0.12 * Noise(x, y, 3)));
    for (int32_t i = 0; i < 40; ++i)
    {
        const int32_t x = static_cast<int32_t>(Noise(i, 0, 9) * w),
                      y = static_cast<int32_t>(Noise(i, 1, 9) * h);
        const Rgba blade = Noise(i, 2, 9) < 0.5 ? Hex(0x3F7A2A) : Hex(0x7DBA52);
        // A blade is two pixels upright and a third one up and to the right. Both coordinates
        // wrap, so a blade leaving at the top or right comes in on the opposite side, which keeps
        // the tile seamless. Adding h keeps the row from going negative: row 1 less 2 in a tile 32
        // high gives 31.
        for (int32_t k = 0; k < 3; ++k)
            canvas.Put((x + (k == 2)) % w, (y - k + h) % h, blade);
    }
}

// The flying arrow, one frame per direction: right, up, left, down.
void Paint_Arrow(const ArtJob&, int32_t frame, Canvas& canvas)
{
    // Drawn once pointing right on its own canvas, outline included, then turned about (8, 8) by a
    // quarter for each frame, so the four directions cannot drift apart in looks.
    Canvas right(16, 16);
    right.Line(2, 8, 12, 8, 1.2, kWoodLight);
    right.Polygon({{11, 5.5}, {15, 8}, {11, 10.5}}, kStoneDark);
    right.Polygon({{1, 6}, {4, 8}, {1, 10}, {3, 8}}, Hex(0xF0F0F0));
    right.Outline(WithAlpha(kInk, 180));
    canvas.DrawTurned(right, 8, 8, -90.0 * frame);
}

// What the player is about to place, green on a free spot and red on a blocked one.
void Paint_Preview(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const std::string of = job.Recipe().Text("of");
    // The recipe's flag decides the colour only for the campfire; the other kinds named below
    // overwrite it from the frame number.
    bool free = job.Recipe().Flag("free", true);
    if (of == "campfire")
        CampfireScene(canvas, 3, "none", 0);
    else if (of == "dig")
    {
        // Entry 1 is the hole without neighbours, so the preview shows a single pit even beside
        // others.
        Hole(canvas, kDigJoins[1]);
        free = frame == 0;
    }
    else if (of == "snare")
    {
        canvas.Ellipse(8, 10, 6, 4, Hex(0x9DB85A));
        canvas.Ellipse(8, 10, 4.5, 2.7, Hex(0, 0));
        canvas.Line(8, 7, 8, 2, 1.2, kWood);
        free = frame == 0;
    }
    else if (of == "sapling")
    {
        canvas.Line(8, 22, 8, 12, 1.5, kWood);
        canvas.Ellipse(8, 11, 4, 4, kLeafLight);
        free = frame == 0;
    }
    else if (of == "berrySapling")
    {
        // The same stem, leaves and bud as in Paint_BerrySapling, without the soil; a change to
        // one needs the other to follow.
        canvas.Line(8, 14, 8, 7, 1.2, kLeafDark);
        canvas.Ellipse(5.5, 10, 2.5, 1.5, kLeaf);
        canvas.Ellipse(10.5, 9, 2.5, 1.5, kLeafLight);
        if (frame >= 1 && frame <= 5) canvas.Ellipse(8, 6, 1.8, 1.8, Art_BerryColour(frame));
        // Here frames 0 to 5 carry the bud's colour and all count as free; frame 6 alone is the
        // blocked picture.
        free = frame != 6;
    }
    // Shared by all kinds, with the strengths Paint_Fence uses, so every preview has the same
    // look.
    canvas.Outline(WithAlpha(kInk, 200));
    canvas.Tint(free ? kFree : kBlocked, 0.55);
    canvas.Fade(0.7);
}

// Fills one 16 × 16 tile. A name other than "water", "sand" or "border" falls through to the red
// hatch, whose stripes repeat every 4 pixels and so run on from tile to tile.
void Paint_Tile(const std::string& of, int32_t tile, Canvas& canvas)
{
    // Each tile number seeds its own noise, so tiles of one ground differ while a repeated run
    // gives the same picture.
    const uint32_t seed = static_cast<uint32_t>(tile) * 31;
    if (of == "water")
    {
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                canvas.Put(x, y, Shade(kWater, 0.94 + 0.08 * Noise(x, y, seed)));
        // The remainder is taken before the 3 is added, so wy is 3 to 12 and wx 0 to 8, and both
        // ripples stay inside the tile: the second ends at wx + 7, at most 15. Tile 4 gives wy 5
        // and wx 2.
        const int32_t wy = 3 + tile * 3 % 10, wx = tile * 5 % 9;
        canvas.Line(wx, wy, wx + 4, wy, 1, kWaterLight);
        canvas.Line(wx + 5, wy + 1, wx + 7, wy + 1, 1, kWaterLight);
        return;
    }
    if (of == "sand")
    {
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
            {
                const double n = Noise(x, y, seed);
                // The same noise value picks the dark grains, below 0.06, and the shade of the
                // remaining sand.
                canvas.Put(x, y, n < 0.06 ? Hex(0xB89A5A) : Shade(kSand, 0.95 + 0.08 * n));
            }
        return;
    }
    if (of == "border")
    {
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                canvas.Put(x, y, Shade(Hex(0x1E3A66), 0.85 + 0.2 * Noise(x, y, seed)));
        return;
    }
    // "Coll": hidden while the game runs; a hatched red so the map picture shows it.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            canvas.Put(x, y, (x + y) % 4 == 0 ? Hex(0xC03030, 200) : Hex(0xC03030, 90));
}

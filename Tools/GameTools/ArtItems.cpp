// Items: the 16 × 16 world pictures of the forty item kinds (and the notebook and the recipe
// note), the hint icons, the inventory sheets (frame = ItemId) and the slot.
#include <array>
#include <cmath>
#include <map>

#include "Tools/GameTools/ArtPainters.h"

using namespace palette;

namespace
{
// Indexed by berry code: 1 purple, 2 pink, 3 red, 4 green, 5 blue. Entry 0 is the answer of
// Art_BerryColour for a code outside that range.
constexpr Rgba kBerry[] = {Hex(0x000000), Hex(0x7B3FB0), Hex(0xE870A8),
                           Hex(0xD02828), Hex(0x58C040), Hex(0x3A5FD8)};
constexpr Rgba kMeat = Hex(0xC8485A);
constexpr Rgba kMeatCooked = Hex(0x8A4A24);
constexpr Rgba kFibre = Hex(0x9DB85A);
constexpr Rgba kHide = Hex(0xB08458);
constexpr Rgba kSap = Hex(0xE8A020);
constexpr Rgba kFeather = Hex(0xF0F0F0);

// The two looks share the main stroke. The plain twig gets a side shoot; the shaved one gets a
// narrow pale strip, 0.8 wide, laid over its stroke of 2.
void Twig(Canvas& c, bool shaved)
{
    c.Line(3, 12, 12, 3, 2, shaved ? kWoodLight : kWood);
    if (!shaved) c.Line(7, 8, 5, 4, 1.2, kWood);
    if (shaved) c.Line(4, 11, 11, 4, 0.8, Hex(0xE8C890));
}

// The code indexes kBerry unchecked, so it must be 0 to 5; the rows of kItems pass 1 to 5.
void Berry(Canvas& c, int32_t code)
{
    const Rgba colour = kBerry[code];
    // Three berries on a stalk, each with a glint.
    for (const Point& p : {Point{5.5, 10.5}, Point{10.5, 10.5}, Point{8, 6}})
    {
        // The darker disc goes first. The coloured one on it is smaller and shifted up and left by
        // 0.3, which leaves a rim 0.9 wide at the right but only 0.3 at the left, as if lit from
        // the upper left.
        c.Ellipse(p.x, p.y, 2.6, 2.6, Shade(colour, 0.75));
        c.Ellipse(p.x - 0.3, p.y - 0.3, 2, 2, colour);
        // The casts drop the fraction: the berry at (5.5, 10.5) gets its glint at pixel (4, 9).
        c.Put(static_cast<int32_t>(p.x - 1), static_cast<int32_t>(p.y - 1), Hex(0xFFFFFF, 210));
    }
    c.Line(8, 3.5, 9.5, 1.5, 1, kLeafDark);
}

// The core takes its colour from the same table as the berry, so a pit and its berry match. The
// code is unchecked here too.
void BerryPit(Canvas& c, int32_t code)
{
    c.Ellipse(8, 8.5, 3.5, 4.5, Hex(0xD8C8A0));
    c.Ellipse(8, 8.5, 2, 3, Shade(kBerry[code], 0.9));
}

void Rock(Canvas& c)
{
    c.Polygon({{3, 11}, {5, 6}, {9, 4}, {13, 7}, {13, 12}, {8, 13}}, kStone);
    c.Polygon({{5, 7}, {9, 5}, {11, 7}, {7, 9}}, Shade(kStone, 1.2));
    c.Line(8, 12, 12, 9, 1, kStoneDark);
}

void Shard(Canvas& c)
{
    c.Polygon({{4, 12}, {8, 3}, {12, 5}, {9, 13}}, kStoneDark);
    c.Polygon({{8, 4}, {11, 6}, {9, 9}}, Shade(kStone, 1.2));
}

// Shared by the handle item, the hatchet and the recipe note, so a change of shape here shows in
// all three. The pale grip keeps its colour whatever the shaft's is.
void Handle(Canvas& c, Rgba colour)
{
    c.Line(4, 12, 11, 4, 2.5, colour);
    c.Line(4, 11, 6, 9, 2.6, Hex(0xC8B078));
}

void Log(Canvas& c)
{
    c.Rect(3, 6, 13, 11, kWood);
    c.Line(3, 7, 12, 7, 1, kWoodDark);
    c.Ellipse(13, 8.5, 2, 2.5, kWoodLight);
    c.Ellipse(13, 8.5, 1, 1.3, kWood);
}

void Hatchet(Canvas& c)
{
    // The handle goes first, so the blade covers its upper end.
    Handle(c, kWood);
    c.Polygon({{8, 3}, {13, 2}, {14, 7}, {10, 7}}, kBlade);
    c.Line(13.5, 2, 14, 7, 1, Hex(0xE8F0F8));
}

void Shovel(Canvas& c)
{
    c.Line(3, 3, 10, 10, 2, kWood);
    c.Line(2, 4, 4, 2, 1.5, kWoodDark);
    c.Polygon({{9, 11}, {11, 9}, {14, 12}, {14, 14}, {12, 14}}, kBlade);
}

void Bow(Canvas& c)
{
    for (int32_t i = 0; i < 10; ++i)
    {
        // The stave is an arc about (3, 8) with radii 9 and 6, from -1.2 to 1.2 radians in ten
        // straight pieces of 0.24. It bulges to x = 12 in the middle.
        const double a0 = -1.2 + i * 0.24, a1 = a0 + 0.24;
        c.Line(3 + 9 * std::cos(a0), 8 + 6 * std::sin(a0), 3 + 9 * std::cos(a1), 8 + 6 * std::sin(a1), 1.6,
               kWood);
    }
    // The string joins the ends of the arc: at -1.2 radians x is 3 + 9 * 0.36 = 6.3 and y is 8 - 6
    // * 0.93 = 2.4. A change to the arc's radii or angles needs new ends here.
    c.Line(6.3, 2.4, 6.3, 13.6, 0.8, Hex(0xE8E0C8));
}

// Without the head this is the shaft item, which has the feathers as well.
void Arrow(Canvas& c, bool head)
{
    c.Line(3, 13, 12, 4, 1.2, kWoodLight);
    if (head) c.Polygon({{10, 3}, {14, 2}, {13, 6}}, kStoneDark);
    c.Polygon({{3, 10}, {5, 12}, {2, 14}}, kFeather);
    c.Polygon({{4, 9}, {6, 11}, {5, 9}}, kFeather);
}

void Feather(Canvas& c)
{
    c.Polygon({{3, 13}, {6, 7}, {11, 2}, {13, 3}, {9, 9}}, kFeather);
    c.Line(3, 13, 12, 3, 0.8, Hex(0xA0A0A0));
}

void Fibre(Canvas& c)
{
    // Odd strands lean back by 3 at the top, so the strands cross in pairs: the first runs from x
    // = 4 to 6, the second from 6 to 5.2. Each is a little lighter than the one before.
    for (int32_t i = 0; i < 4; ++i)
        c.Line(4 + i * 2, 13, 6 + i * 2.2 - (i % 2) * 3, 3, 1, Shade(kFibre, 0.85 + 0.1 * i));
    c.Line(4, 9, 12, 9, 1, kWoodDark);
}

void Twine(Canvas& c)
{
    c.Ellipse(8, 8, 5, 4.5, kFibre);
    c.Ellipse(8, 8, 2, 1.5, Hex(0, 0));
    for (int32_t i = 0; i < 3; ++i)
        c.Line(4 + i * 2.5, 5, 5 + i * 2.5, 11, 0.8, Shade(kFibre, 0.7));
    c.Line(12, 10, 14, 13, 1, kFibre);
}

void Hide(Canvas& c)
{
    c.Polygon({{3, 5}, {6, 3}, {10, 4}, {13, 3}, {13, 9}, {12, 13}, {8, 12}, {4, 13}, {3, 9}}, kHide);
    c.Ellipse(8, 8, 2.5, 2, Shade(kHide, 1.15));
}

void Sap(Canvas& c)
{
    c.Polygon({{8, 2}, {12, 9}, {11, 12}, {8, 13}, {5, 12}, {4, 9}}, kSap);
    c.Ellipse(6.5, 9, 1, 1.5, Hex(0xFFE8A0));
}

void Acorn(Canvas& c)
{
    c.Ellipse(8, 9.5, 3.5, 4, Hex(0xB07A30));
    c.Ellipse(8, 6, 4.5, 2.5, Hex(0x6A4A22));
    c.Line(8, 3, 9, 2, 1, kWoodDark);
}

void Backpack(Canvas& c)
{
    c.Rect(4, 4, 13, 14, Hex(0x7A5A30));
    c.Rect(4, 4, 13, 7, Hex(0x5A4020));
    c.Rect(6, 9, 11, 12, Hex(0x8E6C3C));
    c.Line(6, 4, 7, 2, 1, kWoodDark);
    c.Line(11, 4, 10, 2, 1, kWoodDark);
}

void CampfireItem(Canvas& c)
{
    c.Line(3, 12, 13, 8, 2, kWood);
    c.Line(3, 8, 13, 12, 2, kWoodDark);
    c.Ellipse(5, 5, 1.5, 1.5, kStone);
    c.Ellipse(11, 5, 1.5, 1.5, kStone);
}

void Meat(Canvas& c, bool cooked)
{
    c.Ellipse(9, 8, 4.5, 3.5, cooked ? kMeatCooked : kMeat);
    c.Ellipse(9, 8, 2, 1.5, cooked ? Shade(kMeatCooked, 1.3) : Hex(0xF0A0A8));
    c.Line(3, 12, 6, 10, 1.8, Hex(0xF0E8D8));
    c.Ellipse(3, 12.5, 1.3, 1.3, Hex(0xF0E8D8));
}

void Leaf(Canvas& c)
{
    c.Polygon({{3, 13}, {4, 7}, {8, 3}, {13, 3}, {12, 8}, {8, 12}}, kLeaf);
    c.Line(3, 13, 12, 4, 0.8, kLeafDark);
}

// The water is drawn last, so it lies over the rim.
void LeafContainer(Canvas& c, bool filled)
{
    c.Polygon({{2, 6}, {14, 6}, {12, 12}, {8, 13}, {4, 12}}, kLeaf);
    c.Line(2, 6, 14, 6, 1, kLeafDark);
    if (filled) c.Ellipse(8, 7, 5, 1.5, kWaterLight);
}

void FenceItem(Canvas& c)
{
    c.Rect(4, 3, 6, 14, kWood);
    c.Rect(10, 3, 12, 14, kWood);
    c.Rect(3, 6, 13, 7.5, kWoodLight);
    c.Rect(3, 10, 13, 11.5, kWoodLight);
}

void Snare(Canvas& c)
{
    c.Ellipse(8, 9, 5, 3.5, kFibre);
    c.Ellipse(8, 9, 3.8, 2.3, Hex(0, 0));
    c.Line(8, 6, 8, 2, 1, kWood);
    c.Line(13, 9, 14, 13, 1, kFibre);
}

void Plank(Canvas& c)
{
    c.Polygon({{2, 10}, {11, 3}, {14, 6}, {5, 13}}, kWoodLight);
    c.Line(4, 10, 12, 4, 0.7, kWood);
}

// The one item whose picture depends on `look`: 0 gives a piece of hull, any other value a
// slanting board. The short dark line at the end belongs to both.
void CanoeParts(Canvas& c, int32_t look)
{
    if (look == 0)
    {
        c.Polygon({{2, 9}, {14, 9}, {12, 12}, {4, 12}}, kWood);
        c.Line(2, 9, 14, 9, 1, kWoodLight);
    }
    else
    {
        c.Polygon({{3, 4}, {6, 3}, {13, 11}, {11, 13}}, kWood);
        c.Line(4, 4, 12, 12, 0.8, kWoodLight);
    }
    c.Line(5, 6, 9, 6, 1, kWoodDark);
}

void Paddle(Canvas& c, bool refined)
{
    c.Line(3, 3, 9, 9, 1.5, refined ? kWoodLight : kWood);
    c.Ellipse(11, 11, 3, 2, refined ? kWoodLight : kWood);
    if (refined) c.Ellipse(11, 11, 1.5, 1, Hex(0xD8A060));
}

void Notebook(Canvas& c)
{
    c.Rect(4, 3, 13, 14, Hex(0x7A3020));
    c.Rect(5, 4, 12, 13, kPaper);
    for (int32_t y = 6; y < 13; y += 2)
        c.Rect(6, y, 12, y + 1, Hex(0x8090B0));
    // The spine comes last and covers the left edge of the cover.
    c.Rect(4, 3, 5, 14, Hex(0x5A2010));
}

void Recipe(Canvas& c)
{
    c.Polygon({{3, 3}, {13, 4}, {12, 13}, {4, 12}}, kPaper);
    c.Line(5, 6, 11, 6.5, 0.7, kInk);
    c.Line(5, 8.5, 10, 9, 0.7, kInk);
    // The tool handle is laid over the note after its lines of writing.
    Handle(c, kWoodDark);
}

using ItemPainter = void (*)(Canvas&, int32_t look);
// A plain function pointer is enough because the lambdas of the table capture nothing.
struct ItemRow
{
    const char* name;
    ItemPainter paint;
};
// The order carries meaning: row i is item i + 1, so Twig is 1, Hatchet 8 and PaddleRefined 40.
// Notebook and Recipe come after the numbered rows and are found by name only. A new numbered kind
// goes before them, and kItemKinds grows with it.
const ItemRow kItems[] = {
    {"Twig", [](Canvas& c, int32_t) { Twig(c, false); }},
    {"ShavedTwig", [](Canvas& c, int32_t) { Twig(c, true); }},
    {"SmallRock", [](Canvas& c, int32_t) { Rock(c); }},
    {"Fibre", [](Canvas& c, int32_t) { Fibre(c); }},
    {"Hide", [](Canvas& c, int32_t) { Hide(c); }},
    {"Handle", [](Canvas& c, int32_t) { Handle(c, kWood); }},
    {"Log", [](Canvas& c, int32_t) { Log(c); }},
    {"Hatchet", [](Canvas& c, int32_t) { Hatchet(c); }},
    {"Acorn", [](Canvas& c, int32_t) { Acorn(c); }},
    {"Twine", [](Canvas& c, int32_t) { Twine(c); }},
    {"Bow", [](Canvas& c, int32_t) { Bow(c); }},
    {"Sap", [](Canvas& c, int32_t) { Sap(c); }},
    {"Feather", [](Canvas& c, int32_t) { Feather(c); }},
    {"Shaft", [](Canvas& c, int32_t) { Arrow(c, false); }},
    {"ArrowItem", [](Canvas& c, int32_t) { Arrow(c, true); }},
    {"Backpack", [](Canvas& c, int32_t) { Backpack(c); }},
    {"CampfireItem", [](Canvas& c, int32_t) { CampfireItem(c); }},
    {"Meat", [](Canvas& c, int32_t) { Meat(c, false); }},
    {"MeatCooked", [](Canvas& c, int32_t) { Meat(c, true); }},
    {"Leaf", [](Canvas& c, int32_t) { Leaf(c); }},
    {"LeafContainer", [](Canvas& c, int32_t) { LeafContainer(c, false); }},
    {"LeafContainerFilled", [](Canvas& c, int32_t) { LeafContainer(c, true); }},
    {"FenceItem", [](Canvas& c, int32_t) { FenceItem(c); }},
    {"BerryPurp", [](Canvas& c, int32_t) { Berry(c, 1); }},
    {"BerryPnk", [](Canvas& c, int32_t) { Berry(c, 2); }},
    {"BerryRd", [](Canvas& c, int32_t) { Berry(c, 3); }},
    {"BerryGrn", [](Canvas& c, int32_t) { Berry(c, 4); }},
    {"BerryBle", [](Canvas& c, int32_t) { Berry(c, 5); }},
    {"BerryPitPurple", [](Canvas& c, int32_t) { BerryPit(c, 1); }},
    {"BerryPitPnk", [](Canvas& c, int32_t) { BerryPit(c, 2); }},
    {"BerryPitRd", [](Canvas& c, int32_t) { BerryPit(c, 3); }},
    {"BerryPitGrn", [](Canvas& c, int32_t) { BerryPit(c, 4); }},
    {"BerryPitBle", [](Canvas& c, int32_t) { BerryPit(c, 5); }},
    {"SnareItem", [](Canvas& c, int32_t) { Snare(c); }},
    {"RockShard", [](Canvas& c, int32_t) { Shard(c); }},
    {"Shovel", [](Canvas& c, int32_t) { Shovel(c); }},
    {"Plank", [](Canvas& c, int32_t) { Plank(c); }},
    {"CanoeParts", CanoeParts},
    {"Paddle", [](Canvas& c, int32_t) { Paddle(c, false); }},
    {"PaddleRefined", [](Canvas& c, int32_t) { Paddle(c, true); }},
    {"Notebook", [](Canvas& c, int32_t) { Notebook(c); }},
    {"Recipe", [](Canvas& c, int32_t) { Recipe(c); }},
};
// Must not exceed the number of rows, since Art_ItemName reads that many from the table.
constexpr int32_t kItemKinds = 40; // the first rows, in ItemId order

// Draws an item by its name in a cell of its own. A name that is not in the table raises no error;
// no painter runs for it.
Canvas ItemPicture(const std::string& item, int32_t look)
{
    Canvas cell(16, 16);
    for (const ItemRow& row : kItems)
        if (item == row.name) row.paint(cell, look);
    // Outlined after the painter has finished, so the dark edge follows the whole shape and not
    // its single strokes.
    cell.Outline(Hex(0x1C1410, 230));
    return cell;
}
} // namespace

Rgba Art_BerryColour(int32_t code)
{
    // Codes from outside are checked here, unlike in Berry and BerryPit: 0, -1 or 6 gives entry 0.
    return code >= 1 && code <= 5 ? kBerry[code] : kBerry[0];
}

const std::string& Art_ItemName(int32_t id)
{
    // Built on the first call and kept until the program ends, so the returned references stay
    // valid.
    static const std::array<std::string, kItemKinds + 1> names = []
    {
        std::array<std::string, kItemKinds + 1> made;
        // Shifted by one because ids start at 1: names[1] is "Twig", names[40] is "PaddleRefined",
        // and names[0] stays empty.
        for (int32_t i = 0; i < kItemKinds; ++i)
            made[i + 1] = kItems[i].name;
        return made;
    }();
    // An id of 0, below 0 or above 40 gives the empty name.
    return names[id >= 1 && id <= kItemKinds ? id : 0];
}

void Art_DrawItem(Canvas& canvas, const std::string& item, int32_t x, int32_t y, int32_t scale)
{
    // The picture already has its outline, so the outline is scaled along with it.
    canvas.Draw(ItemPicture(item, 0), x, y, scale);
}

void Paint_Item(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    // The frame number is passed as the look, so the frames of CanoeParts can differ while another
    // item repeats the same picture in each frame.
    canvas.Draw(ItemPicture(job.Recipe().Text("item"), frame), 0, 0);
}

// A hint over something the player can mend: the item it needs on a speech bubble.
void Paint_Icon(const ArtJob& job, int32_t, Canvas& canvas)
{
    // The bubble and its tail go first, so that the item can be blended over them.
    canvas.Ellipse(8, 7.5, 7.5, 7, Hex(0xF8F4E8, 235));
    canvas.Polygon({{6, 13}, {10, 13}, {8, 16}}, Hex(0xF8F4E8, 235));
    Canvas icon(16, 16);
    // The loop below shrinks by leaving pixels out: x * 4 / 3 in whole numbers gives 0, 1, 2, 4,
    // 5, 6, 8 and so on, so source columns and rows 3, 7, 11 and 15 are skipped. The 12 pixels
    // left land on columns 2 to 13 and rows 1 to 12.
    icon.Draw(ItemPicture(job.Recipe().Text("item"), 0), 0, 0);
    // The item at three quarters, centred in the bubble.
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            canvas.Blend(2 + x, 1 + y, icon.At(x * 4 / 3, y * 4 / 3));
}

// Frame n shows item n (frame 0 none): at twice the size in the inventory slot (centred on the
// origin), with a light rim when selected, at twice the size under the cursor.
void Paint_ItemSheet(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    if (frame == 0) return;
    const Canvas item = ItemPicture(Art_ItemName(frame), 0);
    const std::string style = job.Recipe().Text("style");
    if (style == "cursor")
    {
        // Drawn from the canvas's corner, not about the origin as in the slot styles.
        canvas.Draw(item, 0, 0, 2);
        return;
    }
    // The doubled picture is 32 pixels wide, so half of that, 16, is taken off the origin to
    // centre it: an origin of 20 puts its left edge at 4.
    const int32_t x = job.sprite.originX - 16, y = job.sprite.originY - 16;
    if (style == "selected")
    {
        // The rim is the item itself, tinted and drawn four times, each copy shifted by 2 pixels,
        // which is one item pixel at this scale. The item drawn afterwards covers the middle, so
        // only the shifted edges show.
        Canvas rim(16, 16);
        rim.Draw(item, 0, 0);
        rim.Tint(Hex(0xFFF0A0), 1.0);
        for (const auto& [dx, dy] : {std::pair{-2, 0}, {2, 0}, {0, -2}, {0, 2}})
            canvas.Draw(rim, x + dx, y + dy, 2);
    }
    // Comes after the rim, which would otherwise hide it. A style other than "cursor" and
    // "selected" gets just this picture.
    canvas.Draw(item, x, y, 2);
}

// The inventory slot: a dark rounded box (frame 0) and the same lit (frame 1, the selected one).
void Paint_SlotBackdrop(const ArtJob& job, int32_t frame, Canvas& canvas)
{
    const int32_t w = job.sprite.width, h = job.sprite.height;
    // Any frame other than 0 takes the lit colours.
    const Rgba fill = frame == 0 ? Hex(0x2B2118, 200) : Hex(0x5A4426, 220);
    const Rgba edge = frame == 0 ? Hex(0x8A7050) : Hex(0xF0D890);
    canvas.Rect(2, 2, w - 2, h - 2, fill);
    // Two frames make the rounded corners: the first is wider by a pixel at each side, the second
    // taller by a pixel at top and bottom, so neither paints the outermost corner pixels such as
    // (1, 1).
    canvas.Frame(1, 2, w - 2, h - 3, edge);
    canvas.Frame(2, 1, w - 3, h - 2, edge);
    canvas.Rect(2, 2, w - 2, 3, WithAlpha(edge, 255));
}

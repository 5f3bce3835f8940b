#pragma once
// The game in process for the inventory's tests: a game started into the world room (the panels
// have made the grids, the spawner the 36 slot instances), grids read and written cell by cell,
// and the slot instances by kind and column.
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "tests/Game/Crafting/CraftingWorld.h"

// A textured quad the batch sent, by its first vertex: where it lies and which part of a page it
// shows (a sprite frame is known by its texture coordinates).
struct Quad
{
    float x, y, u, v;
    float cx = 0, cy = 0; // the centre of the quad's six vertices' box
    bool operator==(const Quad&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Quad& q)
{
    return out << "(" << q.x << ", " << q.y << " uv " << q.u << ", " << q.v << ")";
}

// The textured quads `draw` sends to the batch, in drawing order.
inline std::vector<Quad> QuadsDrawn(const std::function<void()>& draw)
{
    static std::vector<Quad> sent;
    const auto record = [](ePrimType, int32_t count, const void* vertices, int32_t format)
    {
        if (format != int32_t(sizeof(SVertex))) return;
        for (int32_t i = 0; i + 6 <= count; i += 6)
        {
            SVertex corner[6];
            std::memcpy(corner, static_cast<const uint8_t*>(vertices) + size_t(i) * sizeof(SVertex),
                        sizeof corner);
            float left = corner[0].x, right = left, top = corner[0].y, bottom = top;
            for (const SVertex& c : corner)
            {
                left = std::min(left, c.x);
                right = std::max(right, c.x);
                top = std::min(top, c.y);
                bottom = std::max(bottom, c.y);
            }
            sent.push_back(
                {corner[0].x, corner[0].y, corner[0].u, corner[0].v, (left + right) / 2, (top + bottom) / 2});
        }
    };
    Graphics::Flush();
    sent.clear();
    ScopedOverride observer(g_BatchObserver, BatchObserverHooks{record});
    draw();
    Graphics::Flush();
    return sent;
}

// The quad of frame `frame` of sprite `sprite` drawn at (x, y).
inline Quad SpriteQuad(int32_t sprite, int32_t frame, double x, double y)
{
    const std::vector<Quad> quads =
        QuadsDrawn([&] { QXKSC_draw_sprite(nullptr, sprite, frame, float(x), float(y)); });
    EXPECT_EQ(quads.size(), 1u) << sprite << " " << frame;
    return quads.empty() ? Quad{} : quads[0];
}

// A column's cells for a table: item (compared numerically) and count.
inline std::vector<Stack> Columns(GameWorld& world, const char* grid, int width)
{
    std::vector<Stack> cells;
    const QXRValue handle = world.Global(grid);
    for (int c = 0; c < width; ++c)
        cells.push_back({ItemOf(GameProbe::CallBuiltin("ds_grid_get", {handle, Num(c), Num(0)})),
                         GameProbe::CallBuiltin("ds_grid_get", {handle, Num(c), Num(1)}).val});
    return cells;
}

class InventoryWorld : public testing::Test
{
protected:
    void SetUp() override
    {
        StartGame(world);
        QueuedInput::Move(300, 200);
        world.Frames(1);
        mouseX = GameProbe::Global("mouse_x").val;
        mouseY = GameProbe::Global("mouse_y").val;
    }

    // Moves `slot` so that the mouse lies `inside` units inside its left and top edges (0: on them).
    void PutMouseIn(CInstance* slot, double inside = 2)
    {
        const double dx = mouseX - inside - world.Var(slot, "bbox_left").val;
        const double dy = mouseY - inside - world.Var(slot, "bbox_top").val;
        world.SetVar(slot, "x", Num(world.Var(slot, "x").val + dx));
        world.SetVar(slot, "y", Num(world.Var(slot, "y").val + dy));
    }

    // Cell writes as the game makes them: the item a 64-bit integer, the count a real.
    void Put(const char* grid, int column, const Stack& s)
    {
        QXRValue item;
        item = static_cast<long long>(s.item);
        GameProbe::CallBuiltin("ds_grid_set", {world.Global(grid), Num(column), Num(0), item});
        GameProbe::CallBuiltin("ds_grid_set", {world.Global(grid), Num(column), Num(1), Num(s.count)});
    }
    QXRValue CellValue(const char* grid, int column, int row)
    {
        return GameProbe::CallBuiltin("ds_grid_get", {world.Global(grid), Num(column), Num(row)});
    }
    // The slot instances of `object` by column.
    std::map<int, CInstance*> SlotsOf(const char* object)
    {
        std::map<int, CInstance*> byColumn;
        for (CInstance* slot : world.Instances(object))
            byColumn[static_cast<int>(world.Var(slot, "var_slot").val)] = slot;
        return byColumn;
    }

    GameWorld world;
    double mouseX = 0, mouseY = 0;
};

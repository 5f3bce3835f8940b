#pragma once
// The item grids as the slots, panels and stacking scripts share them: the three column numbers
// and the stack limit, cells read and written through the grid entries by the global holding
// the grid, the slot objects' common create event and view-following head, and the mouse test of
// a slot's box. Main thread, inside a compiled function's frame.
#include "Game/Support/GameCode.h"
#include "Game/Support/Items.h"
#include "Game/Support/Scripts.h"
#include "Game/Support/World.h"

// The inventory column the recipes act on; the stacking scripts never fill it.
inline constexpr int32_t CRAFTING_SLOT = 6;
// The backpack column holding the worn backpacks; its count is the number of usable columns.
inline constexpr int32_t BACKPACK_STACK_SLOT = 12;
// The most a stack holds after a merge or a stacking script.
inline constexpr double STACK_LIMIT = 16;

// Cell (column, row) of the grid whose handle the global `grid` holds, read anew (kind kept),
// and a store into one, through the grid entries of compiled code (the column truncated toward
// zero).
inline QXRValue GridCell(CInstance*, CInstance*, const VariableRef& grid, const QXRValue& column, double row)
{
    QXRValue value;
    QXKSC_ds_grid_get(value, INT32_RValue(&Global(grid)), INT32_RValue(&column), int32_t(row));
    return value;
}
inline void SetGridCell(CInstance*, CInstance*, const VariableRef& grid, const QXRValue& column, double row,
                        const QXRValue& value)
{
    QXKSC_ds_grid_set(INT32_RValue(&Global(grid)), INT32_RValue(&column), int32_t(row), value);
}
// The same with the column as a number.
inline QXRValue GridCell(CInstance* self, CInstance* other, const VariableRef& grid, double column,
                         double row)
{
    return GridCell(self, other, grid, QXRValue(column), row);
}
inline void SetGridCell(CInstance* self, CInstance* other, const VariableRef& grid, double column, double row,
                        const QXRValue& value)
{
    SetGridCell(self, other, grid, QXRValue(column), row, value);
}
// Empties a column: the 64-bit integer 0 as its item, the real 0 as its count.
inline void EmptyGridColumn(CInstance* self, CInstance* other, const VariableRef& grid,
                            const QXRValue& column)
{
    SetGridCell(self, other, grid, column, 0, ItemValue(Item_None));
    SetGridCell(self, other, grid, column, 1, QXRValue(0.0));
}

// ds_grid_width of the grid the global `grid` holds.
inline double GridWidth(CInstance* self, CInstance* other, const VariableRef& grid)
{
    QXRValue handle(Global(grid)), width;
    Builtin(self, other, width, g_FUNC_ds_grid_width, {&handle});
    return Real(width);
}

// The global `grid` := a new ds_grid of `width` columns and 2 rows, every cell 0.
inline void MakeGrid(CInstance* self, CInstance* other, const VariableRef& grid, double width)
{
    QXRValue w(width), h(2.0), made;
    Builtin(self, other, made, g_FUNC_ds_grid_create, {&w, &h});
    SetGlobal(grid, made);
}

// The create event every slot kind shares: no animation, behind the panels, the box of sprite
// 96's mask at half size, the creation point kept in gox / goy, lift mode.
inline void SlotCreate(CInstance* self)
{
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(25000.0));
    SetBuiltinVar(self, g_VAR_mask_index, QXRValue(double(sSlotItems)));
    SetBuiltinVar(self, g_VAR_image_xscale, QXRValue(0.5));
    SetBuiltinVar(self, g_VAR_image_yscale, QXRValue(0.5));
    SetVar(self, g_VAR_gox, BuiltinVar(self, g_VAR_x));
    SetVar(self, g_VAR_goy, BuiltinVar(self, g_VAR_y));
    SetVar(self, g_VAR_oneDown, QXRValue(0.0));
}

// The head of every slot kind's step event: the slot keeps its creation offset from the top-left
// corner of view 0's camera, so its box follows the view.
inline void SlotFollowView(CInstance* self, CInstance* other)
{
    SetVar(self, g_VAR_cx, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_x)));
    SetVar(self, g_VAR_cy, QXRValue(ViewOf(self, other, g_FUNC_camera_get_view_y)));
    SetBuiltinVar(self, g_VAR_x, Var(self, g_VAR_cx) + BuiltinVar(self, g_VAR_xstart));
    SetBuiltinVar(self, g_VAR_y, Var(self, g_VAR_cy) + BuiltinVar(self, g_VAR_ystart));
}

// The create event every panel shares: no animation, in front of the slots, drawn at twice the
// size; then its own grid of `width` columns and a new cursor grid (the last panel's stays).
inline void PanelCreate(CInstance* self, CInstance* other, const VariableRef& grid, double width)
{
    SetBuiltinVar(self, g_VAR_image_speed, QXRValue(0.0));
    SetBuiltinVar(self, g_VAR_depth, QXRValue(-30000.0));
    SetBuiltinVar(self, g_VAR_image_xscale, QXRValue(2.0));
    SetBuiltinVar(self, g_VAR_image_yscale, QXRValue(2.0));
    MakeGrid(self, other, grid, width);
    QXRValue w(1.0), h(2.0), cursor;
    Builtin(self, other, cursor, g_FUNC_ds_grid_create, {&w, &h});
    SetGlobal(g_VAR_mouse_slot, cursor);
}

// Items counted in uses (row 1 the uses left): never put onto another stack by the stacking
// scripts, whose sum would merge two tools' uses into one.
inline bool CountedInUses(const QXRValue& item)
{
    return item == static_cast<long long>(Item_Hatchet) || item == static_cast<long long>(Item_Bow) ||
           item == static_cast<long long>(Item_Shovel);
}

// The stacking scripts' two passes over columns 0 to `columns` − 1 of the grid `grid`, `skip`
// never used: the whole amount onto the first stack of the item that it keeps within
// STACK_LIMIT (never a tool's), else item and amount into the first empty column. Item and amount
// are taken as reals. True when placed; false with the grid unchanged.
inline bool StackInto(CInstance* self, CInstance* other, const VariableRef& grid, double columns,
                      int32_t skip, const QXRValue& itemArgument, const QXRValue& amountArgument)
{
    QXRValue item, amount;
    Builtin(self, other, item, g_FUNC_real, {const_cast<QXRValue*>(&itemArgument)});
    Builtin(self, other, amount, g_FUNC_real, {const_cast<QXRValue*>(&amountArgument)});
    if (!CountedInUses(item))
        for (double c = 0; c < columns; ++c)
        {
            if (c == skip || Compare(GridCell(self, other, grid, QXRValue(c), 0), item, false) != 0) continue;
            const QXRValue count = GridCell(self, other, grid, QXRValue(c), 1);
            if (!(Compare(count, QXRValue(STACK_LIMIT), false) < 0) ||
                Compare(count + amount, QXRValue(STACK_LIMIT), false) > 0)
                continue;
            SetGridCell(self, other, grid, QXRValue(c), 1, count + amount);
            return true;
        }
    for (double c = 0; c < columns; ++c)
    {
        if (c == skip || !(GridCell(self, other, grid, QXRValue(c), 0) == 0)) continue;
        SetGridCell(self, other, grid, QXRValue(c), 0, item);
        SetGridCell(self, other, grid, QXRValue(c), 1, amount);
        return true;
    }
    return false;
}

// The count badge every slot drawing puts over an item's icon: a filled disc of radius 9 centred
// at (discX, discY) and the count at (textX, textY), scale 0.8, opaque; black on white for a tool
// (its uses), white on black for every other item, nothing for a paddle.
inline void DrawCountBadge(CInstance* self, CInstance* other, const QXRValue& item, const QXRValue& count,
                           double discX, double discY, double textX, double textY)
{
    if (item == static_cast<long long>(Item_Paddle) || item == static_cast<long long>(Item_PaddleRefined))
        return;
    const bool tool = CountedInUses(item);
    QXRValue disc(tool ? 16777215.0 : 0.0), ink(tool ? 0.0 : 16777215.0);
    QXRValue cx(discX), cy(discY), radius(9.0), outline(0.0), done;
    Builtin(self, other, done, g_FUNC_draw_circle_color, {&cx, &cy, &radius, &disc, &disc, &outline});
    QXRValue tx(textX), ty(textY), text, scale(0.8), angle(0.0), alpha(1.0);
    Builtin(self, other, text, g_FUNC_string, {const_cast<QXRValue*>(&count)});
    Builtin(self, other, done, g_FUNC_draw_text_transformed_color,
            {&tx, &ty, &text, &scale, &scale, &angle, &ink, &ink, &ink, &ink, &alpha});
}

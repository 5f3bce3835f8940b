// The ds_grid_* rows and the grid entries of compiled code. Every row reads all its arguments
// before it tests the handle; rows with two grids test the destination first.
#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Function/Function_Data_Structures_Rows.h"

namespace Function_Data_Structures
{
namespace
{
// Prints a line and returns without raising, so each caller has to leave on its own afterwards.
// The grid must be non-null because its size goes into the text: a write to [4,0] in grid 2 of 4
// by 3 cells gives "Grid 2, index out of bounds writing [4,0] - size is [4,3]".
void ReportCellOutside(const char* access, int32_t handle, int32_t x, int32_t y, const CDS_Grid* grid)
{
    dbg_csol->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", handle, access, x, y,
                     grid->m_width, grid->m_height);
}

// A cell outside is reported and the write dropped; the grid is not grown to fit. The handle comes
// first because both the bounds test and the report need the grid object.
void GridSetChecked(int32_t handle, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("writing", handle, x, y, grid);
        return;
    }
    grid->Set(x, y, value);
}

// Looks the handle up with GridAt and prints nothing here for either failure. The bounds test
// stays even on this path, so an outside write is dropped before it reaches Set.
void GridSetFast(int32_t handle, int32_t x, int32_t y, const RValue* value)
{
    CDS_Grid* grid = GridAt(handle);
    if (grid && grid->Inside(x, y)) grid->Set(x, y, value);
}

void GridGetChecked(RValue& result, int32_t handle, int32_t x, int32_t y)
{
    // The release comes before any test, so a bad handle or an outside cell does not leave the
    // caller with an earlier value, and COPY_RValue later fills a slot whose old contents are
    // already gone.
    FREE_RValue(&result);
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("reading", handle, x, y, grid);
        return;
    }
    COPY_RValue(&result, grid->CellAt(x, y));
}

// Quiet counterpart of GridGetChecked: a failed read shows only as a result that was released and
// then not filled.
void GridGetFast(RValue& result, int32_t handle, int32_t x, int32_t y)
{
    FREE_RValue(&result);
    CDS_Grid* grid = GridAt(handle);
    if (grid && grid->Inside(x, y)) COPY_RValue(&result, grid->CellAt(x, y));
}
} // namespace

BUILTIN_ROUTINE(F_DsGridCreate)
{
    const int32_t width = QXGetInt32(args, 0);
    const int32_t height = QXGetInt32(args, 1);
    // Negative sizes go on as they were read; the create entry turns them into 0, so this row and
    // compiled code share one rule.
    ReplaceReal(&result, QXKSC_ds_grid_create(width, height));
}

BUILTIN_ROUTINE(F_DsGridDestroy)
{
    const int32_t handle = QXGetInt32(args, 0);
    CDS_Grid* grid = CheckedGrid(handle);
    // A refused destroy returns with the grid still in the table, so its handle keeps working.
    if (!grid || Hold_Refuses(grid, DS_GRID_IN_USE)) return;
    // The handle is given up before the delete, so that the table is not left naming freed memory.
    Forget(thegrids, handle);
    delete grid;
}

BUILTIN_ROUTINE(F_DsGridCopy)
{
    const int32_t destination = QXGetInt32(args, 0);
    const int32_t source = QXGetInt32(args, 1);
    CDS_Grid* to = CheckedGrid(destination);
    if (!to) return;
    CDS_Grid* from = CheckedGrid(source);
    // Leaving when both handles name one grid keeps Assign from being called with its own target
    // as the source.
    if (!from || from == to) return;
    to->Assign(from);
}

BUILTIN_ROUTINE(F_DsGridResize)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t width = QXGetInt32(args, 1);
    const int32_t height = QXGetInt32(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    // Each side is clamped on its own: a request for -2 by 5 becomes 0 by 5.
    grid->Resize(width < 0 ? 0 : width, height < 0 ? 0 : height);
}

BUILTIN_ROUTINE(F_DsGridWidth)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    // On a bad handle the result stays as it was passed in; no 0 is written for the width.
    if (grid) ReplaceReal(&result, grid->GetWidth());
}

BUILTIN_ROUTINE(F_DsGridHeight)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) ReplaceReal(&result, grid->GetHeight());
}

BUILTIN_ROUTINE(F_DsGridClear)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) grid->Clear(&args[1]);
}

BUILTIN_ROUTINE(F_DsGridShuffle)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) grid->Shuffle();
}

BUILTIN_ROUTINE(F_DsGridSort)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t column = QXGetInt32(args, 1);
    const bool ascending = QXGetBool(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    // The flag becomes a direction of 1 or -1. The column is passed on as given, with no range
    // test in this row.
    if (grid) grid->Sort(column, ascending ? 1 : -1);
}

BUILTIN_ROUTINE(F_DsGridWrite)
{
    CDS_Grid* grid = CheckedGrid(QXGetInt32(args, 0));
    if (grid) ReplaceText(result, grid->WriteToString());
}

BUILTIN_ROUTINE(F_DsGridRead)
{
    const int32_t handle = QXGetInt32(args, 0);
    const char* text = QXGetString(args, 1);
    const bool legacy = LegacyArgument(argc, args);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->ReadFromString(text, legacy);
}

BUILTIN_ROUTINE(F_DsGridSet)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    // This row takes the checked path whatever g_DebugMode holds; the choice by that flag is made
    // in QXKSC_ds_grid_set and QXKSC_ds_grid_get.
    GridSetChecked(handle, x, y, &args[3]);
}

BUILTIN_ROUTINE(F_DsGridSetFast)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridSetFast(handle, x, y, &args[3]);
}

BUILTIN_ROUTINE(F_DsGridGet)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridGetChecked(result, handle, x, y);
}

BUILTIN_ROUTINE(F_DsGridGetFast)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    GridGetFast(result, handle, x, y);
}

// "_pre" gives the new value, "_post" the old one; a cell outside prints the writing line.
template <bool Post> BUILTIN_ROUTINE(F_DsGridSetAccessor)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    const RValue* value = &args[3];
    CDS_Grid* grid = CheckedGrid(handle);
    if (!grid) return;
    if (!grid->Inside(x, y))
    {
        ReportCellOutside("writing", handle, x, y, grid);
        return;
    }
    // The old value must be copied out before Set overwrites the cell. With 5 in the cell and 6
    // written, the "_post" form gives 5 and the "_pre" form gives 6. Both early returns above
    // leave the result untouched.
    if (Post) ReplaceWithCopy(result, grid->CellAt(x, y));
    grid->Set(x, y, value);
    // The new value is taken from the argument, not read back from the cell.
    if (!Post) ReplaceWithCopy(result, value);
}

template <int32_t Operation> BUILTIN_ROUTINE(F_DsGridCellOperation)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x = QXGetInt32(args, 1);
    const int32_t y = QXGetInt32(args, 2);
    CDS_Grid* grid = CheckedGrid(handle);
    // No bounds test is made here: Cell_Operation gets the coordinates as given, along with the
    // handle number.
    if (grid) grid->Cell_Operation(handle, Operation, x, y, &args[3]);
}

template <int32_t Operation> BUILTIN_ROUTINE(F_DsGridRegionOperation)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    CDS_Grid* grid = CheckedGrid(handle);
    // The corners go on just as the caller gave them, neither ordered nor clipped here, so (3,3)
    // to (1,1) arrives in that order. The operand follows the four corners, at args[5].
    if (grid) grid->Region_Operation(Operation, x1, y1, x2, y2, &args[5]);
}

template <int32_t Operation> BUILTIN_ROUTINE(F_DsGridDiskOperation)
{
    const int32_t handle = QXGetInt32(args, 0);
    // Centre and radius are read as reals where the cell and region rows read integers, so a
    // centre of 2.5 is not cut to a whole cell.
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    CDS_Grid* grid = CheckedGrid(handle);
    if (grid) grid->Disk_Operation(Operation, x, y, radius, &args[4]);
}

template <int32_t Operation> BUILTIN_ROUTINE(F_DsGridGridOperation)
{
    const int32_t destination = QXGetInt32(args, 0);
    const int32_t source = QXGetInt32(args, 1);
    const int32_t x1 = QXGetInt32(args, 2);
    const int32_t y1 = QXGetInt32(args, 3);
    const int32_t x2 = QXGetInt32(args, 4);
    const int32_t y2 = QXGetInt32(args, 5);
    const int32_t x = QXGetInt32(args, 6);
    const int32_t y = QXGetInt32(args, 7);
    CDS_Grid* to = CheckedGrid(destination);
    if (!to) return;
    const CDS_Grid* from = CheckedGrid(source);
    // Unlike F_DsGridCopy, this row has no test for equal handles, so the source handed over can
    // be the destination itself.
    if (from) to->Grid_Operation(Operation, from, x1, y1, x2, y2, x, y);
}

// The query is a member function pointer fixed at compile time, so one body serves sum, mean,
// maximum and minimum. The chosen method writes the result itself through the pointer it gets; a
// bad handle leaves the result alone.
template <RegionQuery Query> BUILTIN_ROUTINE(F_DsGridRegionQuery)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Query)(&result, x1, y1, x2, y2);
}

template <DiskQuery Query> BUILTIN_ROUTINE(F_DsGridDiskQuery)
{
    const int32_t handle = QXGetInt32(args, 0);
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    const CDS_Grid* grid = CheckedGrid(handle);
    // The brackets around the member access are required, since a function call binds tighter than
    // "->*".
    if (grid) (grid->*Query)(&result, x, y, radius);
}

template <RegionSearch Search> BUILTIN_ROUTINE(F_DsGridRegionSearch)
{
    const int32_t handle = QXGetInt32(args, 0);
    const int32_t x1 = QXGetInt32(args, 1);
    const int32_t y1 = QXGetInt32(args, 2);
    const int32_t x2 = QXGetInt32(args, 3);
    const int32_t y2 = QXGetInt32(args, 4);
    const CDS_Grid* grid = CheckedGrid(handle);
    if (grid) (grid->*Search)(&result, x1, y1, x2, y2, &args[5]);
}

template <DiskSearch Search> BUILTIN_ROUTINE(F_DsGridDiskSearch)
{
    const int32_t handle = QXGetInt32(args, 0);
    const double x = QXGetReal(args, 1);
    const double y = QXGetReal(args, 2);
    const double radius = QXGetReal(args, 3);
    const CDS_Grid* grid = CheckedGrid(handle);
    // The value sought sits at args[4] here and at args[5] in the region form, because a disk
    // takes three numbers and a region four.
    if (grid) (grid->*Search)(&result, x, y, radius, &args[4]);
}

// The forms the row table lists.
template DsRow F_DsGridSetAccessor<false>;
template DsRow F_DsGridSetAccessor<true>;
// These templates are defined in this source file, so a form used from another file links only if
// it is instantiated here; a new operation or query needs its own line. GRID_OP_SET has no cell
// form in the list, as F_DsGridSet writes single cells.
template DsRow F_DsGridCellOperation<GRID_OP_ADD>;
template DsRow F_DsGridCellOperation<GRID_OP_MULTIPLY>;
template DsRow F_DsGridRegionOperation<GRID_OP_SET>;
template DsRow F_DsGridRegionOperation<GRID_OP_ADD>;
template DsRow F_DsGridRegionOperation<GRID_OP_MULTIPLY>;
template DsRow F_DsGridDiskOperation<GRID_OP_SET>;
template DsRow F_DsGridDiskOperation<GRID_OP_ADD>;
template DsRow F_DsGridDiskOperation<GRID_OP_MULTIPLY>;
template DsRow F_DsGridGridOperation<GRID_OP_SET>;
template DsRow F_DsGridGridOperation<GRID_OP_ADD>;
template DsRow F_DsGridGridOperation<GRID_OP_MULTIPLY>;
template DsRow F_DsGridRegionQuery<&CDS_Grid::Get_Sum>;
template DsRow F_DsGridRegionQuery<&CDS_Grid::Get_Mean>;
template DsRow F_DsGridRegionQuery<&CDS_Grid::Get_Max>;
template DsRow F_DsGridRegionQuery<&CDS_Grid::Get_Min>;
template DsRow F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Sum>;
template DsRow F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Mean>;
template DsRow F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Max>;
template DsRow F_DsGridDiskQuery<&CDS_Grid::Get_Disk_Min>;
template DsRow F_DsGridRegionSearch<&CDS_Grid::Value_Exists>;
template DsRow F_DsGridRegionSearch<&CDS_Grid::Value_X>;
template DsRow F_DsGridRegionSearch<&CDS_Grid::Value_Y>;
template DsRow F_DsGridDiskSearch<&CDS_Grid::Value_Disk_Exists>;
template DsRow F_DsGridDiskSearch<&CDS_Grid::Value_Disk_X>;
template DsRow F_DsGridDiskSearch<&CDS_Grid::Value_Disk_Y>;
} // namespace Function_Data_Structures

using namespace Function_Data_Structures;

// ---------------------------------------------------------------------------------------------
// Direct entries of compiled code

int32_t QXKSC_ds_grid_create(int32_t width, int32_t height)
{
    // Clamping happens before construction, so -1 by 4 makes a grid that is 0 wide and has no
    // cells but still gets a handle. Place files the new object in thegrids, and its return value
    // is that handle.
    return Place(thegrids, gridnumb, new CDS_Grid(width < 0 ? 0 : width, height < 0 ? 0 : height));
}

void QXKSC_ds_grid_set(int32_t grid, int32_t x, int32_t y, const RValue& value)
{
    // The flag is read on each call. Both paths drop an outside write; the debug one also reports
    // it.
    if (g_DebugMode)
        GridSetChecked(grid, x, y, &value);
    else
        GridSetFast(grid, x, y, &value);
}

RValue& QXKSC_ds_grid_get(RValue& result, int32_t grid, int32_t x, int32_t y)
{
    if (g_DebugMode)
        GridGetChecked(result, grid, x, y);
    else
        GridGetFast(result, grid, x, y);
    // The caller's own result comes back by reference, after a failed read too, so the call can
    // stand inside a larger expression.
    return result;
}

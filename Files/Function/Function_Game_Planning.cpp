// Motion-planning built-ins: straight-line and potential-field steps towards a goal, whole paths
// planned by repeating them, the potential-field settings, and the grid planner. The forms
// without "_object" avoid every instance (check all) or only solid ones; the "_object" forms
// avoid the instances of their object argument.
#include "Files/Code/Error.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Motion/Motion_Linear.h"
#include "Files/Motion/Motion_Potential.h"
#include "Files/Path/Path_Main.h"

using namespace Function_Game;

namespace
{
using Stepper = bool (*)(CInstance*, float, float, float, int32_t, bool);

// x, y, step size, then check all (the object -3) or an object (checking all of its instances).
void Step(RValue& result, CInstance* self, const ArgumentView& a, Stepper step, bool objectForm)
{
    const float x = a.Float(0), y = a.Float(1), stepsize = a.Float(2);
    const int32_t object = objectForm ? a.Int32(3) : kAll;
    const bool checkall = objectForm || a.Bool(3);
    CInstance* caller = InstanceOrNull(self);
    ReplaceReal(&result, caller && step(caller, x, y, stepsize, object, checkall) ? 1 : 0);
}

// The path argument first: a path that does not exist raises the error and leaves the result.
CPath* PlannedPath(const ArgumentView& a)
{
    CPath* path = Path_Data(a.Int32(0));
    if (!path) QXError("Trying to assign to a non-existing path.");
    return path;
}

// path, goal x, goal y, step size, then check all or an object.
void LinearPath(RValue& result, CInstance* self, const ArgumentView& a, bool objectForm)
{
    CPath* path = PlannedPath(a);
    if (!path) return;
    ReplaceReal(&result, 0);
    const float x = a.Float(1), y = a.Float(2), stepsize = a.Float(3);
    const int32_t object = objectForm ? a.Int32(4) : kAll;
    const bool checkall = objectForm || a.Bool(4);
    CInstance* caller = InstanceOrNull(self);
    if (caller && Motion_Linear_Path(caller, path, x, y, stepsize, object, checkall)) ReplaceReal(&result, 1);
}

// path, goal x, goal y, step size, factor, then check all or an object.
void PotentialPath(RValue& result, CInstance* self, const ArgumentView& a, bool objectForm)
{
    CPath* path = PlannedPath(a);
    if (!path) return;
    ReplaceReal(&result, 0);
    const float x = a.Float(1), y = a.Float(2), stepsize = a.Float(3), factor = a.Float(4);
    const int32_t object = objectForm ? a.Int32(5) : kAll;
    const bool checkall = objectForm || a.Bool(5);
    CInstance* caller = InstanceOrNull(self);
    if (caller && Motion_Potential_Path(caller, path, x, y, stepsize, factor, object, checkall))
        ReplaceReal(&result, 1);
}

// grid, then two cell indices or a room rectangle, passed on unchanged.
using CellOperation = void (*)(int32_t, int32_t, int32_t);
using RectangleOperation = void (*)(int32_t, int32_t, int32_t, int32_t, int32_t);

void OnCell(const ArgumentView& a, CellOperation operation)
{
    const int32_t grid = a.Int32(0), i = a.Int32(1), j = a.Int32(2);
    operation(grid, i, j);
}

void OnRectangle(const ArgumentView& a, RectangleOperation operation)
{
    const int32_t grid = a.Int32(0), x1 = a.Int32(1), y1 = a.Int32(2), x2 = a.Int32(3), y2 = a.Int32(4);
    operation(grid, x1, y1, x2, y2);
}
} // namespace

BUILTIN_ROUTINE(F_MpLinearStep)
{
    Step(result, self, ArgumentView(argc, args), Motion_Linear_Step, false);
}

BUILTIN_ROUTINE(F_MpLinearStepObject)
{
    Step(result, self, ArgumentView(argc, args), Motion_Linear_Step, true);
}

BUILTIN_ROUTINE(F_MpPotentialStep)
{
    Step(result, self, ArgumentView(argc, args), Motion_Potential_Step, false);
}

BUILTIN_ROUTINE(F_MpPotentialStepObject)
{
    Step(result, self, ArgumentView(argc, args), Motion_Potential_Step, true);
}

BUILTIN_ROUTINE(F_MpPotentialSettings)
{
    ArgumentView a(argc, args);
    const float maxrot = a.Float(0), rotstep = a.Float(1), ahead = a.Float(2);
    const bool onspot = a.Bool(3);
    Motion_Potential_Settings(maxrot, rotstep, ahead, onspot);
}

BUILTIN_ROUTINE(F_MpLinearPath)
{
    LinearPath(result, self, ArgumentView(argc, args), false);
}

BUILTIN_ROUTINE(F_MpLinearPathObject)
{
    LinearPath(result, self, ArgumentView(argc, args), true);
}

BUILTIN_ROUTINE(F_MpPotentialPath)
{
    PotentialPath(result, self, ArgumentView(argc, args), false);
}

BUILTIN_ROUTINE(F_MpPotentialPathObject)
{
    PotentialPath(result, self, ArgumentView(argc, args), true);
}

BUILTIN_ROUTINE(F_MpGridCreate)
{
    ArgumentView a(argc, args);
    const int32_t left = a.Int32(0), top = a.Int32(1), hcells = a.Int32(2), vcells = a.Int32(3);
    const int32_t cellwidth = a.Int32(4), cellheight = a.Int32(5);
    ReplaceReal(&result, Motion_Grid_Create(left, top, hcells, vcells, cellwidth, cellheight));
}

BUILTIN_ROUTINE(F_MpGridDestroy)
{
    ArgumentView a(argc, args);
    Motion_Grid_Destroy(a.Int32(0));
}

BUILTIN_ROUTINE(F_MpGridClearAll)
{
    ArgumentView a(argc, args);
    Motion_Grid_ClearAll(a.Int32(0));
}

BUILTIN_ROUTINE(F_MpGridClearCell)
{
    OnCell(ArgumentView(argc, args), Motion_Grid_ClearCell);
}

BUILTIN_ROUTINE(F_MpGridAddCell)
{
    OnCell(ArgumentView(argc, args), Motion_Grid_AddCell);
}

BUILTIN_ROUTINE(F_MpGridGetCell)
{
    ArgumentView a(argc, args);
    const int32_t grid = a.Int32(0), i = a.Int32(1), j = a.Int32(2);
    ReplaceReal(&result, Motion_Grid_GetCell(grid, i, j));
}

BUILTIN_ROUTINE(F_MpGridClearRectangle)
{
    OnRectangle(ArgumentView(argc, args), Motion_Grid_ClearRectangle);
}

BUILTIN_ROUTINE(F_MpGridAddRectangle)
{
    OnRectangle(ArgumentView(argc, args), Motion_Grid_AddRectangle);
}

BUILTIN_ROUTINE(F_MpGridAddInstances)
{
    ArgumentView a(argc, args);
    const int32_t grid = a.Int32(0), target = a.Int32(1);
    const bool precise = a.Bool(2);
    for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
        if (IsLiveInstance(*it)) Motion_Grid_AddInstance(grid, *it, precise);
}

BUILTIN_ROUTINE(F_MpGridPath)
{
    // The path (the second argument) is tested before anything else is read.
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(1));
    if (!path) return QXError("Trying to assign to a non-existing path.");
    const int32_t grid = a.Int32(0), xs = a.Int32(2), ys = a.Int32(3), xg = a.Int32(4), yg = a.Int32(5);
    const bool diagonal = a.Bool(6);
    ReplaceReal(&result, Motion_Grid_Path(grid, path, xs, ys, xg, yg, diagonal) ? 1 : 0);
}

BUILTIN_ROUTINE(F_MpGridDraw)
{
    ArgumentView a(argc, args);
    Motion_Grid_Draw(a.Int32(0));
}

BUILTIN_ROUTINE(F_MpGrid_to_DSGrid)
{
    // Registered with one argument but reads two: a call with one raises the reader's error.
    ArgumentView a(argc, args);
    const int32_t grid = a.Int32(0), dsgrid = a.Int32(1);
    Motion_Grid_to_dsGrid(grid, dsgrid);
}

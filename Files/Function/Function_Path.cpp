// Path built-ins: queries of paths and their points, positions along a path, and paths made,
// copied, edited and transformed at run time. Every row reads all its arguments first; rows that
// change a path ignore an index that names none.
#include <cstdint>

#include "Files/Code/Error.h"
#include "Files/Function/Function_Resource_Rows.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"

using namespace Function_Resource;

namespace
{
// A query of the path in argument 0: its answer, or `missing` when no path has that index.
template <typename Query> void PathQuery(RValue& result, int argc, RValue* args, double missing, Query query)
{
    // The callback runs only after the lookup succeeds, so it can take the path by reference and
    // needs no null test. Its answer is widened to double, whatever number type it has, which lets
    // one helper serve lengths, counts and flags.
    ArgumentView a(argc, args);
    const CPath* path = Path_Data(a.Int32(0));
    ReplaceReal(&result, path ? double(query(*path)) : missing);
}

// A query of point (argument 1) of the path in argument 0; -1 without the path.
template <typename Field> void PointQuery(RValue& result, int argc, RValue* args, Field field)
{
    ArgumentView a(argc, args);
    const CPath* path = Path_Data(a.Int32(0));
    // Read before the path is tested, so the argument is converted whether or not the path exists.
    const int32_t point = a.Int32(1);
    // The callback copies one field out before the full expression ends, so it works whether
    // GetPoint hands back a value or a reference. A coordinate may itself be -1, so only
    // F_PathExists settles whether the path is there.
    ReplaceReal(&result, path ? double(field(path->GetPoint(point))) : -1.0);
}

// A query at the position (argument 1) along the path in argument 0; -1 without the path.
void PositionQuery(RValue& result, int argc, RValue* args, float (CPath::*at)(float) const)
{
    ArgumentView a(argc, args);
    const CPath* path = Path_Data(a.Int32(0));
    const float position = a.Float(1);
    // The inner parentheses are required: a call binds tighter than ->*, so without them the
    // compiler would try to call the member pointer itself.
    ReplaceReal(&result, path ? double((path->*at)(position)) : -1.0);
}
} // namespace

BUILTIN_ROUTINE(F_PathExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Path_Exists(a.Int32(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PathGetName)
{
    ArgumentView a(argc, args);
    // Unlike the queries below, this row has no fallback of its own: whatever Path_Name gives for
    // the index becomes the answer.
    ReplaceText(result, Path_Name(a.Int32(0)));
}

BUILTIN_ROUTINE(F_PathGetLength)
{
    PathQuery(result, argc, args, -1, [](const CPath& p) { return p.GetPathLength(); });
}

BUILTIN_ROUTINE(F_PathGetKind)
{
    PathQuery(result, argc, args, -1, [](const CPath& p) { return p.GetKind(); });
}

BUILTIN_ROUTINE(F_PathGetClosed)
{
    // The fallback is 0 here, not -1, so a missing path reads as one that is not closed.
    PathQuery(result, argc, args, 0, [](const CPath& p) { return p.GetClosed() ? 1 : 0; });
}

BUILTIN_ROUTINE(F_PathGetPrecision)
{
    PathQuery(result, argc, args, -1, [](const CPath& p) { return p.GetPrecision(); });
}

BUILTIN_ROUTINE(F_PathGetNumber)
{
    // With -1 as the fallback, a missing path can be told from one that has no points.
    PathQuery(result, argc, args, -1, [](const CPath& p) { return p.GetCount(); });
}

BUILTIN_ROUTINE(F_PathGetPointX)
{
    PointQuery(result, argc, args, [](const PathPoint& p) { return p.x; });
}

BUILTIN_ROUTINE(F_PathGetPointY)
{
    PointQuery(result, argc, args, [](const PathPoint& p) { return p.y; });
}

BUILTIN_ROUTINE(F_PathGetPointSpeed)
{
    PointQuery(result, argc, args, [](const PathPoint& p) { return p.speed; });
}

BUILTIN_ROUTINE(F_PathGetX)
{
    // PositionQuery fixes the signature to float(float) const, so changing XPosition's parameters
    // or return type stops this row from compiling.
    PositionQuery(result, argc, args, &CPath::XPosition);
}

BUILTIN_ROUTINE(F_PathGetY)
{
    PositionQuery(result, argc, args, &CPath::YPosition);
}

BUILTIN_ROUTINE(F_PathGetSpeed)
{
    PositionQuery(result, argc, args, &CPath::Speed);
}

BUILTIN_ROUTINE(F_PathSetKind)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const int32_t kind = a.Int32(1);
    // The setters write nothing to the result, whether or not the path was found.
    if (path) path->SetKind(kind);
}

BUILTIN_ROUTINE(F_PathSetClosed)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const bool closed = a.Bool(1);
    if (path) path->SetClosed(closed);
}

BUILTIN_ROUTINE(F_PathSetPrecision)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const int32_t precision = a.Int32(1);
    if (path) path->SetPrecision(precision);
}

BUILTIN_ROUTINE(F_PathAdd)
{
    ReplaceReal(&result, Path_Add());
}

BUILTIN_ROUTINE(F_PathDuplicate)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    // Here a missing path raises instead of being ignored, and the result stays unwritten.
    // Returning the call is legal because both functions are void.
    if (!Path_Exists(index)) return QXError("Trying to duplicate non-existing path.");
    ReplaceReal(&result, Path_Duplicate(index));
}

BUILTIN_ROUTINE(F_PathAssign)
{
    ArgumentView a(argc, args);
    const int32_t destination = a.Int32(0);
    const int32_t source = a.Int32(1);
    // The destination comes first and the source second. There is no separate existence test; a
    // false return from Path_Assign is the one sign of failure and raises a single message.
    if (!Path_Assign(destination, source)) QXError("Error assigning a path.");
}

BUILTIN_ROUTINE(F_PathAppend)
{
    ArgumentView a(argc, args);
    CPath* destination = Path_Data(a.Int32(0));
    const CPath* source = Path_Data(a.Int32(1));
    // A missing destination raises, unlike in the point-editing rows, which skip it silently.
    if (!destination) return QXError("Appending to non-existing path.");
    destination->Append(source);
}

BUILTIN_ROUTINE(F_PathDelete)
{
    ArgumentView a(argc, args);
    const int32_t index = a.Int32(0);
    if (!Path_Exists(index)) return QXError("Trying to delete non-existing path.");
    // A missing path has already raised and returned, so 0 here means that Path_Delete refused a
    // path that does exist.
    ReplaceReal(&result, Path_Delete(index) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PathAddPoint)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    // Declarators in one statement are evaluated left to right, so the arguments are read as 1, 2,
    // 3. Reading them inside the AddPoint call would leave their order unspecified.
    const float x = a.Float(1), y = a.Float(2), speed = a.Float(3);
    if (path) path->AddPoint(x, y, speed);
}

BUILTIN_ROUTINE(F_PathInsertPoint)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const int32_t point = a.Int32(1);
    // The point index takes argument 1, so x, y and speed sit one place later than in
    // F_PathAddPoint.
    const float x = a.Float(2), y = a.Float(3), speed = a.Float(4);
    if (path) path->InsertPoint(point, x, y, speed);
}

BUILTIN_ROUTINE(F_PathChangePoint)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const int32_t point = a.Int32(1);
    const float x = a.Float(2), y = a.Float(3), speed = a.Float(4);
    if (path) path->ChangePoint(point, x, y, speed);
}

BUILTIN_ROUTINE(F_PathDeletePoint)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const int32_t point = a.Int32(1);
    if (path) path->DeletePoint(point);
}

BUILTIN_ROUTINE(F_PathClearPoints)
{
    ArgumentView a(argc, args);
    // With a single argument there is nothing else to read first, so the lookup can sit in the
    // condition.
    if (CPath* path = Path_Data(a.Int32(0))) path->Clear();
}

BUILTIN_ROUTINE(F_PathReverse)
{
    ArgumentView a(argc, args);
    if (CPath* path = Path_Data(a.Int32(0))) path->Reverse();
}

BUILTIN_ROUTINE(F_PathMirror)
{
    ArgumentView a(argc, args);
    if (CPath* path = Path_Data(a.Int32(0))) path->Mirror();
}

BUILTIN_ROUTINE(F_PathFlip)
{
    ArgumentView a(argc, args);
    if (CPath* path = Path_Data(a.Int32(0))) path->Flip();
}

BUILTIN_ROUTINE(F_PathRotate)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    // The angle is passed on as given, with no unit conversion here.
    const float angle = a.Float(1);
    if (path) path->Rotate(angle);
}

BUILTIN_ROUTINE(F_PathRescale)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const float xscale = a.Float(1), yscale = a.Float(2);
    if (path) path->Scale(xscale, yscale);
}

BUILTIN_ROUTINE(F_PathShift)
{
    ArgumentView a(argc, args);
    CPath* path = Path_Data(a.Int32(0));
    const float dx = a.Float(1), dy = a.Float(2);
    if (path) path->Shift(dx, dy);
}

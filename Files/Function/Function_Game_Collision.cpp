// Collision and proximity queries: whether the caller would meet something elsewhere, what covers
// a point, which instances meet a point, rectangle, ellipse, circle or line, which is nearest or
// furthest, and how far the caller is from a point or a target. The instance commands choose
// between the collision tree and a plain walk; the rows read arguments, call them and turn the
// answers into ids, optionally appending every answer to a ds_list sorted by distance.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Run/Run_Command.h"
#include "Files/Support/DS_List.h"
#include "Platform/Matrix.h"

using namespace Function_Game;

namespace
{
constexpr double kNoDistance = 1000000;

// The object argument of place_meeting and position_meeting: self and other become their ids.
int32_t ResolveMeetingTarget(int32_t object, CInstance* self, CInstance* other)
{
    if (object == kSelf && (self = InstanceOrNull(self))) return self->m_ID;
    if (object == kOther && (other = InstanceOrNull(other))) return other->m_ID;
    return object;
}

bool PositionMeeting(CInstance* self, CInstance* other, int32_t object, float x, float y)
{
    object = ResolveMeetingTarget(object, self, other);
    return Command_ObjectAt(x, y, object);
}

// The tail of every list form: the destination (already checked), the found instances appended,
// the count as the result.
class ListQuery
{
public:
    // Reads the list id (argument `listArg`, checked at once) and the ordered flag after it.
    ListQuery(const ArgumentView& a, int listArg)
        : m_destination(F_DsListGetCDS(a.Int32(listArg))), m_ordered(m_destination && a.Bool(listArg + 1))
    {
    }
    bool Valid() const { return m_destination != nullptr; }
    InstanceList* Found() { return &m_found; }
    void Finish(RValue& result, float x, float y)
    {
        const int32_t count = int32_t(m_found.size());
        AppendCollisionResults(m_found, m_destination, x, y, m_ordered);
        ReplaceReal(&result, count);
    }

private:
    InstanceList m_found;
    CDS_List* m_destination;
    bool m_ordered;
};

// A shape query's arguments after the shape: object, precise, notme.
struct ShapeTail
{
    int32_t object;
    bool precise;
    bool notme;
};

ShapeTail ReadTail(const ArgumentView& a, int first)
{
    ShapeTail tail{};
    tail.object = a.Int32(first);
    tail.precise = a.Bool(first + 1);
    tail.notme = a.Bool(first + 2);
    return tail;
}

// A shape's numbers in argument order: a point, a circle's centre and radius, or two corners.
using ShapeNumbers = std::array<float, 4>;
// Appends to `found` every instance that meets the shape.
using ShapeCommand = void (*)(CInstance* self, const ShapeNumbers& shape, const ShapeTail& tail,
                              InstanceList* found);

// Every list form of a shape query: the list and its ordered flag after the shape's `count`
// numbers and the tail (checked first), then the command; the answers join the list by their
// distance from the shape's first point, or from the middle of its two corners (`fromMiddle`).
void ShapeListQuery(RValue& result, CInstance* self, const ArgumentView& a, int count, bool fromMiddle,
                    ShapeCommand command)
{
    ListQuery list(a, count + 3);
    if (!list.Valid()) return;
    ShapeNumbers shape{};
    for (int i = 0; i < count; ++i)
        shape[size_t(i)] = a.Float(i);
    command(InstanceOrNull(self), shape, ReadTail(a, count), list.Found());
    if (fromMiddle)
        list.Finish(result, (shape[0] + shape[2]) * 0.5f, (shape[1] + shape[3]) * 0.5f);
    else
        list.Finish(result, shape[0], shape[1]);
}

// The gap between the bounding boxes of `instance` and `caller` (whole pixels), in single
// precision; kNoDistance when the instance is missing, is the caller or is not live.
float FindDist(CInstance* instance, CInstance* caller)
{
    if (!instance || instance == caller || !IsLiveInstance(instance)) return float(kNoDistance);
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    if (caller->m_InstFlags & INSTANCE_BBOX_DIRTY) caller->Compute_BoundingBox(true);
    const tagQXRECT& a = caller->m_bbox;
    const tagQXRECT& b = instance->m_bbox;
    float dx = 0, dy = 0;
    if (a.right < b.left)
        dx = float(a.right) - float(b.left);
    else if (a.left > b.right)
        dx = float(a.left) - float(b.right);
    if (a.bottom < b.top)
        dy = float(a.bottom) - float(b.top);
    else if (a.top > b.bottom)
        dy = float(a.top) - float(b.bottom);
    const float squared = dx * dx + dy * dy;
    return squared == 0 ? 0 : squared * Matrix_ReciprocalSqrt(squared);
}
} // namespace

// The stable sort keeps instances at equal distances in the order found; a distance that is
// not a number (a position or point not a number) sorts last, where a plain comparison is no
// order at all.
void AppendCollisionResults(const InstanceList& found, CDS_List* destination, float x, float y, bool ordered)
{
    if (found.empty()) return;
    struct Pair
    {
        int32_t id;
        float distance;
    };
    std::vector<Pair> pairs;
    pairs.reserve(found.size());
    for (const CInstance* instance : found)
    {
        const float dx = instance->m_x - x, dy = instance->m_y - y;
        pairs.push_back({instance->m_ID, dx * dx + dy * dy});
    }
    if (ordered)
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const Pair& a, const Pair& b) {
                             return !std::isnan(a.distance) &&
                                    (std::isnan(b.distance) || a.distance < b.distance);
                         });
    for (const Pair& pair : pairs)
    {
        RValue id;
        SetReal(&id, pair.id);
        destination->Add(&id);
    }
}

BUILTIN_ROUTINE(F_PlaceFree)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0);
    const float y = a.Float(1);
    ReplaceReal(&result, Command_IsFree(InstanceOrNull(self), x, y) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PlaceEmpty)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0);
    const float y = a.Float(1);
    const int32_t object = argc == 3 ? a.Int32(2) : kAll;
    ReplaceReal(&result, Command_IsEmpty(InstanceOrNull(self), object, x, y) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PlaceMeeting)
{
    ArgumentView a(argc, args);
    const int32_t object = ResolveMeetingTarget(a.Int32(2), self, other);
    if (object == kNoone)
    {
        ReplaceReal(&result, 0);
        return;
    }
    const float x = a.Float(0);
    const float y = a.Float(1);
    ReplaceReal(&result, Command_IsMeeting(InstanceOrNull(self), object, x, y) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PositionEmpty)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0);
    const float y = a.Float(1);
    ReplaceReal(&result, Command_ObjectAt(x, y, kAll) ? 0 : 1);
}

BUILTIN_ROUTINE(F_PositionMeeting)
{
    ArgumentView a(argc, args);
    ReplaceBool(&result, false);
    const int32_t object = ResolveMeetingTarget(a.Int32(2), self, other);
    // A target that denotes no instance answers false without reading the point.
    if (ShouldUseFastCollision(object, nullptr) < 1) return;
    const float x = a.Float(0);
    const float y = a.Float(1);
    ReplaceBool(&result, PositionMeeting(self, other, object, x, y));
}

BUILTIN_ROUTINE(F_CollisionPoint)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const ShapeTail t = ReadTail(a, 2);
    ReplaceFoundResult(
        result, Command_CollisionPoint(InstanceOrNull(self), x, y, t.object, t.precise, t.notme, nullptr));
}

BUILTIN_ROUTINE(F_CollisionPointList)
{
    ShapeListQuery(result, self, ArgumentView(argc, args), 2, false,
                   [](CInstance* me, const ShapeNumbers& s, const ShapeTail& t, InstanceList* found)
                   { Command_CollisionPoint(me, s[0], s[1], t.object, t.precise, t.notme, found); });
}

BUILTIN_ROUTINE(F_CollisionRectangle)
{
    ArgumentView a(argc, args);
    const float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    const ShapeTail t = ReadTail(a, 4);
    ReplaceFoundResult(result, Command_CollisionRectangle(InstanceOrNull(self), x1, y1, x2, y2, t.object,
                                                          t.precise, t.notme, nullptr));
}

BUILTIN_ROUTINE(F_CollisionRectangleList)
{
    ShapeListQuery(
        result, self, ArgumentView(argc, args), 4, true,
        [](CInstance* me, const ShapeNumbers& s, const ShapeTail& t, InstanceList* found)
        { Command_CollisionRectangle(me, s[0], s[1], s[2], s[3], t.object, t.precise, t.notme, found); });
}

BUILTIN_ROUTINE(F_CollisionCircle)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1), r = a.Float(2);
    const ShapeTail t = ReadTail(a, 3);
    ReplaceFoundResult(result, Command_CollisionEllipse(InstanceOrNull(self), x - r, y - r, x + r, y + r,
                                                        t.object, t.precise, t.notme, nullptr));
}

BUILTIN_ROUTINE(F_CollisionCircleList)
{
    ShapeListQuery(result, self, ArgumentView(argc, args), 3, false,
                   [](CInstance* me, const ShapeNumbers& s, const ShapeTail& t, InstanceList* found)
                   {
                       const float x = s[0], y = s[1], r = s[2];
                       Command_CollisionEllipse(me, x - r, y - r, x + r, y + r, t.object, t.precise, t.notme,
                                                found);
                   });
}

BUILTIN_ROUTINE(F_CollisionEllipse)
{
    ArgumentView a(argc, args);
    const float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    const ShapeTail t = ReadTail(a, 4);
    ReplaceFoundResult(result, Command_CollisionEllipse(InstanceOrNull(self), x1, y1, x2, y2, t.object,
                                                        t.precise, t.notme, nullptr));
}

BUILTIN_ROUTINE(F_CollisionEllipseList)
{
    ShapeListQuery(
        result, self, ArgumentView(argc, args), 4, true,
        [](CInstance* me, const ShapeNumbers& s, const ShapeTail& t, InstanceList* found)
        { Command_CollisionEllipse(me, s[0], s[1], s[2], s[3], t.object, t.precise, t.notme, found); });
}

BUILTIN_ROUTINE(F_CollisionLine)
{
    ArgumentView a(argc, args);
    const float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    const ShapeTail t = ReadTail(a, 4);
    ReplaceFoundResult(result, Command_CollisionLine(InstanceOrNull(self), x1, y1, x2, y2, t.object,
                                                     t.precise, t.notme, nullptr));
}

BUILTIN_ROUTINE(F_CollisionLineList)
{
    ShapeListQuery(result, self, ArgumentView(argc, args), 4, false,
                   [](CInstance* me, const ShapeNumbers& s, const ShapeTail& t, InstanceList* found) {
                       Command_CollisionLine(me, s[0], s[1], s[2], s[3], t.object, t.precise, t.notme, found);
                   });
}

BUILTIN_ROUTINE(F_InstancePosition)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    ReplaceFoundResult(result, Command_InstancePosition(x, y, object, nullptr));
}

BUILTIN_ROUTINE(F_InstancePositionList)
{
    ArgumentView a(argc, args);
    ListQuery list(a, 3);
    if (!list.Valid()) return;
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    Command_InstancePosition(x, y, object, list.Found());
    list.Finish(result, x, y);
}

BUILTIN_ROUTINE(F_InstanceNearest)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    ReplaceFoundResult(result, Command_InstanceNearest(x, y, object));
}

BUILTIN_ROUTINE(F_InstanceFurthest)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    ReplaceFoundResult(result, Command_InstanceFurthest(x, y, object));
}

BUILTIN_ROUTINE(F_InstancePlace)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    ReplaceFoundResult(result, Command_InstancePlace(InstanceOrNull(self), x, y, object, nullptr));
}

BUILTIN_ROUTINE(F_InstancePlaceList)
{
    ArgumentView a(argc, args);
    ListQuery list(a, 3);
    if (!list.Valid()) return;
    const float x = a.Float(0), y = a.Float(1);
    const int32_t object = a.Int32(2);
    Command_InstancePlace(InstanceOrNull(self), x, y, object, list.Found());
    list.Finish(result, x, y);
}

BUILTIN_ROUTINE(F_DistanceToPoint)
{
    ArgumentView a(argc, args);
    const double x = a.Real(0);
    const double y = a.Real(1);
    CInstance* caller = InstanceOrNull(self);
    if (!caller)
    {
        ReplaceReal(&result, 0);
        return;
    }
    if (caller->m_InstFlags & INSTANCE_BBOX_DIRTY) caller->Compute_BoundingBox(true);
    const tagQXRECT& box = caller->m_bbox;
    double dx = 0, dy = 0;
    if (x < box.left)
        dx = x - box.left;
    else if (x > box.right)
        dx = x - box.right;
    if (y < box.top)
        dy = y - box.top;
    else if (y > box.bottom)
        dy = y - box.bottom;
    ReplaceReal(&result, std::sqrt(dx * dx + dy * dy));
}

BUILTIN_ROUTINE(F_DistanceToObject)
{
    ArgumentView a(argc, args);
    const int32_t target = a.Int32(0);
    double nearest = kNoDistance;
    if (CInstance* caller = InstanceOrNull(self))
        for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
            nearest = std::min(nearest, double(FindDist(*it, caller)));
    ReplaceReal(&result, nearest);
}

bool QXKSC_place_free(CInstance* self, float x, float y)
{
    return Command_IsFree(InstanceOrNull(self), x, y);
}

bool QXKSC_position_meeting(CInstance* self, CInstance* other, float x, float y, int32_t object)
{
    return PositionMeeting(self, other, object, x, y);
}

// Collision queries and simple movement. A query either tests its candidates one by one or, when
// that pays, searches the collision tree, which it first brings up to date (UpdateTree); the
// tree callbacks share the search state below, so queries are not re-entrant.
#include <cfloat>
#include <cmath>

#include "Files/Instance/InstanceRounding.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
constexpr int32_t kAllInstances = -3;
constexpr int32_t kFirstInstanceId = 100000;
constexpr int32_t kScan = 2, kTree = 1, kNothing = -1;

// The search state of the tree callbacks.
CInstance* s_instancePtr = nullptr;           // the first instance found
InstanceList* s_instanceList = nullptr;       // receives every instance found, or null
int32_t s_isMeetingObjectInd = 0;             // the selector
bool s_result = false;                        // the answer of the empty and free tests
CInstance* s_self = nullptr;                  // the instance asking
bool s_notme = false;                         // skip self
bool s_precise = false;                       // shape queries: test mask pixels
float s_x1 = 0, s_y1 = 0, s_x2 = 0, s_y2 = 0; // shape queries: the shape's corners

bool Usable(const CInstance* instance)
{
    return !(instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED));
}

// Whether `instance` is one the selector names.
bool Selected(const CInstance* instance, int32_t obj)
{
    if (obj == kAllInstances) return true;
    if (obj >= kFirstInstanceId) return instance->m_ID == obj;
    return instance->m_ObjectIndex == obj || (instance->m_pObject && instance->m_pObject->IsDecendentOf(obj));
}

// Adds a found instance to the list, or keeps it as the answer; false when the search is over.
bool Found(CInstance* instance)
{
    if (!s_instanceList)
    {
        s_instancePtr = instance;
        return false;
    }
    s_instanceList->push_back(instance);
    return true;
}

void BeginSearch(CInstance* self, int32_t obj, InstanceList* list)
{
    s_self = self;
    s_isMeetingObjectInd = obj;
    s_instanceList = list;
    s_instancePtr = nullptr;
}

// The candidates of a selector one by one, in list order: the running room's active list for -3,
// the one instance of an id, the instances of a type and its descendants. `visit` answers false
// to stop.
template <typename Visit> void ForEachCandidate(int32_t obj, Visit visit)
{
    if (obj == kAllInstances)
    {
        for (CInstance *instance = Run_Room->m_Active.m_pFirst, *next; instance; instance = next)
        {
            next = instance->m_pNext;
            if (Usable(instance) && !visit(instance)) return;
        }
        return;
    }
    if (obj >= kFirstInstanceId)
    {
        CInstance* instance = CInstance::Find(obj);
        if (instance && Usable(instance)) visit(instance);
        return;
    }
    CObjectVT* type = Object_GetType(obj);
    if (!type) return;
    for (SLinkedListNode *node = type->m_InstancesRecursive.m_pFirst, *next; node; node = next)
    {
        next = node->m_pNext;
        if (Usable(node->m_pObj) && !visit(node->m_pObj)) return;
    }
}

// A shape query that tests every candidate with `test`.
template <typename Test>
CInstance* ScanShape(CInstance* self, int32_t obj, bool notme, InstanceList* list, Test test)
{
    if (notme && self && obj == self->m_ID) return nullptr;
    BeginSearch(self, obj, list);
    ForEachCandidate(obj,
                     [&](CInstance* instance)
                     {
                         if (notme && instance == self) return true;
                         return !test(instance) || Found(instance);
                     });
    return s_instanceList ? nullptr : s_instancePtr;
}

// Whether a tree entry can be found by the current search (alive, active, selected).
bool Candidate(const CInstance* instance)
{
    return IsInstanceObject(instance) && Usable(instance) && Selected(instance, s_isMeetingObjectInd);
}

// The tree callback of the rectangle and line queries: the instance's own test of the shape.
template <bool (CInstance::*Test)(float, float, float, float, bool)>
bool collisionResultShape(CInstance* instance, void*)
{
    if (!Candidate(instance) || (s_notme && instance == s_self)) return true;
    if (!(instance->*Test)(s_x1, s_y1, s_x2, s_y2, s_precise)) return true;
    return Found(instance);
}

bool collisionResultInstancePlace(CInstance* instance, void*)
{
    if (!Candidate(instance) || instance == s_self) return true;
    if (!instance->Collision_Instance(s_self, true, false)) return true;
    return Found(instance);
}

bool collisionResultIsEmpty(CInstance* instance, void*)
{
    if (!Candidate(instance) || instance->m_ID == s_self->m_ID) return true;
    if (!instance->Collision_Instance(s_self, true, false)) return true;
    s_result = false;
    return false;
}

bool collisionResultIsFree(CInstance* instance, void*)
{
    if (!IsInstanceObject(instance) || !Usable(instance)) return true;
    if (!(instance->m_InstFlags & INSTANCE_SOLID) || instance->m_ID == s_self->m_ID) return true;
    if (!instance->Collision_Instance(s_self, true, false)) return true;
    s_result = false;
    return false;
}

// The tree box of a shape query over the corners: the cells the shape touches, floored so that
// a corner left of or above the origin still reaches the cell it lies in.
tagQXRECT ShapeBox(float x1, float y1, float x2, float y2)
{
    return {
        Instance_Truncate(std::floor(std::fmin(x1, x2))), Instance_Truncate(std::floor(std::fmin(y1, y2))),
        Instance_Truncate(std::floor(std::fmax(x1, x2))), Instance_Truncate(std::floor(std::fmax(y1, y2)))};
}

void RecomputeBox(CInstance* instance, bool updateTree)
{
    // A skeleton's box comes from its posed bounding boxes.
    if (instance->m_pSkeletonAnimation && instance->ComputeSkeletonBox()) return;
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(updateTree);
}

// Runs `test` with self moved to (x, y) and moves it back after.
template <typename Test> auto WithSelfAt(CInstance* self, float x, float y, Test test)
{
    const float oldX = self->m_x, oldY = self->m_y;
    self->SetPosition(x, y);
    auto answer = test();
    self->SetPosition(oldX, oldY);
    return answer;
}

// Free for the movement commands: meeting no instance (`all`) or no solid instance.
bool FreeAt(CInstance* self, bool all, float x, float y)
{
    return all ? Command_IsEmpty(self, kAllInstances, x, y) : Command_IsFree(self, x, y);
}

// Starts tracking one instance for the queries (not one entered, marked or deactivated).
void Track(CInstance* instance)
{
    if (instance->m_InstFlags & (INSTANCE_IN_COLLISION_TREE | INSTANCE_MARKED | INSTANCE_DEACTIVATED)) return;
    CollisionTree_Enter(instance);
}

// The nearest whole number, halves to even.
float RoundHalfEven(float value)
{
    return float(Instance_Nearest(value));
}
} // namespace

int32_t ShouldUseFastCollision(int32_t obj, CObjectVT** outType)
{
    if (obj >= kFirstInstanceId) return kScan;
    if (obj == kAllInstances)
    {
        if (g_fast_collision_add_all_objects) return kTree;
        g_fast_collision_add_all_objects = true;
        for (int32_t index = 0; index < g_ObjectNumber; ++index)
        {
            CObjectVT* type = Object_GetType(index);
            if (!type || (type->m_Flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED))) continue;
            type->m_Flags |= OBJECT_TYPE_QUERIED;
            for (SLinkedListNode* node = type->m_Instances.m_pFirst; node; node = node->m_pNext)
                if (node->m_pObj->GetMaskSprite()) Track(node->m_pObj);
        }
        return kTree;
    }
    CObjectVT* type = Object_GetType(obj);
    if (outType) *outType = type;
    if (!type || type->m_InstancesRecursive.m_Count == 0) return kNothing;
    if (type->m_InstancesRecursive.m_Count < CollisionTree_RootLevel()) return kScan;
    if ((type->m_Flags & (OBJECT_TYPE_COLLISION_PAIR | OBJECT_TYPE_QUERIED)) ||
        g_fast_collision_add_all_objects)
        return kTree;
    type->SetInCollisionRecursive();
    for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
        Track(node->m_pObj);
    return kTree;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t obj, bool precise, bool notme,
                                  InstanceList* list)
{
    if (!Run_Room) return nullptr;
    return ScanShape(self, obj, notme, list, [&](CInstance* i) { return i->Collision_Point(x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                    bool precise, bool notme, InstanceList* list)
{
    if (!Run_Room) return nullptr;
    return ScanShape(self, obj, notme, list,
                     [&](CInstance* i) { return i->Collision_Ellipse(x1, y1, x2, y2, precise); });
}

namespace
{
// The rectangle and line queries: scanned or searched as ShouldUseFastCollision says. The tree is
// searched with the cells the shape's box covers and each entry found gets the instance's own
// test. For lines this is wider than a search along the line, whose entry test (on truncated
// ends) misses instances the instance's line test says the line touches: the answer would then
// depend on whether the type has enough instances to be searched rather than scanned.
template <bool (CInstance::*Test)(float, float, float, float, bool)>
CInstance* ShapeQuery(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj, bool precise,
                      bool notme, InstanceList* list)
{
    if (!Run_Room) return nullptr;
    const int32_t how = ShouldUseFastCollision(obj, nullptr);
    if (how == kNothing) return nullptr;
    if (how == kScan)
        return ScanShape(self, obj, notme, list,
                         [&](CInstance* i) { return (i->*Test)(x1, y1, x2, y2, precise); });
    UpdateTree();
    BeginSearch(self, obj, list);
    s_notme = notme;
    s_precise = precise;
    s_x1 = x1, s_y1 = y1, s_x2 = x2, s_y2 = y2;
    CollisionTree_Search(ShapeBox(x1, y1, x2, y2), collisionResultShape<Test>, nullptr);
    return s_instanceList ? nullptr : s_instancePtr;
}
} // namespace

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                      bool precise, bool notme, InstanceList* list)
{
    return ShapeQuery<&CInstance::Collision_Rectangle>(self, x1, y1, x2, y2, obj, precise, notme, list);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t obj,
                                 bool precise, bool notme, InstanceList* list)
{
    return ShapeQuery<&CInstance::Collision_Line>(self, x1, y1, x2, y2, obj, precise, notme, list);
}

CInstance* Command_InstancePosition(float x, float y, int32_t obj, InstanceList* list)
{
    return Command_CollisionPoint(nullptr, x, y, obj, true, false, list);
}

int32_t Command_InstanceNumber(int32_t obj)
{
    if (!Run_Room) return 0;
    if (obj == kAllInstances || obj >= kFirstInstanceId)
    {
        int32_t count = 0;
        ForEachCandidate(obj,
                         [&](CInstance*)
                         {
                             ++count;
                             return true;
                         });
        return count;
    }
    CObjectVT* type = Object_GetType(obj);
    if (!type) return 0;
    int32_t count = 0;
    for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
        if (Usable(node->m_pObj) && !(node->m_pObj->m_InstFlags & INSTANCE_TYPE_CHANGED)) ++count;
    // Instances changed into this type, and instances of it waiting to be activated, are not on
    // its lists yet.
    for (const PendingInstanceList* pending : {&g_InstanceChangeArray, &g_InstanceActivateDeactive})
        for (int32_t i = 0; i < pending->m_Used; ++i)
        {
            const CInstance* instance = pending->m_pItems[i];
            if (instance && instance->m_ObjectIndex == obj && Usable(instance)) ++count;
        }
    return count;
}

namespace
{
// The instance whose squared distance from (x, y) `better` prefers over every earlier one,
// starting from `start`.
template <typename Better> CInstance* ByDistance(float x, float y, int32_t obj, float start, Better better)
{
    if (!Run_Room || obj >= kFirstInstanceId) return nullptr;
    CInstance* best = nullptr;
    float bestDistance = start;
    ForEachCandidate(obj,
                     [&](CInstance* instance)
                     {
                         const float dx = x - instance->m_x, dy = y - instance->m_y;
                         const float distance = dx * dx + dy * dy;
                         if (better(distance, bestDistance))
                         {
                             best = instance;
                             bestDistance = distance;
                         }
                         return true;
                     });
    return best;
}
} // namespace

CInstance* Command_InstanceNearest(float x, float y, int32_t obj)
{
    return ByDistance(x, y, obj, FLT_MAX, [](float d, float best) { return d < best; });
}

CInstance* Command_InstanceFurthest(float x, float y, int32_t obj)
{
    return ByDistance(x, y, obj, -1.0f, [](float d, float best) { return d > best; });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t obj, InstanceList* list)
{
    if (!Run_Room || !self) return nullptr;
    const int32_t how = ShouldUseFastCollision(obj, nullptr);
    if (how == kNothing) return nullptr;
    BeginSearch(self, obj, list);
    if (how == kScan)
    {
        WithSelfAt(self, x, y,
                   [&]
                   {
                       ForEachCandidate(
                           obj, [&](CInstance* instance)
                           { return !instance->Collision_Instance(self, true, true) || Found(instance); });
                       return 0;
                   });
        return s_instanceList ? nullptr : s_instancePtr;
    }
    UpdateTree();
    RecomputeBox(self, true);
    const tagQXRECT keptBox = self->m_bbox;
    const float oldX = self->m_x, oldY = self->m_y;
    self->SetPosition(x, y);
    RecomputeBox(self, false);
    CollisionTree_Search(self->m_bbox, collisionResultInstancePlace, nullptr);
    self->SetPosition(oldX, oldY);
    // The kept box belongs to the position self is back at.
    self->m_bbox = keptBox;
    self->m_InstFlags &= ~INSTANCE_BBOX_DIRTY;
    return s_instanceList ? nullptr : s_instancePtr;
}

bool Command_IsMeeting(CInstance* self, int32_t obj, float x, float y)
{
    return Command_InstancePlace(self, x, y, obj, nullptr) != nullptr;
}

bool Command_IsEmpty(CInstance* self, int32_t obj, float x, float y)
{
    if (!Run_Room || !self) return true;
    if (ShouldUseFastCollision(obj, nullptr) == kTree)
    {
        UpdateTree();
        return WithSelfAt(self, x, y,
                          [&]
                          {
                              RecomputeBox(self, true);
                              BeginSearch(self, obj, nullptr);
                              s_result = true;
                              CollisionTree_Search(self->m_bbox, collisionResultIsEmpty, nullptr);
                              return s_result;
                          });
    }
    // An id, a short list of a type, or a type that does not exist or has no instances.
    return WithSelfAt(self, x, y,
                      [&]
                      {
                          bool empty = true;
                          ForEachCandidate(obj,
                                           [&](CInstance* instance)
                                           {
                                               empty = !instance->Collision_Instance(self, true, true);
                                               return empty;
                                           });
                          return empty;
                      });
}

bool Command_IsFree(CInstance* self, float x, float y)
{
    if (!Run_Room || !self) return true;
    UpdateTree();
    return WithSelfAt(self, x, y,
                      [&]
                      {
                          RecomputeBox(self, true);
                          s_self = self;
                          s_result = true;
                          CollisionTree_Search(self->m_bbox, collisionResultIsFree, nullptr);
                          return s_result;
                      });
}

void Command_Snap(CInstance* self, float hsnap, float vsnap)
{
    float x = self->m_x, y = self->m_y;
    if (hsnap > 0) x = RoundHalfEven(x / hsnap) * hsnap;
    if (vsnap > 0) y = RoundHalfEven(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}

void Command_Wrap(CInstance* self, bool horizontal, bool vertical)
{
    if (!Run_Room) return;
    const CSprite* sprite = Sprite_Data(self->m_SpriteIndex);
    const float width = sprite ? float(sprite->m_width) * self->m_ImageScaleX : 0;
    const float height = sprite ? float(sprite->m_height) * self->m_ImageScaleY : 0;
    const float roomWidth = float(Run_Room->m_width), roomHeight = float(Run_Room->m_height);
    if (horizontal)
    {
        if (self->m_hspeed < 0 && self->m_x < 0) self->SetPosition(self->m_x + width + roomWidth, self->m_y);
        if (self->m_hspeed > 0 && self->m_x >= roomWidth)
            self->SetPosition(self->m_x - width - roomWidth, self->m_y);
    }
    if (vertical)
    {
        if (self->m_vspeed < 0 && self->m_y < 0)
            self->SetPosition(self->m_x, self->m_y + height + roomHeight);
        if (self->m_vspeed > 0 && self->m_y >= roomHeight)
            self->SetPosition(self->m_x, self->m_y - height - roomHeight);
    }
}

void Command_MoveTowards(CInstance* self, float x, float y, float speed)
{
    self->SetHspeed(x - self->m_x);
    self->SetVspeed(y - self->m_y);
    self->SetSpeed(speed);
}

namespace
{
// The step count of the contact and outside moves.
int32_t MoveSteps(float maxDistance)
{
    return maxDistance > 0 ? Instance_Nearest(maxDistance) : 1000;
}

// The same coordinate: equal, or both not a number (a direction that is not a number makes the
// position so after one step, and every later step leaves it so).
bool Same(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// One step's end, or false when the step leaves the position as it is: float positions far from
// the origin stop changing, and every later step would test the same place again.
bool StepMoves(const CInstance* self, float dx, float dy, float& x, float& y)
{
    x = self->m_x + dx;
    y = self->m_y + dy;
    return !Same(x, self->m_x) || !Same(y, self->m_y);
}

// Steps of the instance's box between it and the box `steps` steps further; kept within int
// range, past which no instance's box lies.
tagQXRECT SweptBox(const tagQXRECT& box, float dx, float dy, int32_t steps)
{
    constexpr double kFar = double(1 << 30);
    auto clamp = [](double value) { return int32_t(std::fmax(-kFar, std::fmin(kFar, value))); };
    const double ex = double(dx) * steps, ey = double(dy) * steps;
    return {clamp(std::fmin(double(box.left), box.left + ex)) - 1,
            clamp(std::fmin(double(box.top), box.top + ey)) - 1,
            clamp(std::fmax(double(box.right), box.right + ex)) + 1,
            clamp(std::fmax(double(box.bottom), box.bottom + ey)) + 1};
}

bool OnlySelf(CInstance* instance, void*)
{
    return instance == s_self;
}

// True when no tracked instance but self lies on the way of self's box over the next `steps`
// steps, so no step can be stopped.
bool NothingAhead(CInstance* self, float dx, float dy, int32_t steps)
{
    UpdateTree();
    RecomputeBox(self, true);
    s_self = self;
    return CollisionTree_Search(SweptBox(self->m_bbox, dx, dy, steps), OnlySelf, nullptr);
}
} // namespace

void Command_MoveContact(CInstance* self, bool all, float direction, float maxDistance)
{
    // Steps a maximum distance allows between looks at what lies ahead: a huge maximum in an
    // empty stretch goes on unchecked once nothing is left on the way, rather than testing each
    // of two billion positions.
    constexpr int32_t kLookAhead = 1024;
    const int32_t steps = MoveSteps(maxDistance);
    const float radians = direction * kDegToRad;
    const float dx = std::cos(radians), dy = -std::sin(radians);
    if (!FreeAt(self, all, self->m_x, self->m_y)) return;
    for (int32_t i = 0; i < steps; ++i)
    {
        if (i % kLookAhead == kLookAhead - 1 && NothingAhead(self, dx, dy, steps - i))
        {
            float x = self->m_x, y = self->m_y;
            for (; i < steps; ++i)
            {
                const float nextX = x + dx, nextY = y + dy;
                if (Same(nextX, x) && Same(nextY, y)) break;
                x = nextX;
                y = nextY;
            }
            self->SetPosition(x, y);
            return;
        }
        float x = 0, y = 0;
        if (!StepMoves(self, dx, dy, x, y) || !FreeAt(self, all, x, y)) return;
        self->SetPosition(x, y);
    }
}

void Command_MoveOutside(CInstance* self, bool all, float direction, float maxDistance)
{
    const int32_t steps = MoveSteps(maxDistance);
    const float radians = direction * kDegToRad;
    const float dx = std::cos(radians), dy = -std::sin(radians);
    for (int32_t i = 0; i < steps && !FreeAt(self, all, self->m_x, self->m_y); ++i)
    {
        float x = 0, y = 0;
        if (!StepMoves(self, dx, dy, x, y)) return;
        self->SetPosition(x, y);
    }
}

namespace
{
constexpr int32_t kBounceTests = 35;

// Free at distance `speed` from self's position in direction `degrees`.
bool FreeInDirection(CInstance* self, bool all, float degrees)
{
    const float radians = degrees * kDegToRad;
    return FreeAt(self, all, self->m_x + self->m_speed * std::cos(radians),
                  self->m_y - self->m_speed * std::sin(radians));
}

// Turns `angle` by `turn` degrees until the way is free, at most kBounceTests tests; true when
// the first test failed (a collision on that side).
bool ProbeSide(CInstance* self, bool all, float& angle, float turn)
{
    bool blocked = false;
    for (int32_t test = 0; test < kBounceTests && !FreeInDirection(self, all, angle); ++test)
    {
        blocked = true;
        angle += turn;
    }
    return blocked;
}
} // namespace

void Command_Bounce(CInstance* self, bool precise, bool all)
{
    bool collided = false;
    if (!FreeAt(self, all, self->m_x, self->m_y))
    {
        self->SetPosition(self->m_xprevious, self->m_yprevious);
        collided = true;
    }
    if (!precise)
    {
        const float x = self->m_x, y = self->m_y, h = self->m_hspeed, v = self->m_vspeed;
        const bool freeH = FreeAt(self, all, x + h, y);
        const bool freeV = FreeAt(self, all, x, y + v);
        const bool freeD = FreeAt(self, all, x + h, y + v);
        // Blocked along one axis only: that component turns; blocked along both, or only
        // diagonally (a corner): both turn.
        bool reverseH = false, reverseV = false;
        if (freeH != freeV)
            (freeH ? reverseV : reverseH) = true;
        else if (!freeH || !freeD)
            reverseH = reverseV = true;
        if (reverseH) self->SetHspeed(-h);
        if (reverseV) self->SetVspeed(-v);
        return;
    }
    // The direction brought to a multiple of 10, then probed clockwise and anticlockwise.
    const float e = RoundHalfEven(self->m_direction * 0.1f) * 10;
    float clockwise = e - 10, anticlockwise = e + 10;
    collided |= ProbeSide(self, all, clockwise, -10);
    collided |= ProbeSide(self, all, anticlockwise, 10);
    if (collided) self->SetDirection(180 - e + clockwise + anticlockwise);
}

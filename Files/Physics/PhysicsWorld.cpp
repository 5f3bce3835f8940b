// The physics world: life, the update, contacts and their dispatch, collision categories and
// bodies.
#include "Files/Physics/PhysicsWorld.h"

#include <algorithm>
#include <cstdio>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsBox2D.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Room/Room_Class.h"

namespace
{

// Falls back to an empty string for a null instance, type or name, so callers can pass the result
// straight to a %s format.
const char* ObjectName(const CInstance* instance)
{
    const CObjectVT* type = instance ? instance->m_pObject : nullptr;
    return type && type->m_pName ? type->m_pName : "";
}

// A fixture's shape made in the library's terms from the fixture's own.
struct LibraryShape
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    b2EdgeShape edge;
    b2ChainShape chain;
    // Points at one of the four shapes above, inside this same struct. A copied LibraryShape would
    // still point into the original, so it is filled in place through a reference.
    const b2Shape* shape = nullptr;
};

// Picks the library shape for the fixture's kind and checks the dimensions before the library sees
// them, as its own answer to bad geometry is an assertion. Lengths are used as they stand, with no
// scaling here. On false, out.shape has not been set.
bool MakeShape(const CPhysicsFixture& fixture, LibraryShape& out)
{
    std::vector<b2Vec2> points;
    for (const PhysicsPoint& point : fixture.m_points)
        points.emplace_back(point.x, point.y);
    const int32_t count = int32_t(points.size());
    switch (fixture.m_shape)
    {
    case PhysicsShapeKind::Circle:
        // A radius of exactly 0 passes; a negative one is refused.
        if (!CheckLengths(fixture.m_radius) ||
            !PhysicsCheck(fixture.m_radius >= 0, L"a circle shape's radius is negative"))
            return false;
        out.circle.m_radius = fixture.m_radius;
        out.shape = &out.circle;
        return true;
    case PhysicsShapeKind::Box:
    {
        const float hx = fixture.m_halfWidth, hy = fixture.m_halfHeight;
        // These corners serve only the acceptance check, since SetAsBox builds its own from the
        // half sizes. Half sizes 2 and 1 give (-2,-1), (2,-1), (2,1), (-2,1).
        const b2Vec2 corners[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
        if (!CheckLengths(hx, hy) ||
            !PhysicsCheck(hx > 0 && hy > 0 && PolygonAcceptable(corners, 4), L"a box shape has no area"))
            return false;
        out.polygon.SetAsBox(hx, hy);
        out.shape = &out.polygon;
        return true;
    }
    case PhysicsShapeKind::Edge:
        if (!PhysicsCheck(ChainAcceptable(points.data(), count, false),
                          L"an edge shape's points lie too close together or beyond reach"))
            return false;
        // An edge uses the first two points and ignores further ones. Two-sided means that bodies
        // collide with it from either side.
        out.edge.SetTwoSided(points[0], points[1]);
        out.shape = &out.edge;
        return true;
    case PhysicsShapeKind::Polygon:
        if (!PhysicsCheck(
                PolygonAcceptable(points.data(), count),
                L"a polygon shape's points enclose no area (collinear or repeated) or lie beyond reach"))
            return false;
        // The library builds the convex hull of the points, so a dent in the outline is filled in
        // and the stored vertex order may differ from the fixture's.
        out.polygon.Set(points.data(), count);
        out.shape = &out.polygon;
        return true;
    case PhysicsShapeKind::Chain:
        if (!PhysicsCheck(ChainAcceptable(points.data(), count, fixture.m_closed),
                          L"a chain shape needs 2 points (a loop 3) spaced apart and within reach"))
            return false;
        // A loop joins its last point to the first by itself, so the list need not repeat the
        // first. An open chain must also be given neighbours beyond its two ends, and here each
        // end point stands in for its own.
        if (fixture.m_closed)
            out.chain.CreateLoop(points.data(), count);
        else
            out.chain.CreateChain(points.data(), count, points.front(), points.back());
        out.shape = &out.chain;
        return true;
    default:
        // Reached by the None kind too, though CreateBody reports that one with an error of its
        // own before calling here.
        return false;
    }
}
} // namespace

// Collects the contacts of the library step: sensors when they begin, solid contacts after each
// sub-step that solved them.
class CRunnerContactListener final : public b2ContactListener
{
public:
    explicit CRunnerContactListener(CPhysicsWorld* world) : m_world(world) {}
    void BeginContact(b2Contact* contact) override
    {
        // The library does not solve sensor contacts, so PostSolve is not called for them and this
        // is where they are caught. A sensor overlap is therefore recorded when it starts, not on
        // each update that it lasts. Solid contacts are left to PostSolve, or they would be
        // recorded twice.
        if (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor())
            m_world->RegisterContactResult(contact);
    }
    void PostSolve(b2Contact* contact, const b2ContactImpulse*) override
    {
        // Called again for the same contact in each sub-step that solves it; RegisterContactResult
        // folds these calls into one entry for the pair.
        m_world->RegisterContactResult(contact);
    }

private:
    CPhysicsWorld* m_world;
};

// The group rule of the library over 32-bit category and mask words.
class CRunnerContactFilter final : public b2ContactFilter
{
public:
    bool ShouldCollide(b2Fixture* a, b2Fixture* b) override
    {
        const int16_t groupA = a->GetFilterData().groupIndex, groupB = b->GetFilterData().groupIndex;
        // A shared non-zero group overrides the categories: 3 and 3 always collide, -3 and -3 do
        // not. Groups 3 and 5, or 0 and 0, fall through to the masks.
        if (groupA == groupB && groupA != 0) return groupA > 0;
        // Both sides must accept each other, which is why BuildCollisionBits sets the masks of
        // both slots. A fixture whose category and mask are 0 collides only through a shared
        // positive group.
        return (FixtureCategory(a) & FixtureMask(b)) != 0 && (FixtureCategory(b) & FixtureMask(a)) != 0;
    }
};

CPhysicsObject* BodyWrapper(b2Body* body)
{
    CInstance* instance = BodyInstance(body);
    CPhysicsObject* wrapper = instance ? instance->m_pPhysicsObject : nullptr;
    // The wrapper must point back at this very body. Otherwise the result is null, and the loops
    // over the world's bodies skip it.
    return wrapper && wrapper->m_pBody == body ? wrapper : nullptr;
}

size_t CPhysicsWorld::PairHash::operator()(const PairKey& key) const
{
    // The two addresses are mixed differently, so swapping them would generally change the hash.
    // Keys must be built with the lower address first, as RegisterContactResult does.
    const uint64_t low = uint64_t(reinterpret_cast<uintptr_t>(key.low));
    const uint64_t high = uint64_t(reinterpret_cast<uintptr_t>(key.high));
    return size_t((low * 0x9E3779B97F4A7C15ull) ^ (high + 0x632BE59BD9B4E019ull + (low << 6) + (low >> 2)));
}

// ---------------------------------------------------------------------------------------------
// Life

CPhysicsWorld::CPhysicsWorld(float scale, int32_t updateSpeed)
    : m_scale(scale), m_updateSpeed(updateSpeed), m_iterations(10)
{
    m_world = new b2World(b2Vec2(0, 10));
    Init();
}

CPhysicsWorld::CPhysicsWorld(const CPhysicsWorld& other)
    : m_scale(other.m_scale), m_updateSpeed(other.m_updateSpeed), m_iterations(other.m_iterations)
{
    // A copy takes the scale, update speed, iterations and gravity only. Bodies, joints, contacts
    // and collision categories are not carried over, and the copy starts unpaused.
    m_world = new b2World(other.m_world->GetGravity());
    Init();
}

// Shared by both constructors, and needs m_world to exist already. The library keeps plain
// pointers to the listener, filter and debug renderer, so these must stay alive for as long as it
// may call them.
void CPhysicsWorld::Init()
{
    m_paused = false;
    m_validCollision = nullptr;
    m_particles = std::make_unique<LiquidParticles>();
    m_listener = std::make_unique<CRunnerContactListener>(this);
    m_filter = std::make_unique<CRunnerContactFilter>();
    m_debugRender = std::make_unique<CPhysicsDebugRender>(this);
    m_world->SetContactListener(m_listener.get());
    m_world->SetContactFilter(m_filter.get());
    m_world->SetDebugDraw(m_debugRender.get());
    // Forces act through every sub-step of an update and are cleared after the last.
    m_world->SetAutoClearForces(false);
    for (CollisionCategory& slot : m_categories)
        slot = CollisionCategory{};
}

CPhysicsWorld::~CPhysicsWorld()
{
    m_particles.reset();
    // Destroying a touching body makes the library report the end of its contacts, so the listener
    // is detached before the bodies go. The recorded contacts hold plain fixture pointers and are
    // dropped for the same reason. The library world goes last, because bodies and joints are
    // destroyed through it.
    m_world->SetContactListener(nullptr);
    m_contacts.clear();
    m_contactIndex.clear();
    DestroyBodies();
    DestroyJoints();
    delete m_world;
}

bool CPhysicsWorld::ScaleAcceptable(float scale)
{
    // The scale is also a divisor when positions go back to the room, so 0 cannot be allowed.
    return PhysicsCheck(Finite(scale) && scale > 0, L"a physics world's scale must be a number above 0");
}

bool CPhysicsWorld::ms_relaxedAssertions = false;
char CPhysicsWorld::ms_debugTraceMsg[512] = "";

void CPhysicsWorld::SetDebugMode()
{
    // Until this has run, SetTraceMsg stores nothing and assertion messages carry no object name.
    ms_relaxedAssertions = true;
    ms_debugTraceMsg[0] = '\0';
}

void CPhysicsWorld::SetTraceMsg(const char* text)
{
    if (!ms_relaxedAssertions) return;
    // At most 511 characters are copied, which with the terminator fills the 512-byte buffer
    // exactly. A null text clears the message.
    std::snprintf(ms_debugTraceMsg, sizeof ms_debugTraceMsg, "%.511s", text ? text : "");
}

void CPhysicsWorld::quixal_b2relassert(bool condition, const wchar_t* message)
{
    if (condition) return;
    char text[1024];
    // CreateBody stores the object's name as the trace text, so in debug mode a failed assertion
    // names the object whose fixture was last being bound.
    std::snprintf(text, sizeof text, "%ls %s", message ? message : L"", ms_debugTraceMsg);
    // The text goes through %s so that a percent sign within it is not read as a format.
    QXError("%s", text);
}

void CPhysicsWorld::SetGravity(float x, float y)
{
    if (!CheckFinite(x, y)) return;
    m_world->SetGravity(b2Vec2(x, y));
    if (x == 0 && y == 0) return;
    // The library does not move sleeping bodies, so they would hang in place under the new gravity
    // unless woken. Zero gravity gives a resting body no reason to move, hence the early return
    // above. Static and kinematic bodies do not respond to gravity.
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody) body->SetAwake(true);
}

void CPhysicsWorld::GetGravity(float& x, float& y) const
{
    const b2Vec2 gravity = m_world->GetGravity();
    x = gravity.x;
    y = gravity.y;
}

b2Body* CPhysicsWorld::FirstBody() const
{
    return m_world->GetBodyList();
}

// ---------------------------------------------------------------------------------------------
// The update

void CPhysicsWorld::Update(int32_t frameRate, bool advancePaths)
{
    ProfileBlock profile(kProfileSection, kSectionPhysicsWorldUpdate);
    if (frameRate <= 0) return;
    // Paths advance even while the physics is paused; only the simulation below stops.
    if (advancePaths) UpdatePaths();
    if (m_paused) return;
    PreProcess();
    const float perSecond = float(m_updateSpeed);
    // Splits one frame into sub-steps of at most 1 / m_updateSpeed seconds that add up to 1 /
    // frameRate. With an update speed of 60 and 40 frames per second c starts at 1.5, giving steps
    // of 1/60 and 0.5/60, together 1/40. At 120 frames per second c is 0.5 and there is a single
    // step of 1/120.
    for (float c = perSecond / float(frameRate); c > 0; c -= 1)
        SubStep(c > 1 ? 1 / perSecond : c / perSecond);
    m_world->ClearForces();
    // Instances get their new positions before any collision event runs, so handlers see where the
    // bodies ended up. The events wait until the steps are over because the library is locked
    // during a step and refuses to create or destroy bodies then.
    TransferPhysicalPositions();
    DispatchContactEvents();
}

void CPhysicsWorld::SubStep(float seconds)
{
    // The same count serves for velocity and position iterations. The particles follow with the
    // same time and gravity, after the bodies have moved.
    m_world->Step(seconds, m_iterations, m_iterations);
    const b2Vec2 gravity = m_world->GetGravity();
    m_particles->Step(m_world, seconds, gravity.x, gravity.y);
}

void CPhysicsWorld::UpdatePaths()
{
    if (!Run_Room) return;
    CInstance* next = nullptr;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = next)
    {
        // Read before the end-of-path event, which runs user code that may take this instance out
        // of the list.
        next = instance->m_pNext;
        const CInstancePathAndTimeline* record = instance->m_pPathAndTimeline;
        if (!record || record->m_pathIndex < 0) continue;
        if (instance->Adapt_Path()) Perform_Event(instance, instance, EVENT_OTHER, EVENT_OTHER_END_OF_PATH);
        // Fetched after the event, so a body that the event gave to the instance or took from it
        // is seen correctly.
        CPhysicsObject* body = instance->m_pPhysicsObject;
        // Static and kinematic bodies are carried along the path: at scale 0.1 an instance at x
        // 200 puts its body at 20. A dynamic body is left to the solver.
        if (body && body->BodyType() != b2_dynamicBody)
            body->SetPosition(instance->m_x * m_scale, instance->m_y * m_scale);
    }
}

void CPhysicsWorld::PreProcess()
{
    m_contacts.clear();
    m_contactIndex.clear();
    b2Body* next = nullptr;
    for (b2Body* body = m_world->GetBodyList(); body; body = next)
    {
        // Taken first because this body may be destroyed below.
        next = body->GetNext();
        CPhysicsObject* wrapper = BodyWrapper(body);
        if (!wrapper) continue;
        CInstance* instance = BodyInstance(body);
        // Instances marked for removal lose their body here, before the sub-steps, so it takes no
        // part in them. The instance's pointer is cleared before the delete so that nothing
        // reaches the dead wrapper through it.
        if (instance->Marked())
        {
            // Its joints go with it; no other body does, so `next` stays.
            instance->m_pPhysicsObject = nullptr;
            delete wrapper;
            continue;
        }
        // The position at the start of the whole update, not of each sub-step.
        wrapper->m_prevX = body->GetPosition().x;
        wrapper->m_prevY = body->GetPosition().y;
    }
}

void CPhysicsWorld::ApplyVisualOffset(float angle, float offsetX, float offsetY, float& outX, float& outY)
{
    if (offsetX == 0 && offsetY == 0)
    {
        outX = outY = 0;
        return;
    }
    const b2Vec2 rotated = Rotated(b2Vec2(offsetX, offsetY), angle);
    outX = rotated.x;
    outY = rotated.y;
}

void CPhysicsWorld::TransferPhysicalPositions()
{
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
    {
        const CPhysicsObject* wrapper = BodyWrapper(body);
        if (!wrapper) continue;
        CInstance* instance = BodyInstance(body);
        const float angle = body->GetAngle();
        float ox, oy;
        // Undoes the placement made in CreateBody, with the offset turned by the body's present
        // angle. At scale 0.1, angle 0 and offset 8, an instance at x 100 has its body at (100 -
        // 8) * 0.1 = 9.2, and 9.2 / 0.1 + 8 gives 100 again.
        ApplyVisualOffset(angle, wrapper->m_visualOffsetX, wrapper->m_visualOffsetY, ox, oy);
        // The setters mark the bounding box out of date for the collision tree.
        instance->SetPosition(body->GetPosition().x / m_scale + ox, body->GetPosition().y / m_scale + oy);
        instance->SetImageAngle(angle * kImageAngleFromBody);
    }
}

void CPhysicsWorld::DispatchContactEvents()
{
    // Whatever an event raises, the update's contacts and the collision data go with it.
    struct Done
    {
        CPhysicsWorld& world;
        ~Done()
        {
            world.m_contacts.clear();
            world.m_validCollision = nullptr;
        }
    } done{*this};
    // The index holds positions within m_contacts, which the loop below starts to shrink.
    m_contactIndex.clear();
    ValidCollision current;
    while (!m_contacts.empty())
    {
        // The entry is copied and removed before any event runs, so handlers that alter m_contacts
        // cannot disturb the one in hand. Pairs are handled last registered first.
        current.entry = m_contacts.back();
        m_contacts.pop_back();
        // A fixture destroyed by an earlier event was set to null by InvalidateFixture; its
        // remaining contacts are passed over.
        if (!current.entry.fixtureA || !current.entry.fixtureB) continue;
        CInstance* a = BodyInstance(current.entry.fixtureA->GetBody());
        CInstance* b = BodyInstance(current.entry.fixtureB->GetBody());
        current.instanceA = a;
        current.instanceB = b;
        // Points at a local, so it is valid only while the two events below run. The contact
        // queries read it from inside those events.
        m_validCollision = &current;
        if (a && b && !a->Marked() && !b->Marked())
        {
            // Each instance receives its own event, named by the other's object index, and both
            // events see the same collision data.
            Perform_Event(a, b, EVENT_COLLISION, b->m_ObjectIndex);
            Perform_Event(b, a, EVENT_COLLISION, a->m_ObjectIndex);
        }
        m_validCollision = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------
// Contacts

void CPhysicsWorld::RegisterContactResult(b2Contact* contact)
{
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    b2WorldManifold world;
    contact->GetWorldManifold(&world);
    ContactManifold manifold;
    // The library keeps no contact points for sensors, so a sensor pair has a count of 0 and point
    // queries on it find nothing.
    manifold.pointCount = contact->GetManifold()->pointCount;
    manifold.normalX = world.normal.x;
    manifold.normalY = world.normal.y;
    for (int32_t i = 0; i < 2; ++i)
    {
        manifold.pointX[i] = world.points[i].x;
        manifold.pointY[i] = world.points[i].y;
    }
    // The key is ordered by address, so a pair has one entry whichever fixture the library calls
    // A. The stored value is the position that a new entry is about to take; for a known pair
    // nothing is inserted and the earlier position comes back.
    const auto [at, added] =
        m_contactIndex.try_emplace(PairKey{std::min(a, b), std::max(a, b)}, int32_t(m_contacts.size()));
    if (added)
    {
        ContactEntry& entry = m_contacts.emplace_back();
        entry.manifoldCount = 1;
        entry.fixtureA = a;
        entry.fixtureB = b;
        entry.manifolds[0] = manifold;
        return;
    }
    ContactEntry& entry = m_contacts[size_t(at->second)];
    // A pair gathers several manifolds over several sub-steps, or when a body touches several
    // segments of one chain, as each segment is a contact of its own. Those beyond the limit are
    // dropped with a warning; the pair still gets its events.
    if (entry.manifoldCount >= kContactManifoldLimit)
    {
        dbg_csol->Output("WARNING: Too many manifolds in collision\n");
        return;
    }
    entry.manifolds[entry.manifoldCount++] = manifold;
}

void CPhysicsWorld::InvalidateFixture(const b2Fixture* fixture)
{
    // Entries are blanked rather than erased, so the positions stored in m_contactIndex stay
    // right.
    for (ContactEntry& entry : m_contacts)
    {
        if (entry.fixtureA == fixture) entry.fixtureA = nullptr;
        if (entry.fixtureB == fixture) entry.fixtureB = nullptr;
    }
}

const ValidCollision* CPhysicsWorld::GetValidCollisionData(const CInstance* instance) const
{
    // There is data only during a collision event, and only for the two instances in it; anyone
    // else gets null.
    if (!m_validCollision || !instance) return nullptr;
    if (instance != m_validCollision->instanceA && instance != m_validCollision->instanceB) return nullptr;
    return m_validCollision;
}

int32_t CPhysicsWorld::GetCurrentContactPointCount(const CInstance* instance) const
{
    const ValidCollision* collision = GetValidCollisionData(instance);
    if (!collision) return 0;
    int32_t points = 0;
    for (int32_t i = 0; i < collision->entry.manifoldCount; ++i)
        points += collision->entry.manifolds[i].pointCount;
    return points;
}

namespace
{
// The manifold holding point n of a collision (points counted across the manifolds in order) and
// n's place in it; null when there is no point n.
const ContactManifold* ManifoldOfPoint(const ValidCollision* collision, int32_t n, int32_t& place)
{
    if (!collision || n < 0) return nullptr;
    int32_t before = 0;
    for (int32_t i = 0; i < collision->entry.manifoldCount; ++i)
    {
        const ContactManifold& manifold = collision->entry.manifolds[i];
        // With manifolds of 2 and 1 points, n = 2 fails 2 < 2 in the first, then passes 2 < 3 in
        // the second, where its place is 2 - 2 = 0.
        if (n < before + manifold.pointCount)
        {
            place = n - before;
            return &manifold;
        }
        before += manifold.pointCount;
    }
    return nullptr;
}
} // namespace

bool CPhysicsWorld::GetCurrentContactPosition(const CInstance* instance, int32_t n, float& x, float& y) const
{
    int32_t place = 0;
    const ContactManifold* manifold = ManifoldOfPoint(GetValidCollisionData(instance), n, place);
    if (!manifold) return false;
    // Contact points are held in physics units and go back to room units here. When there is no
    // point n, x and y are left as they were.
    x = manifold->pointX[place] / m_scale;
    y = manifold->pointY[place] / m_scale;
    return true;
}

bool CPhysicsWorld::GetCurrentContactNormal(const CInstance* instance, int32_t n, float& x, float& y) const
{
    int32_t place = 0;
    const ContactManifold* manifold = ManifoldOfPoint(GetValidCollisionData(instance), n, place);
    if (!manifold) return false;
    // A normal is a direction, so it is not scaled, and all points of one manifold share it.
    x = manifold->normalX;
    y = manifold->normalY;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Collision categories

int32_t CPhysicsWorld::GetCollisionCategory(int32_t objectIndex) const
{
    for (int32_t slot = 0; slot < kCollisionCategoryCount; ++slot)
        if (m_categories[slot].objectIndex == objectIndex) return slot;
    return -1;
}

int32_t CPhysicsWorld::AssignCollisionCategory(int32_t objectIndex)
{
    const int32_t existing = GetCollisionCategory(objectIndex);
    if (existing >= 0) return existing;
    for (int32_t slot = 0; slot < kCollisionCategoryCount; ++slot)
    {
        if (m_categories[slot].objectIndex != -1) continue;
        // Each slot owns one bit, so slot 3 has category 8. The mask starts empty and is filled by
        // BuildCollisionBits.
        m_categories[slot] = CollisionCategory{objectIndex, uint64_t(1) << slot, 0};
        return slot;
    }
    const CObjectVT* type = Object_GetType(objectIndex);
    QXError(
        "Unable to assign a collision category for object %s.\nConsider using parenting to reduce collision "
        "overheads where possible.",
        type && type->m_pName ? type->m_pName : "");
    return -1;
}

// Lets an object share an ancestor's category and so save slots. It climbs while the parent has as
// many collision pairs as the object itself; only the counts are compared, not the partners. With
// 3 pairs on the object, 3 on its parent and 2 on its grandparent, the parent is returned.
int32_t CPhysicsWorld::FindBaseObjectForCollisions(int32_t objectIndex, int32_t partners) const
{
    int32_t base = objectIndex;
    const CObjectVT* type = Object_GetType(objectIndex);
    // A parent chain is at most as long as the object table (a looping one stops there).
    for (int32_t steps = 0; type && steps < g_ObjectNumber; ++steps)
    {
        const int32_t parent = type->m_ParentIndex;
        if (parent < 0 || !Object_GetType(parent)) break;
        int32_t pairs = 0;
        for (int32_t i = 0; i < obj_col_numb; ++i)
        {
            const ObjectCollisionPair& pair = obj_col_pairs[i];
            if ((pair.m_First == parent && pair.m_Second != -1) ||
                (pair.m_Second == parent && pair.m_First != -1))
                ++pairs;
        }
        if (pairs != partners) break;
        base = parent;
        type = Object_GetType(parent);
    }
    return base;
}

int32_t CPhysicsWorld::BuildCollisionBits(int32_t objectIndex, bool* failed)
{
    if (failed) *failed = false;
    std::vector<int32_t> partners;
    for (int32_t i = 0; i < obj_col_numb; ++i)
    {
        const ObjectCollisionPair& pair = obj_col_pairs[i];
        if (pair.m_First == objectIndex)
            partners.push_back(pair.m_Second);
        else if (pair.m_Second == objectIndex)
            partners.push_back(pair.m_First);
    }
    // An object with no collision pairs needs no slot. This -1 leaves failed false, unlike the -1
    // below for a full table.
    if (partners.empty()) return -1;
    const int32_t base = FindBaseObjectForCollisions(objectIndex, int32_t(partners.size()));
    const int32_t slot = AssignCollisionCategory(base);
    if (slot < 0)
    {
        if (failed) *failed = true;
        return -1;
    }
    CollisionCategory& own = m_categories[slot];
    for (int32_t partner : partners)
        for (CollisionCategory& other : m_categories)
        {
            if (other.objectIndex != partner) continue;
            // Both directions are set because the filter wants both. Between slots 0 and 2, the
            // first mask gains 4 and the second gains 1. A partner that holds no slot is passed
            // over, and an object paired with itself just adds its own bit.
            const uint64_t ownMask = own.mask | other.category, otherMask = other.mask | own.category;
            // Existing fixtures carry copies of these words, so a real change must be passed on to
            // them by UpdateInstantiatedShapesCollisionBits.
            if (ownMask != own.mask || otherMask != other.mask) m_categoriesChanged = true;
            own.mask = ownMask;
            other.mask = otherMask;
        }
    return slot;
}

void CPhysicsWorld::UpdateInstantiatedShapesCollisionBits()
{
    if (!m_categoriesChanged) return;
    m_categoriesChanged = false;
    for (b2Body* body = m_world->GetBodyList(); body; body = body->GetNext())
    {
        const CPhysicsObject* wrapper = BodyWrapper(body);
        // A body made without a category keeps the zero words it was given, and -1 must not be
        // used as an index.
        if (!wrapper || wrapper->m_collisionCategory < 0) continue;
        const CollisionCategory& slot = m_categories[wrapper->m_collisionCategory];
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            SetFixtureFilterWords(fixture, uint32_t(slot.category), uint32_t(slot.mask));
    }
}

// ---------------------------------------------------------------------------------------------
// Bodies

int32_t CPhysicsWorld::CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY)
{
    if (!fixture || !instance) return -1;
    const char* name = ObjectName(instance);
    SetTraceMsg(name);
    if (!fixture->Finalise(instance)) return -1;
    if (fixture->m_shape == PhysicsShapeKind::None)
    {
        QXError("No fixture shape data present for %s\n", name);
        return -1;
    }
    LibraryShape shape;
    if (!MakeShape(*fixture, shape)) return -1;
    const float angle = instance->m_ImageAngle * kBodyAngleFromImage;
    CPhysicsObject* wrapper = instance->m_pPhysicsObject;
    // Everything is checked before the instance or the library is touched. The lock check matters
    // because the library cannot create bodies or fixtures in the middle of a step.
    if (!CheckFinite(fixture->m_density, fixture->m_friction, fixture->m_restitution,
                     fixture->m_linearDamping, fixture->m_angularDamping, angle) ||
        !CheckLengths(instance->m_x * m_scale, instance->m_y * m_scale, offsetX * m_scale,
                      offsetY * m_scale) ||
        !PhysicsCheck(fixture->m_density >= 0, L"a fixture's density is negative") ||
        !PhysicsCheck(fixture->m_linearDamping >= 0 && fixture->m_angularDamping >= 0,
                      L"a fixture's damping is negative") ||
        !PhysicsCheck(!wrapper || wrapper->m_pWorld == this,
                      L"the instance's body belongs to another world") ||
        !CheckUnlocked(m_world))
        return -1;

    bool failed = false;
    // Comes after the checks above so that a call they refuse does not use up a category slot.
    const int32_t slot = BuildCollisionBits(instance->m_ObjectIndex, &failed);
    if (failed) return -1;
    fixture->m_collisionCategory = slot >= 0 ? uint32_t(m_categories[slot].category) : 0;
    fixture->m_collisionMask = slot >= 0 ? uint32_t(m_categories[slot].mask) : 0;

    b2FixtureDef def;
    def.shape = shape.shape;
    def.friction = fixture->m_friction;
    def.restitution = fixture->m_restitution;
    def.density = fixture->m_density;
    def.isSensor = fixture->m_sensor;
    def.filter.groupIndex = fixture->m_collisionGroup;
    // The category and mask travel in the fixture's user data because the library's own filter
    // fields hold just 16 bits each.
    def.userData.pointer = FilterWords(fixture->m_collisionCategory, fixture->m_collisionMask);
    // Density decides first: 0.5 with the kinematic flag set still gives a dynamic body. The flag
    // counts only at density 0.
    const b2BodyType type = fixture->m_density > 0 ? b2_dynamicBody
                            : fixture->m_kinematic ? b2_kinematicBody
                                                   : b2_staticBody;

    if (wrapper)
    {
        // One more fixture on the body, at its origin; the offset is not used.
        b2Body* body = wrapper->m_pBody;
        // A body that has fixtures keeps its type whatever the new one asks for; one with none
        // left takes the type the new fixture implies.
        const b2BodyType bodyType = body->GetFixtureList() ? body->GetType() : type;
        if (bodyType == b2_dynamicBody && def.density > 0)
        {
            // The library derives mass from all fixtures together, so the new shape is tested
            // along with those already there, and before it is added, so that a refusal leaves the
            // body unchanged.
            std::vector<ShapeDensity> shapes{{shape.shape, def.density}};
            for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
                shapes.push_back({f->GetShape(), f->GetDensity()});
            if (!PhysicsCheck(MassDataAcceptable(shapes, body->IsFixedRotation()),
                              L"the body's mass would have no rotational inertia"))
                return -1;
        }
        if (!body->GetFixtureList()) body->SetType(type);
        return wrapper->GetFixtureIndex(body->CreateFixture(&def));
    }

    if (type == b2_dynamicBody)
    {
        const ShapeDensity shapes[] = {{shape.shape, def.density}};
        if (!PhysicsCheck(MassDataAcceptable(shapes, false),
                          L"the body's mass would have no rotational inertia"))
            return -1;
    }
    b2BodyDef bd;
    bd.type = type;
    bd.angle = angle;
    bd.linearDamping = fixture->m_linearDamping;
    bd.angularDamping = fixture->m_angularDamping;
    bd.awake = fixture->m_awake;
    bd.allowSleep = true;
    bd.enabled = true;
    bd.fixedRotation = false;
    bd.bullet = false;
    bd.gravityScale = 1;
    // The way back from a library body to its instance, which BodyWrapper and the contact events
    // depend on.
    bd.userData.pointer = reinterpret_cast<uintptr_t>(instance);
    float ox, oy;
    ApplyVisualOffset(angle, offsetX, offsetY, ox, oy);
    // The body sits at the instance's position less the rotated offset, the reverse of
    // TransferPhysicalPositions.
    bd.position.Set((instance->m_x - ox) * m_scale, (instance->m_y - oy) * m_scale);
    b2Body* body = m_world->CreateBody(&bd);
    // The library clones the shape, so the local LibraryShape may go out of scope afterwards.
    b2Fixture* made = body->CreateFixture(&def);
    wrapper = new CPhysicsObject(this, body, offsetX, offsetY, slot);
    instance->m_pPhysicsObject = wrapper;
    const int32_t index = wrapper->GetFixtureIndex(made);
    // Must follow the assignment to the instance, since BodyWrapper finds a body only through it.
    // Older bodies whose masks gained a bit from this object are brought up to date here.
    UpdateInstantiatedShapesCollisionBits();
    return index;
}

void CPhysicsWorld::DestroyBody(CPhysicsObject* body)
{
    delete body;
}

bool CPhysicsWorld::TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const
{
    const CPhysicsObject* bodyA = a ? a->m_pPhysicsObject : nullptr;
    const CPhysicsObject* bodyB = b ? b->m_pPhysicsObject : nullptr;
    if (!bodyA || !bodyB || !bodyA->m_pBody->GetFixtureList() || !CheckLengths(x, y) || !CheckFinite(angle))
        return false;
    // Body a is tested as though it stood at x, y and angle, in physics units and radians, without
    // being moved; b is taken where it is. Categories and groups play no part.
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    const b2Transform& other = bodyB->m_pBody->GetTransform();
    for (const b2Fixture* fa = bodyA->m_pBody->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = bodyB->m_pBody->GetFixtureList(); fb; fb = fb->GetNext())
            if (b2TestOverlap(fa->GetShape(), 0, fb->GetShape(), 0, placed, other)) return true;
    return false;
}

void CPhysicsWorld::DestroyBodies()
{
    b2Body* next = nullptr;
    for (b2Body* body = m_world->GetBodyList(); body; body = next)
    {
        // The library frees the body along with its place in the list, so the next one is read
        // first. Bodies without a wrapper are left to the deletion of the world.
        next = body->GetNext();
        CPhysicsObject* wrapper = BodyWrapper(body);
        if (!wrapper) continue;
        BodyInstance(body)->m_pPhysicsObject = nullptr;
        delete wrapper;
    }
}

void CPhysicsWorld::DestroyJoints()
{
    // Runs after the bodies have gone and while the library world still exists, to clear the joint
    // ids still listed for this world.
    for (int32_t id : CPhysicsJointFactory::JointsOf(this))
        DeleteJoint(id);
}

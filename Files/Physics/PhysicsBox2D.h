#pragma once
// The physics module's own view of the physics library: the one header that includes it, for the
// module's sources only (the include rule keeps the library's headers inside Files/Physics).
//
// The library checks its preconditions with assertions that end the process, so every value a
// script can reach is checked here first: PhysicsCheck refuses what the library would assert on,
// raising the relaxed-assertion error in debug mode and otherwise printing one debug-console
// line, and the caller then makes nothing. The shape checks repeat the library's own hull and
// area computations, so they accept exactly the outlines the library accepts.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdint>
#include <span>

class CInstance;

// Body angles (radians, counter-clockwise with y up) against image angles (degrees, y down: the
// sign flips), and the plain degree conversions of the built-ins and variables.
constexpr float kBodyAngleFromImage = -0.017453294f;
constexpr float kImageAngleFromBody = -57.2957763671875f;
constexpr float kRadiansPerDegree = 0.017453294f;
constexpr float kDegreesPerRadian = 57.295776f;

// True when `ok`; otherwise reports `what` (debug mode: the relaxed-assertion error "%ls %s"
// with the trace text; else one debug-console line) and answers false: the caller refuses.
bool PhysicsCheck(bool ok, const wchar_t* what);

inline bool Finite(float value)
{
    return std::isfinite(value);
}
template <typename... Values> bool AllFinite(Values... values)
{
    return (Finite(values) && ...);
}
// The check that every number reaching the library is a finite number.
template <typename... Values> bool CheckFinite(Values... values)
{
    return PhysicsCheck(AllFinite(values...), L"a physics value is not a finite number");
}
// Positions and lengths (metres) the library is given stay within this distance of the origin:
// far beyond it floats lose the precision the library's continuous collision needs, and its
// time-of-impact solver asserts.
constexpr float kMaxPhysicsLength = 1.0e5f;
inline bool InReach(float metres)
{
    return std::fabs(metres) <= kMaxPhysicsLength; // false for not-a-number too
}
template <typename... Values> bool CheckLengths(Values... values)
{
    return PhysicsCheck((InReach(values) && ...),
                        L"a physics position or length is not a number within 100000 metres");
}
// The library takes no change while it steps the world.
bool CheckUnlocked(const b2World* world);

// Whether `count` points (metres) make a polygon the library accepts: 3 to 8 points in reach whose
// welded hull has at least 3 vertices, edges of non-zero length and an area.
bool PolygonAcceptable(const b2Vec2* points, int32_t count);
// Whether `count` points make a chain the library accepts: in reach, at least 2 (3 for a loop),
// each step longer than the linear slop (the closing step too for a loop).
bool ChainAcceptable(const b2Vec2* points, int32_t count, bool loop);
// Whether a dynamic body's mass from `shapes` (each with its density, in the order the library
// walks the body's fixtures) leaves a positive rotational inertia about its centre, as the
// library asserts when it recomputes the mass.
struct ShapeDensity
{
    const b2Shape* shape;
    float density;
};
bool MassDataAcceptable(std::span<const ShapeDensity> shapes, bool fixedRotation);

// The 32-bit collision category and mask of a fixture, kept in its user data (the library's own
// filter words are 16 bits): category in the low half, mask in the high half.
inline uintptr_t FilterWords(uint32_t category, uint32_t mask)
{
    return uintptr_t(uint64_t(mask) << 32 | category);
}
inline uint32_t FixtureCategory(b2Fixture* fixture)
{
    return uint32_t(uint64_t(fixture->GetUserData().pointer));
}
inline uint32_t FixtureMask(b2Fixture* fixture)
{
    return uint32_t(uint64_t(fixture->GetUserData().pointer) >> 32);
}
// Sets a fixture's words and has the library filter its contacts again when they changed.
void SetFixtureFilterWords(b2Fixture* fixture, uint32_t category, uint32_t mask);

// The instance a body belongs to (its user data), or null.
inline CInstance* BodyInstance(b2Body* body)
{
    return reinterpret_cast<CInstance*>(body->GetUserData().pointer);
}
class CPhysicsObject;
// The wrapper of a body: its instance's, when that wrapper holds this body; else null.
CPhysicsObject* BodyWrapper(b2Body* body);

inline b2Vec2 Rotated(b2Vec2 v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return b2Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

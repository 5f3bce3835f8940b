#pragma once
// The liquid particles of a physics world: single particles and groups of particles made from a
// shape, each with flags, a colour and an integer user value, stepped after each sub-step of the
// world. The physics library has no particles; this module is our own and aims at plausible
// liquid, not at any particular solver: gravity, damping between touching particles, repulsion
// between neighbours found through a grid of cells one diameter wide, and the world's fixtures
// pushing particles out of their shapes.
//
// Particles live in index-addressed buffers (position, velocity, colour, flags, user data). A
// destroyed particle is only flagged (kParticleZombie) and keeps its index until the next step
// compacts the buffers. A group's particles occupy one contiguous index range; groups are kept by
// slot, the slot being the group's id, and a group left empty by a step is destroyed and its slot
// emptied for reuse. Units are metres, seconds and radians. Main thread only.
#include <cstdint>
#include <optional>
#include <vector>

class b2World;
class b2Shape;

// Flag bits that mean something here; every other bit is stored and reported only.
constexpr uint32_t kParticleZombie = 2; // destroyed: removed by the next step
constexpr uint32_t kParticleWall = 4;   // never moves, but pushes the others

struct LiquidPoint
{
    float x, y;
};

// A region or group shape: a circle, an axis-aligned box (half extents) or a polygon of up to 8
// points (made convex from their hull), in its own frame.
struct LiquidShape
{
    enum Kind : int32_t
    {
        None,
        Circle,
        Box,
        Polygon,
    };
    Kind kind = None;
    float radius = 0;
    float halfWidth = 0, halfHeight = 0;
    std::vector<LiquidPoint> points;
};

// The pending definition of the next group: it stays between groups.
struct LiquidGroupDef
{
    uint32_t particleFlags = 0;
    uint32_t groupFlags = 0;
    float x = 0, y = 0, angle = 0;
    float xSpeed = 0, ySpeed = 0, angularSpeed = 0;
    uint32_t colour = 0; // bytes red, green, blue, alpha from the lowest
    float strength = 1;
    int32_t userData = 0;
    LiquidShape shape;
};

struct LiquidGroup
{
    int32_t first = 0, count = 0; // index range of its particles
    uint32_t flags = 0;
    float x = 0, y = 0, angle = 0; // as made
    float strength = 1;
};

class LiquidParticles
{
public:
    LiquidParticles() = default;
    LiquidParticles(const LiquidParticles&) = delete;
    LiquidParticles& operator=(const LiquidParticles&) = delete;

    // Settings. A max count of 0 sets no limit.
    float m_radius = 1;
    float m_density = 1;
    float m_damping = 1;
    float m_gravityScale = 1;
    int32_t m_maxCount = 0;

    int32_t Count() const { return int32_t(m_flags.size()); }
    // Appends a particle; its index, or -1 at the max count.
    int32_t Create(uint32_t flags, float x, float y, float xSpeed, float ySpeed, uint32_t colour,
                   int32_t userData);
    // Flags the particle destroyed; nothing for an index outside the buffers.
    void Destroy(int32_t index);
    // Flags destroyed every live particle inside `shape` placed at (x, y) turned by `angle`;
    // answers how many. A polygon without an area destroys none.
    int32_t DestroyInShape(const LiquidShape& shape, float x, float y, float angle);

    LiquidGroupDef m_pending;
    // A group filled from the pending definition: particles on a lattice one diameter apart
    // inside the shape, placed and turned as the definition says. The group's slot, or -1 when
    // the shape cannot hold particles (none set, a polygon without an area).
    int32_t CreateGroup();
    // Moves b's particles next to a's (both must be live groups, not the same) and empties b.
    void JoinGroups(int32_t a, int32_t b);
    // Flags the group's particles destroyed and empties its slot.
    void DestroyGroup(int32_t slot);
    // The group of a slot, or null (outside the table, or empty).
    const LiquidGroup* Group(int32_t slot) const;
    LiquidGroup* Group(int32_t slot);
    int32_t SlotCount() const { return int32_t(m_slots.size()); }
    // Statistics over the group's particles: mass (particle mass: density × diameter²), centre
    // of mass, rotational inertia about it, linear and angular velocity. 0 for a bad slot.
    float GroupMass(int32_t slot) const;
    float GroupInertia(int32_t slot) const;
    void GroupCentre(int32_t slot, float& x, float& y) const;
    void GroupVelocity(int32_t slot, float& x, float& y) const;
    float GroupAngularVelocity(int32_t slot) const;

    // One step of `seconds`: compaction, then motion under `gravity` (m/s²) among the fixtures
    // of `world` (may be null).
    void Step(const b2World* world, float seconds, float gravityX, float gravityY);
    // Removes the destroyed particles, keeping the others' order; groups left empty are
    // destroyed.
    void Compact();

    // The buffers, one entry per particle.
    std::vector<LiquidPoint> m_positions;
    std::vector<LiquidPoint> m_velocities;
    std::vector<uint32_t> m_colours;
    std::vector<uint32_t> m_flags;
    std::vector<int32_t> m_userData;

private:
    struct Proxy
    {
        uint64_t cell;
        int32_t index;
    };
    struct Contact
    {
        int32_t a, b;
        float nx, ny; // unit normal from a to b
        float weight; // 1 - distance / diameter
    };
    int32_t TakeSlot();
    void Sort(const std::vector<LiquidPoint>& at);
    void FindContacts(const std::vector<LiquidPoint>& at);
    void PushOutOfFixtures(const b2World* world, std::vector<LiquidPoint>& at) const;
    void PushOutOfShape(const b2Shape& shape, int32_t child, float tx, float ty, float c, float s,
                        std::vector<LiquidPoint>& at) const;
    // The sorted proxies whose cells lie in rows y0..y1 and columns x0..x1.
    template <typename Visit>
    void ForCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) const;

    std::vector<std::optional<LiquidGroup>> m_slots;
    std::vector<Proxy> m_proxies;
    std::vector<Contact> m_contacts;
    std::vector<LiquidPoint> m_predicted;
    std::vector<LiquidPoint> m_correction;
};

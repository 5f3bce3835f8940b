/*
 * Moves liquid particles through a Box2D world by position: each step predicts where particles
 * would go, corrects those places, and derives velocities from the moves that result. Five
 * parallel buffers share one index per particle, and groups refer to them by contiguous ranges, so
 * code that reorders particles must reorder the five alike and mend the ranges, as Compact and
 * JoinGroups do. Destruction sets a flag, and Compact, run first by Step, does the removal. Within
 * a step, Sort files the predicted points into the cell-ordered proxies that FindContacts and
 * PushOutOfFixtures then search through ForCells. The contacts found serve twice, for repulsion
 * and later for damping.
 */
#include "Files/Physics/LiquidParticles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "Files/Physics/PhysicsBox2D.h"

namespace
{
// Share of the overlap of two touching particles undone each step (split between the two).
constexpr float kRepulsion = 0.5f;
// Cells and cell keys: cells are one diameter wide; a key orders cells row by row.
constexpr float kCellLimit = float(1 << 30);
// A group's lattice larger than this is refused rather than filled.
constexpr int64_t kMaxLatticePoints = int64_t(1) << 24;

// Floor, not truncation, keeps cells equally wide across zero: with cells 2 wide, -0.5 falls in
// cell -1 and 0.5 in cell 0. Coordinates too large for the range are clamped before the cast,
// which would otherwise be undefined, and leave room for the callers' cell + 1 and cell - 1. The
// negated comparison also sends a NaN to the lowest cell.
int32_t CellOf(float coordinate, float inverseCell)
{
    const float cell = std::floor(coordinate * inverseCell);
    if (!(cell > -kCellLimit)) return -(1 << 30);
    if (!(cell < kCellLimit)) return 1 << 30;
    return int32_t(cell);
}

// The row fills the high 32 bits and the column the low 32, so the cells x0..x1 of one row form
// one unbroken range of keys. For example (-1, 0) gives 0x800000007FFFFFFF and (0, 0) the next
// key, 0x8000000080000000.
uint64_t CellKey(int32_t x, int32_t y)
{
    // Flipping the sign bit orders signed cells as unsigned ones.
    return uint64_t(uint32_t(y) ^ 0x80000000u) << 32 | (uint32_t(x) ^ 0x80000000u);
}

// A region or group shape as the library tests points against it.
struct ShapeTest
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    // Points at one of the two members above once Make succeeds, so a copy of this struct would
    // still point into the original.
    const b2Shape* shape = nullptr;

    // False when the shape holds nothing (none, or a polygon without an area).
    bool Make(const LiquidShape& from)
    {
        switch (from.kind)
        {
        case LiquidShape::Circle:
            circle.m_radius = from.radius;
            shape = &circle;
            return true;
        case LiquidShape::Box:
            polygon.SetAsBox(from.halfWidth, from.halfHeight);
            shape = &polygon;
            return true;
        case LiquidShape::Polygon:
        {
            b2Vec2 points[b2_maxPolygonVertices];
            // Points beyond b2_maxPolygonVertices are ignored.
            const int32_t count = std::min<int32_t>(int32_t(from.points.size()), b2_maxPolygonVertices);
            for (int32_t i = 0; i < count; ++i)
                points[i].Set(from.points[size_t(i)].x, from.points[size_t(i)].y);
            // Must come before Set, which expects at least three points that enclose an area.
            if (count < 3 || !PolygonAcceptable(points, count)) return false;
            polygon.Set(points, count);
            shape = &polygon;
            return true;
        }
        default:
            return false;
        }
    }
};

bool Live(uint32_t flags)
{
    return (flags & kParticleZombie) == 0;
}
} // namespace

int32_t LiquidParticles::Create(uint32_t flags, float x, float y, float xSpeed, float ySpeed, uint32_t colour,
                                int32_t userData)
{
    // Count includes particles flagged destroyed but not yet compacted, so at the limit a Destroy
    // makes room only after the next Compact.
    if (m_maxCount > 0 && Count() >= m_maxCount) return -1;
    // The five buffers grow together; Count reads the length of the flags alone, so a buffer left
    // out here would be indexed past its end.
    m_positions.push_back({x, y});
    m_velocities.push_back({xSpeed, ySpeed});
    m_colours.push_back(colour);
    m_flags.push_back(flags);
    m_userData.push_back(userData);
    return Count() - 1;
}

void LiquidParticles::Destroy(int32_t index)
{
    if (index < 0 || index >= Count()) return;
    m_flags[size_t(index)] |= kParticleZombie;
}

int32_t LiquidParticles::DestroyInShape(const LiquidShape& shape, float x, float y, float angle)
{
    ShapeTest test;
    if (!test.Make(shape)) return 0;
    const b2Transform placed(b2Vec2(x, y), b2Rot(angle));
    int32_t destroyed = 0;
    for (size_t i = 0; i < m_flags.size(); ++i)
    {
        // Particles already flagged are skipped, so the answer counts just those newly destroyed
        // and a second identical call gives 0.
        if (!Live(m_flags[i]) || !test.shape->TestPoint(placed, b2Vec2(m_positions[i].x, m_positions[i].y)))
            continue;
        m_flags[i] |= kParticleZombie;
        ++destroyed;
    }
    return destroyed;
}

// Takes the lowest empty slot, or grows the table by about half and gives the first new one: sizes
// run 0, 1, 3, 6, 10. The added 3 is what lets an empty table grow at all. Growing may move the
// groups, so pointers obtained from Group do not outlast a CreateGroup.
int32_t LiquidParticles::TakeSlot()
{
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (!m_slots[i]) return int32_t(i);
    const size_t used = m_slots.size();
    m_slots.resize((used * 3 + 3) / 2);
    return int32_t(used);
}

int32_t LiquidParticles::CreateGroup()
{
    const LiquidGroupDef& def = m_pending;
    ShapeTest test;
    // Tested before a slot is taken, so a refused shape leaves the table unchanged.
    if (!test.Make(def.shape)) return -1;
    const int32_t slot = TakeSlot();
    // Filling the slot marks it taken. The reference stays good through the loop below because
    // Create touches the particle buffers and not m_slots.
    LiquidGroup& group = m_slots[size_t(slot)].emplace();
    // Create appends at the end, so the particles made below form one unbroken range starting
    // here.
    group.first = Count();
    group.flags = def.groupFlags;
    group.x = def.x;
    group.y = def.y;
    group.angle = def.angle;
    group.strength = def.strength;

    // A lattice one diameter apart in the shape's frame, aligned to multiples of the stride.
    const float stride = 2 * m_radius;
    const b2Transform identity(b2Vec2_zero, b2Rot(0));
    b2AABB box;
    test.shape->ComputeAABB(&box, identity, 0);
    // Lattice indices are whole numbers of strides, rounded outwards to cover the shape's bounds.
    // With particle radius 0.5 the stride is 1; a circle of radius 1.5 gives x0 = -2 and 4
    // columns, likewise 4 rows, so 16 points are tested and the 9 with coordinates -1, 0 or 1 lie
    // inside.
    const double x0 = std::floor(double(box.lowerBound.x) / stride),
                 y0 = std::floor(double(box.lowerBound.y) / stride);
    const double columns = std::ceil(double(box.upperBound.x) / stride) - x0;
    const double rows = std::ceil(double(box.upperBound.y) / stride) - y0;
    // The slot is already taken, so a refused lattice still answers a valid slot whose group has
    // count 0; the next Compact empties it.
    if (!PhysicsCheck(columns * rows <= double(kMaxLatticePoints),
                      L"a particle group would hold too many particles"))
        return slot;
    const b2Transform placed(b2Vec2(def.x, def.y), b2Rot(def.angle));
    for (int64_t row = 0; row < int64_t(rows); ++row)
        for (int64_t column = 0; column < int64_t(columns); ++column)
        {
            const b2Vec2 local(float((x0 + double(column)) * stride), float((y0 + double(row)) * stride));
            // The bounding box is larger than the shape, so each lattice point is tested against
            // the shape itself, still in the shape's own frame.
            if (local.x >= box.upperBound.x || local.y >= box.upperBound.y ||
                !test.shape->TestPoint(identity, local))
                continue;
            const b2Vec2 p = b2Mul(placed, local);
            // The arm from the group's origin, already turned, gives the spin's share of the
            // speed: with angularSpeed 2, a particle at r = (1, 0) gains (0, 2).
            const b2Vec2 r = p - placed.p;
            const float vx = def.xSpeed - def.angularSpeed * r.y;
            const float vy = def.ySpeed + def.angularSpeed * r.x;
            if (Create(def.particleFlags, p.x, p.y, vx, vy, def.colour, def.userData) < 0)
            {
                // The break leaves the column loop; setting row past its bound ends the outer one
                // too.
                row = int64_t(rows); // the max count is reached
                break;
            }
        }
    // Counted from what was really appended, so a group cut short by the max count still has a
    // correct range.
    group.count = Count() - group.first;
    return slot;
}

const LiquidGroup* LiquidParticles::Group(int32_t slot) const
{
    if (slot < 0 || slot >= SlotCount() || !m_slots[size_t(slot)]) return nullptr;
    return &*m_slots[size_t(slot)];
}

LiquidGroup* LiquidParticles::Group(int32_t slot)
{
    // as_const picks the const overload; without it this method would call itself forever.
    return const_cast<LiquidGroup*>(std::as_const(*this).Group(slot));
}

// Keeps both ranges contiguous by rotating the stretch between them in all five buffers. With a at
// [0, 2), another group at [2, 5) and b at [5, 8), a becomes [0, 5) and the other [5, 8).
// Particles in that stretch change index, grouped or not, so indices held elsewhere become stale.
void LiquidParticles::JoinGroups(int32_t a, int32_t b)
{
    LiquidGroup* keep = Group(a);
    LiquidGroup* merge = Group(b);
    if (!keep || !merge || a == b) return;
    const int32_t a0 = keep->first, a1 = keep->first + keep->count;
    const int32_t b0 = merge->first, b1 = merge->first + merge->count;
    const int32_t moved = b1 - b0;
    // Rotate b's range to follow a's; the groups in between shift over it.
    int32_t from, middle, to, shift;
    if (b0 >= a1)
    {
        from = a1, middle = b0, to = b1, shift = moved;
    }
    else
    {
        // Here b lies before a: its block moves to the end of a's, and whatever lay after b, a
        // included, slides down by b's count.
        from = b0, middle = b1, to = a1, shift = -moved;
    }
    auto rotate = [&](auto& buffer)
    { std::rotate(buffer.begin() + from, buffer.begin() + middle, buffer.begin() + to); };
    rotate(m_positions);
    rotate(m_velocities);
    rotate(m_colours);
    rotate(m_flags);
    rotate(m_userData);
    // Only groups starting between the two ranges shift. In the example above that is first in [2,
    // 5), moved by 3; groups outside the stretch keep their place.
    for (std::optional<LiquidGroup>& group : m_slots)
        if (group && &*group != keep && &*group != merge && group->first >= std::min(a1, b1) &&
            group->first < std::max(a0, b0))
            group->first += shift;
    // With b at [0, 3) and a at [5, 7), a ends up starting at 2 and holds 5 particles.
    if (shift < 0) keep->first -= moved;
    keep->count += moved;
    m_slots[size_t(b)].reset();
}

void LiquidParticles::DestroyGroup(int32_t slot)
{
    const LiquidGroup* group = Group(slot);
    if (!group) return;
    // The flags must be set before the slot is reset, since the range is read from the group.
    // Until Compact runs, the particles keep their indices but belong to no group.
    for (int32_t i = group->first; i < group->first + group->count; ++i)
        m_flags[size_t(i)] |= kParticleZombie;
    m_slots[size_t(slot)].reset();
}

float LiquidParticles::GroupMass(int32_t slot) const
{
    const LiquidGroup* group = Group(slot);
    const float diameter = 2 * m_radius;
    // Each particle weighs as a square one diameter wide: 10 particles of radius 0.5 and density 2
    // give 20. Particles flagged destroyed still count until Compact.
    return group ? float(group->count) * m_density * diameter * diameter : 0;
}

// Particles of a group have equal mass, so the plain average of positions is the centre of mass.
// An empty group gives (0, 0) rather than a division by zero.
void LiquidParticles::GroupCentre(int32_t slot, float& x, float& y) const
{
    x = y = 0;
    const LiquidGroup* group = Group(slot);
    if (!group || group->count == 0) return;
    for (int32_t i = group->first; i < group->first + group->count; ++i)
    {
        x += m_positions[size_t(i)].x;
        y += m_positions[size_t(i)].y;
    }
    x /= float(group->count);
    y /= float(group->count);
}

void LiquidParticles::GroupVelocity(int32_t slot, float& x, float& y) const
{
    x = y = 0;
    const LiquidGroup* group = Group(slot);
    if (!group || group->count == 0) return;
    for (int32_t i = group->first; i < group->first + group->count; ++i)
    {
        x += m_velocities[size_t(i)].x;
        y += m_velocities[size_t(i)].y;
    }
    x /= float(group->count);
    y /= float(group->count);
}

// Sums mass × distance² from the centre, treating particles as points: two of mass 1 set 2 apart
// give 1 + 1 = 2. A lone particle therefore has inertia 0.
float LiquidParticles::GroupInertia(int32_t slot) const
{
    const LiquidGroup* group = Group(slot);
    if (!group || group->count == 0) return 0;
    float cx, cy;
    GroupCentre(slot, cx, cy);
    const float mass = GroupMass(slot) / float(group->count);
    float inertia = 0;
    for (int32_t i = group->first; i < group->first + group->count; ++i)
    {
        const float dx = m_positions[size_t(i)].x - cx, dy = m_positions[size_t(i)].y - cy;
        inertia += mass * (dx * dx + dy * dy);
    }
    return inertia;
}

// Divides the angular momentum about the group's centre by its inertia, after taking the group's
// mean velocity off each particle so that plain drift does not read as spin.
float LiquidParticles::GroupAngularVelocity(int32_t slot) const
{
    const float inertia = GroupInertia(slot);
    // Covers a bad slot, an empty group and particles all at one point, so below here the group
    // exists and the division is sound.
    if (!(inertia > 0)) return 0;
    const LiquidGroup* group = Group(slot);
    float cx, cy, vx, vy;
    GroupCentre(slot, cx, cy);
    GroupVelocity(slot, vx, vy);
    const float mass = GroupMass(slot) / float(group->count);
    float angular = 0;
    for (int32_t i = group->first; i < group->first + group->count; ++i)
    {
        const float dx = m_positions[size_t(i)].x - cx, dy = m_positions[size_t(i)].y - cy;
        const float ux = m_velocities[size_t(i)].x - vx, uy = m_velocities[size_t(i)].y - vy;
        angular += mass * (dx * uy - dy * ux);
    }
    return angular / inertia;
}

// Slides live particles down in place. Because their order is kept, each group's range stays
// contiguous and just needs its two ends translated. Indices held by callers may change.
void LiquidParticles::Compact()
{
    const size_t count = m_flags.size();
    // survivors[i]: live particles before index i.
    std::vector<int32_t> survivors(count + 1, 0);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i)
    {
        survivors[i] = int32_t(kept);
        if (!Live(m_flags[i])) continue;
        if (kept != i)
        {
            m_positions[kept] = m_positions[i];
            m_velocities[kept] = m_velocities[i];
            m_colours[kept] = m_colours[i];
            m_flags[kept] = m_flags[i];
            m_userData[kept] = m_userData[i];
        }
        ++kept;
    }
    // The extra last entry serves groups whose range ends at the end of the buffers.
    survivors[count] = int32_t(kept);
    m_positions.resize(kept);
    m_velocities.resize(kept);
    m_colours.resize(kept);
    m_flags.resize(kept);
    m_userData.resize(kept);
    for (std::optional<LiquidGroup>& group : m_slots)
    {
        if (!group) continue;
        // Taken before first is overwritten, as it needs the old value. With four particles and
        // index 1 destroyed, survivors is 0, 1, 1, 2, 3; a group at [1, 4) becomes first 1, count
        // 3 - 1 = 2.
        const int32_t end = group->first + group->count;
        group->first = survivors[size_t(group->first)];
        group->count = survivors[size_t(end)] - group->first;
        // Groups are destroyed once empty; their slots are taken again.
        if (group->count == 0) group.reset();
    }
}

// Finds the start of each row's key range by binary search and walks on to its end, so the cost
// follows the rows and the particles met, not the number of columns. Relies on m_proxies being in
// the order Sort left.
template <typename Visit>
void LiquidParticles::ForCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Visit visit) const
{
    for (int64_t row = y0; row <= y1; ++row)
    {
        const uint64_t low = CellKey(x0, int32_t(row)), high = CellKey(x1, int32_t(row));
        auto at = std::lower_bound(m_proxies.begin(), m_proxies.end(), low,
                                   [](const Proxy& proxy, uint64_t key) { return proxy.cell < key; });
        for (; at != m_proxies.end() && at->cell <= high; ++at)
            visit(at->index);
    }
}

void LiquidParticles::Sort(const std::vector<LiquidPoint>& at)
{
    const float inverseCell = 1 / (2 * m_radius);
    m_proxies.resize(at.size());
    for (size_t i = 0; i < at.size(); ++i)
        m_proxies[i] = {CellKey(CellOf(at[i].x, inverseCell), CellOf(at[i].y, inverseCell)), int32_t(i)};
    // Ties are broken by index so that equal input gives the same contact order; the damping in
    // Step applies contacts one after another, and its result depends on that order.
    std::sort(m_proxies.begin(), m_proxies.end(),
              [](const Proxy& a, const Proxy& b)
              { return a.cell < b.cell || (a.cell == b.cell && a.index < b.index); });
}

// Lists the pairs closer than one diameter. Cells are that wide, so partners lie in the same or an
// adjoining cell. `at` must be the points last given to Sort, because cells are computed from it
// again and compared with the sorted keys.
void LiquidParticles::FindContacts(const std::vector<LiquidPoint>& at)
{
    m_contacts.clear();
    const float diameter = 2 * m_radius;
    const float inverseCell = 1 / diameter;
    auto touch = [&](int32_t a, int32_t b)
    {
        const float dx = at[size_t(b)].x - at[size_t(a)].x, dy = at[size_t(b)].y - at[size_t(a)].y;
        const float distanceSquared = dx * dx + dy * dy;
        // Particles exactly one diameter apart do not touch; the negated form also drops pairs
        // with a NaN distance.
        if (!(distanceSquared < diameter * diameter)) return;
        // Two walls cannot move each other. Dropping the pair also keeps wa + wb in Step from
        // being 0, by which it divides.
        if ((m_flags[size_t(a)] & m_flags[size_t(b)] & kParticleWall) != 0) return;
        const float distance = std::sqrt(distanceSquared);
        // The normal starts as (0, -1) for two particles at the same point, which have no
        // direction of their own and would otherwise divide by zero. With diameter 2, a distance
        // of 1.5 gives weight 0.25.
        Contact contact{a, b, 0, -1, 1 - distance / diameter};
        if (distance > 0) contact.nx = dx / distance, contact.ny = dy / distance;
        m_contacts.push_back(contact);
    };
    for (size_t p = 0; p < m_proxies.size(); ++p)
    {
        const int32_t a = m_proxies[p].index;
        const int32_t cx = CellOf(at[size_t(a)].x, inverseCell), cy = CellOf(at[size_t(a)].y, inverseCell);
        // The rest of this cell and the next cell of the row, then three cells of the next row:
        // each pair is met once.
        const uint64_t rowEnd = CellKey(cx + 1, cy);
        for (size_t q = p + 1; q < m_proxies.size() && m_proxies[q].cell <= rowEnd; ++q)
            touch(a, m_proxies[q].index);
        ForCells(cx - 1, cy + 1, cx + 1, cy + 1, [&](int32_t b) { touch(a, b); });
    }
}

// Moves each particle overlapping one child of a shape to its surface, at distance reach. (tx, ty)
// and the cosine and sine c, s place the shape. The work is done in the shape's frame, where its
// vertices are fixed, and the result turned back.
void LiquidParticles::PushOutOfShape(const b2Shape& shape, int32_t child, float tx, float ty, float c,
                                     float s, std::vector<LiquidPoint>& at) const
{
    b2AABB box;
    const b2Transform xf(b2Vec2(tx, ty), b2Rot(std::atan2(s, c)));
    shape.ComputeAABB(&box, xf, child);
    const float inverseCell = 1 / (2 * m_radius);
    // Widened by the particle radius, since a centre outside the box may still overlap the shape.
    const int32_t x0 = CellOf(box.lowerBound.x - m_radius, inverseCell);
    const int32_t y0 = CellOf(box.lowerBound.y - m_radius, inverseCell);
    const int32_t x1 = CellOf(box.upperBound.x + m_radius, inverseCell);
    const int32_t y1 = CellOf(box.upperBound.y + m_radius, inverseCell);
    b2EdgeShape edge;
    const b2Shape* tested = &shape;
    if (shape.GetType() == b2Shape::e_chain)
    {
        // A chain's child is handled as a single edge, so the switch below needs no chain case.
        static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, child);
        tested = &edge;
    }
    auto push = [&](int32_t index)
    {
        if (m_flags[size_t(index)] & kParticleWall) return;
        LiquidPoint& point = at[size_t(index)];
        // Into the shape's frame.
        const float wx = point.x - tx, wy = point.y - ty;
        b2Vec2 local(c * wx + s * wy, -s * wx + c * wy);
        // The shape's own radius counts too: a circle's size, or the thin skin of polygons and
        // edges.
        const float reach = m_radius + tested->m_radius;
        switch (tested->GetType())
        {
        case b2Shape::e_circle:
        {
            const b2Vec2 centre = static_cast<const b2CircleShape*>(tested)->m_p;
            const b2Vec2 d = local - centre;
            const float length = d.Length();
            if (length >= reach) return;
            // A particle on the very centre has no direction to leave by and goes along the
            // frame's negative y.
            local = length > b2_epsilon ? centre + (reach / length) * d : centre + b2Vec2(0, -reach);
            break;
        }
        case b2Shape::e_polygon:
        {
            const auto* polygon = static_cast<const b2PolygonShape*>(tested);
            // The face with the greatest separation is the one needing the shortest push. Leaving
            // the skin aside, for a box of half width 1, particle radius 0.5 and local (0.8, 0),
            // the right face has -0.2, the others -1 or less, so the particle moves 0.5 + 0.2 to x
            // = 1.5.
            int32_t best = 0;
            float separation = -b2_maxFloat;
            for (int32_t i = 0; i < polygon->m_count; ++i)
            {
                const float si = b2Dot(polygon->m_normals[i], local - polygon->m_vertices[i]);
                if (si > separation) separation = si, best = i;
            }
            if (separation >= reach) return;
            local += (reach - separation) * polygon->m_normals[best];
            break;
        }
        case b2Shape::e_edge:
        {
            const auto* segment = static_cast<const b2EdgeShape*>(tested);
            const b2Vec2 e = segment->m_vertex2 - segment->m_vertex1;
            const float ee = b2Dot(e, e);
            // The clamp keeps the closest point on the segment, so its ends act as round caps; a
            // segment of no length uses its first vertex.
            const float t = ee > 0 ? b2Clamp(b2Dot(local - segment->m_vertex1, e) / ee, 0.0f, 1.0f) : 0;
            const b2Vec2 closest = segment->m_vertex1 + t * e;
            const b2Vec2 d = local - closest;
            const float length = d.Length();
            if (length >= reach) return;
            if (length > b2_epsilon)
            {
                local = closest + (reach / length) * d;
            }
            else
            {
                // Exactly on the segment there is no side to prefer, so the perpendicular (e.y,
                // -e.x) is taken.
                b2Vec2 normal(e.y, -e.x);
                normal.Normalize();
                local = closest + reach * normal;
            }
            break;
        }
        default:
            return;
        }
        point.x = c * local.x - s * local.y + tx;
        point.y = s * local.x + c * local.y + ty;
    };
    // A shape spanning more rows of cells than there are particles is cheaper to meet by walking
    // the particles.
    if (int64_t(y1) - y0 < int64_t(at.size()))
    {
        ForCells(x0, y0, x1, y1, push);
        return;
    }
    const float left = box.lowerBound.x - m_radius, top = box.lowerBound.y - m_radius;
    const float right = box.upperBound.x + m_radius, bottom = box.upperBound.y + m_radius;
    for (size_t i = 0; i < at.size(); ++i)
        if (at[i].x >= left && at[i].x <= right && at[i].y >= top && at[i].y <= bottom) push(int32_t(i));
}

// Queries the world once with a box around all the points, then pushes particles out of each solid
// fixture found. The pushes follow one another, each starting from where the previous left the
// particle.
void LiquidParticles::PushOutOfFixtures(const b2World* world, std::vector<LiquidPoint>& at) const
{
    if (!world || at.empty()) return;
    b2AABB all;
    all.lowerBound.Set(at[0].x, at[0].y);
    all.upperBound = all.lowerBound;
    for (const LiquidPoint& point : at)
    {
        all.lowerBound = b2Min(all.lowerBound, b2Vec2(point.x, point.y));
        all.upperBound = b2Max(all.upperBound, b2Vec2(point.x, point.y));
    }
    all.lowerBound -= b2Vec2(m_radius, m_radius);
    all.upperBound += b2Vec2(m_radius, m_radius);

    struct Collect final : b2QueryCallback
    {
        std::vector<b2Fixture*> fixtures;
        bool ReportFixture(b2Fixture* fixture) override
        {
            // Sensors detect overlap without blocking, so they must not push.
            if (!fixture->IsSensor()) fixtures.push_back(fixture);
            return true;
        }
    } collect;
    world->QueryAABB(&collect, all);
    // A fixture of several children is reported once per child proxy.
    std::sort(collect.fixtures.begin(), collect.fixtures.end());
    collect.fixtures.erase(std::unique(collect.fixtures.begin(), collect.fixtures.end()),
                           collect.fixtures.end());
    for (b2Fixture* fixture : collect.fixtures)
    {
        const b2Transform& xf = fixture->GetBody()->GetTransform();
        const b2Shape& shape = *fixture->GetShape();
        // The query's result names fixtures, not children, so each child is tried.
        for (int32_t child = 0; child < shape.GetChildCount(); ++child)
            PushOutOfShape(shape, child, xf.p.x, xf.p.y, xf.q.c, xf.q.s, at);
    }
}

// Corrections are made to predicted places and velocities follow from the moves, so a push by a
// neighbour or a fixture changes speed without a separate collision response. Compact runs even
// when the step itself is skipped for a zero time or radius.
void LiquidParticles::Step(const b2World* world, float seconds, float gravityX, float gravityY)
{
    Compact();
    const size_t count = m_flags.size();
    if (count == 0 || !(seconds > 0) || !(m_radius > 0)) return;
    const float diameter = 2 * m_radius;
    const float gx = gravityX * m_gravityScale * seconds, gy = gravityY * m_gravityScale * seconds;

    // Gravity, then where each particle would go.
    m_predicted.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        if (m_flags[i] & kParticleWall)
        {
            // Walls lose whatever velocity they were created with.
            m_velocities[i] = {0, 0};
            m_predicted[i] = m_positions[i];
            continue;
        }
        m_velocities[i].x += gx;
        m_velocities[i].y += gy;
        m_predicted[i] = {m_positions[i].x + m_velocities[i].x * seconds,
                          m_positions[i].y + m_velocities[i].y * seconds};
    }

    // Touching neighbours undo part of their overlap; walls do not move.
    Sort(m_predicted);
    // Needs the proxies Sort has just built from the same points.
    FindContacts(m_predicted);
    // Corrections are summed apart and applied together, so a pair's push does not depend on pairs
    // handled before it.
    m_correction.assign(count, {0, 0});
    auto moves = [&](int32_t i) { return (m_flags[size_t(i)] & kParticleWall) ? 0.0f : 1.0f; };
    for (const Contact& contact : m_contacts)
    {
        const float wa = moves(contact.a), wb = moves(contact.b);
        // With diameter 2 and distance 1.5, weight is 0.25 and push 0.5 × 0.25 × 2 / 2 = 0.125 for
        // each of two free particles. Against a wall the divisor is 1 and the free one takes the
        // full 0.25.
        const float push = kRepulsion * contact.weight * diameter / (wa + wb);
        m_correction[size_t(contact.a)].x -= contact.nx * push * wa;
        m_correction[size_t(contact.a)].y -= contact.ny * push * wa;
        m_correction[size_t(contact.b)].x += contact.nx * push * wb;
        m_correction[size_t(contact.b)].y += contact.ny * push * wb;
    }
    for (size_t i = 0; i < count; ++i)
    {
        m_predicted[i].x += m_correction[i].x;
        m_predicted[i].y += m_correction[i].y;
    }
    // Comes after the repulsion, so that neighbours' pushes are in place before the fixtures act.
    PushOutOfFixtures(world, m_predicted);

    // Velocities from the moves made, then damping of touching neighbours' relative speed along
    // their contact (a viscosity: 1 evens it out).
    const float inverseSeconds = 1 / seconds;
    for (size_t i = 0; i < count; ++i)
    {
        if (m_flags[i] & kParticleWall) continue;
        // Reads the old position, so it must precede the assignment that replaces it. A move of
        // 0.1 in 0.02 s gives a speed of 5.
        m_velocities[i] = {(m_predicted[i].x - m_positions[i].x) * inverseSeconds,
                           (m_predicted[i].y - m_positions[i].y) * inverseSeconds};
        m_positions[i] = m_predicted[i];
    }
    // A share above 1 would reverse the relative speed instead of removing it, and a negative one
    // would increase it.
    const float damping = std::clamp(m_damping, 0.0f, 1.0f);
    for (const Contact& contact : m_contacts)
    {
        LiquidPoint& va = m_velocities[size_t(contact.a)];
        LiquidPoint& vb = m_velocities[size_t(contact.b)];
        // Negative when the two approach. With va = (2, 0), vb = (0, 0), normal (1, 0) and damping
        // 1, relative is -2 and impulse -1, so both end at 1. Separating pairs are slowed in the
        // same way, and speed across the contact is left alone.
        const float relative = (vb.x - va.x) * contact.nx + (vb.y - va.y) * contact.ny;
        const float wa = moves(contact.a), wb = moves(contact.b);
        const float impulse = damping * relative / (wa + wb);
        va.x += contact.nx * impulse * wa;
        va.y += contact.ny * impulse * wa;
        vb.x -= contact.nx * impulse * wb;
        vb.y -= contact.ny * impulse * wb;
    }
}

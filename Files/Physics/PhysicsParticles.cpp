// The world's liquid-particle operations: script units in and out, data read into buffers, and
// drawing particles with a sprite frame.
#include <algorithm>
#include <cmath>

#include "Files/Buffer/Buffer.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Physics/LiquidParticles.h"
#include "Files/Physics/PhysicsBox2D.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace
{
// The byte of int(alpha × 255) taken modulo 256, unclamped.
uint32_t AlphaByte(float alpha)
{
    const float scaled = alpha * 255.0f;
    // Written as a negated comparison so that NaN, like infinity, gives 0. The bound lies below
    // the int64 limit, which keeps the conversion defined.
    if (!(std::fabs(scaled) < 9.0e18f)) return 0;
    // Alpha 1.5 gives 382 and then 382 - 256 = 126, and alpha -1 gives -255 and then 1.
    return uint32_t(int64_t(scaled)) & 0xFF;
}

// Particle colour bytes red, green, blue, alpha from the lowest, from a script colour (red in
// the lowest byte) and an alpha.
uint32_t ParticleColour(uint32_t colour, float alpha)
{
    return (colour & 0xFFFFFF) | AlphaByte(alpha) << 24;
}

// A particle without flags passes every mask, and category 0 accepts every category. With mask 2,
// flags 0 and 2 are selected but flags 4 is not. The draw methods count with this test and then
// write vertices with it, so both passes must agree.
bool Selected(const LiquidParticles& particles, size_t i, uint32_t typeMask, int32_t category)
{
    const uint32_t flags = particles.m_flags[i];
    return (flags == 0 || (flags & typeMask) != 0) && (category == 0 || particles.m_userData[i] == category);
}

// The frame of a sprite that particles draw with, and its texture; null when there is none.
QXTPageEntry* ParticleFrame(int32_t sprite, int32_t subImage, TextureSlot*& slot)
{
    // Callers go by the returned entry, not by `slot`, which may be filled in even when the result
    // is null.
    const CSprite* data = Sprite_Data(sprite);
    if (!data || data->m_numFrames <= 0 || data->m_pageEntries.empty()) return nullptr;
    // The smaller of the two counts is used, so the wrapped frame stays inside m_pageEntries.
    const int32_t frames = std::min<int32_t>(data->m_numFrames, int32_t(data->m_pageEntries.size()));
    int32_t frame = subImage % frames;
    // The remainder of a negative number is negative in C++: with 4 frames, subImage -1 gives -1
    // and becomes 3, while 5 gives 1.
    if (frame < 0) frame += frames;
    QXTPageEntry* entry = data->m_pageEntries[size_t(frame)];
    slot = entry ? GR_Texture_Get(entry->texturePage) : nullptr;
    if (!slot || !slot->texture) return nullptr;
    // A zero size would make an empty quad. The change is made in the sprite's own entry, so it
    // remains after this call.
    if (entry->targetWidth == 0) entry->targetWidth = 1;
    if (entry->targetHeight == 0) entry->targetHeight = 1;
    return entry;
}

// Writes two triangles that share the diagonal from top left to bottom right, six vertices in all,
// so `v` needs room for six.
void PutQuad(SVertex* v, float left, float top, float right, float bottom, uint32_t colour, float u0,
             float v0, float u1, float v1)
{
    v[0] = SVertex{left, top, GR_Depth, colour, u0, v0};
    v[1] = SVertex{right, top, GR_Depth, colour, u1, v0};
    v[2] = SVertex{right, bottom, GR_Depth, colour, u1, v1};
    v[3] = v[2];
    v[4] = SVertex{left, bottom, GR_Depth, colour, u0, v1};
    v[5] = v[0];
}
} // namespace

// Multiplying by m_scale turns script units into world units: at a scale of 0.02, x = 100 becomes
// 2. The products are tested rather than the inputs, so a value that overflows in scaling is
// refused too, with -1.
int32_t CPhysicsWorld::CreateParticle(uint32_t flags, float x, float y, float xSpeed, float ySpeed,
                                      uint32_t colour, float alpha, int32_t category)
{
    if (!CheckFinite(x * m_scale, y * m_scale, xSpeed * m_scale, ySpeed * m_scale)) return -1;
    return m_particles->Create(flags, x * m_scale, y * m_scale, xSpeed * m_scale, ySpeed * m_scale,
                               ParticleColour(colour, alpha), category);
}

void CPhysicsWorld::DeleteParticle(int32_t index)
{
    m_particles->Destroy(index);
}

// Opens the sequence that builds a group: this call sets the properties in m_pending, one of the
// shape calls sets its shape, and EndParticleGroup creates the group from both.
void CPhysicsWorld::BeginParticleGroup(uint32_t particleFlags, uint32_t groupFlags, float x, float y,
                                       float angle, float xSpeed, float ySpeed, float angularSpeed,
                                       uint32_t colour, float alpha, float strength, int32_t category)
{
    LiquidGroupDef& def = m_particles->m_pending;
    // All the products are tested before any is stored, so a refused call leaves the pending
    // properties as they were. The angle and the angular speed are converted by different
    // constants.
    if (!CheckFinite(x * m_scale, y * m_scale, angle * kBodyAngleFromImage, xSpeed * m_scale,
                     ySpeed * m_scale, angularSpeed * kRadiansPerDegree))
        return;
    def.particleFlags = particleFlags;
    def.groupFlags = groupFlags;
    def.x = x * m_scale;
    def.y = y * m_scale;
    def.angle = angle * kBodyAngleFromImage;
    def.xSpeed = xSpeed * m_scale;
    def.ySpeed = ySpeed * m_scale;
    def.angularSpeed = angularSpeed * kRadiansPerDegree;
    def.colour = ParticleColour(colour, alpha);
    def.strength = strength;
    def.userData = category;
}

// The shape is reset before the radius is tested, so a refused radius leaves a default shape and
// not the one from an earlier call. The sign is dropped: at a scale of 0.1, a radius of -10
// becomes 1.
void CPhysicsWorld::ParticleGroupCircle(float radius)
{
    LiquidShape& shape = m_particles->m_pending.shape;
    shape = LiquidShape{};
    if (!CheckFinite(radius * m_scale)) return;
    shape.kind = LiquidShape::Circle;
    shape.radius = std::fabs(radius) * m_scale;
}

void CPhysicsWorld::ParticleGroupBox(float halfWidth, float halfHeight)
{
    LiquidShape& shape = m_particles->m_pending.shape;
    shape = LiquidShape{};
    if (!CheckFinite(halfWidth * m_scale, halfHeight * m_scale)) return;
    shape.kind = LiquidShape::Box;
    // A half size of 0 counts as one pixel: at a scale of 0.1 it becomes 0.1. Negative half sizes
    // keep their sign.
    shape.halfWidth = (halfWidth == 0 ? 1 : halfWidth) * m_scale;
    shape.halfHeight = (halfHeight == 0 ? 1 : halfHeight) * m_scale;
}

// Leaves a polygon with no points, which ParticleGroupAddPoint then fills; calling this again
// drops the points gathered so far.
void CPhysicsWorld::ParticleGroupPoly()
{
    LiquidShape& shape = m_particles->m_pending.shape;
    shape = LiquidShape{};
    shape.kind = LiquidShape::Polygon;
}

// A point is ignored, without any sign to the caller, unless the pending shape is a polygon, fewer
// than eight points are held and both scaled coordinates are finite.
void CPhysicsWorld::ParticleGroupAddPoint(float x, float y)
{
    LiquidShape& shape = m_particles->m_pending.shape;
    if (shape.kind != LiquidShape::Polygon || shape.points.size() >= 8 ||
        !CheckFinite(x * m_scale, y * m_scale))
        return;
    shape.points.push_back({x * m_scale, y * m_scale});
}

// Takes no arguments because the earlier calls have gathered everything in m_pending.
int32_t CPhysicsWorld::EndParticleGroup()
{
    return m_particles->CreateGroup();
}

void CPhysicsWorld::JoinParticleGroups(int32_t a, int32_t b)
{
    m_particles->JoinGroups(a, b);
}

void CPhysicsWorld::DeleteParticleGroup(int32_t group)
{
    m_particles->DestroyGroup(group);
}

// The circle is described about its own origin and placed by the two coordinates handed to
// DestroyInShape. A value that is not finite returns 0 before anything is deleted.
int32_t CPhysicsWorld::DeleteParticleCircleRegion(float x, float y, float radius)
{
    if (!CheckFinite(x * m_scale, y * m_scale, radius * m_scale)) return 0;
    LiquidShape shape;
    shape.kind = LiquidShape::Circle;
    shape.radius = radius * m_scale;
    return m_particles->DestroyInShape(shape, x * m_scale, y * m_scale, 0);
}

// Unlike ParticleGroupBox, this keeps a half size of 0 as 0 instead of widening it to one pixel.
int32_t CPhysicsWorld::DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight)
{
    if (!CheckFinite(x * m_scale, y * m_scale, halfWidth * m_scale, halfHeight * m_scale)) return 0;
    LiquidShape shape;
    shape.kind = LiquidShape::Box;
    shape.halfWidth = halfWidth * m_scale;
    shape.halfHeight = halfHeight * m_scale;
    return m_particles->DestroyInShape(shape, x * m_scale, y * m_scale, 0);
}

// `count` is the number of points, so the array holds twice as many floats: point 3 is read from
// elements 6 and 7. Points past the eighth are not read.
int32_t CPhysicsWorld::DeleteParticlePolyRegion(const float* points, int32_t count)
{
    LiquidShape shape;
    shape.kind = LiquidShape::Polygon;
    for (int32_t i = 0; i < std::min(count, 8); ++i)
    {
        const float x = points[2 * i] * m_scale, y = points[2 * i + 1] * m_scale;
        // Giving up here comes before DestroyInShape, so one bad coordinate means nothing is
        // deleted.
        if (!CheckFinite(x, y)) return 0;
        shape.points.push_back({x, y});
    }
    // The offset is zero because the points are already world positions.
    return m_particles->DestroyInShape(shape, 0, 0, 0);
}

void CPhysicsWorld::SetParticleFlags(int32_t index, uint32_t flags)
{
    if (index >= 0 && index < m_particles->Count()) m_particles->m_flags[size_t(index)] = flags;
}

// The flags are replaced, not added to. Category 0 means every particle, as it does in Selected.
void CPhysicsWorld::SetParticleCategoryFlags(int32_t category, uint32_t flags)
{
    LiquidParticles& particles = *m_particles;
    for (size_t i = 0; i < particles.m_flags.size(); ++i)
        if (category == 0 || particles.m_userData[i] == category) particles.m_flags[i] = flags;
}

void CPhysicsWorld::SetParticleGroupFlags(int32_t group, uint32_t flags)
{
    if (LiquidGroup* found = m_particles->Group(group)) found->flags = flags;
}

// 0 comes back both for an unknown group and for a group without flags, so callers cannot tell the
// two apart.
uint32_t CPhysicsWorld::GetParticleGroupFlags(int32_t group) const
{
    const LiquidGroup* found = m_particles->Group(group);
    return found ? found->flags : 0;
}

int32_t CPhysicsWorld::GetParticleGroupCount(int32_t group) const
{
    const LiquidGroup* found = m_particles->Group(group);
    return found ? found->count : 0;
}

float CPhysicsWorld::GetParticleGroupMass(int32_t group) const
{
    return m_particles->GroupMass(group);
}

float CPhysicsWorld::GetParticleGroupInertia(int32_t group) const
{
    return m_particles->GroupInertia(group);
}

namespace
{
// One axis (0 x, 1 y) of a group's centre or velocity, in pixels.
template <void (LiquidParticles::*pair)(int32_t, float&, float&) const>
float GroupAxis(const LiquidParticles& particles, int32_t group, int axis, float scale)
{
    // The getter is a template argument, so one body serves both centre and velocity. It fetches
    // both coordinates and one is kept.
    float xy[2];
    (particles.*pair)(group, xy[0], xy[1]);
    // Dividing undoes the scaling done on input: 2 world units at a scale of 0.02 are 100 pixels.
    return xy[axis] / scale;
}
} // namespace

float CPhysicsWorld::GetParticleGroupCentreX(int32_t group) const
{
    return GroupAxis<&LiquidParticles::GroupCentre>(*m_particles, group, 0, m_scale);
}

float CPhysicsWorld::GetParticleGroupCentreY(int32_t group) const
{
    return GroupAxis<&LiquidParticles::GroupCentre>(*m_particles, group, 1, m_scale);
}

float CPhysicsWorld::GetParticleGroupVelocityX(int32_t group) const
{
    return GroupAxis<&LiquidParticles::GroupVelocity>(*m_particles, group, 0, m_scale);
}

float CPhysicsWorld::GetParticleGroupVelocityY(int32_t group) const
{
    return GroupAxis<&LiquidParticles::GroupVelocity>(*m_particles, group, 1, m_scale);
}

float CPhysicsWorld::GetParticleGroupOmega(int32_t group) const
{
    return m_particles->GroupAngularVelocity(group) * kDegreesPerRadian;
}

// Reads the position stored in the group's record, which is a different value from the centre that
// GetParticleGroupCentreX asks for.
float CPhysicsWorld::GetParticleGroupX(int32_t group) const
{
    const LiquidGroup* found = m_particles->Group(group);
    return found ? found->x / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupY(int32_t group) const
{
    const LiquidGroup* found = m_particles->Group(group);
    return found ? found->y / m_scale : 0;
}

float CPhysicsWorld::GetParticleGroupAngle(int32_t group) const
{
    const LiquidGroup* found = m_particles->Group(group);
    return found ? found->angle * kDegreesPerRadian : 0;
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const
{
    const LiquidParticles& particles = *m_particles;
    // The range runs from `first` up to but not including `end`. An empty world is refused as
    // well, since `first` can then never be below the count, and `first` equal to `end` writes
    // nothing.
    if (!buffer || first < 0 || first >= particles.Count() || first > end || end > particles.Count()) return;
    // Remembered so that the final Seek puts the buffer back where the data begins and the caller
    // can read at once.
    const int64_t at = buffer->GetPosition();
    RValue value;
    // Every number passes through a double, which holds any 32-bit integer exactly, before being
    // written as `type`.
    auto write = [&](eBuffer_Type type, double number)
    {
        SetReal(&value, number);
        buffer->Write(type, &value);
    };
    for (int32_t i = first; i < end; ++i)
    {
        const size_t p = size_t(i);
        // The order of these tests is the layout of a record, and a field whose bit is clear takes
        // no space. With all five bits set, a particle gives 4 + 8 + 8 + 4 + 4 = 28 bytes of
        // values.
        if (flags & 1) write(eBuffer_U32, particles.m_flags[p]);
        if (flags & 2)
        {
            write(eBuffer_F32, particles.m_positions[p].x / m_scale);
            write(eBuffer_F32, particles.m_positions[p].y / m_scale);
        }
        if (flags & 4)
        {
            write(eBuffer_F32, particles.m_velocities[p].x / m_scale);
            write(eBuffer_F32, particles.m_velocities[p].y / m_scale);
        }
        if (flags & 8)
        {
            // Out as alpha, red, green, blue from the highest byte.
            const uint32_t c = particles.m_colours[p];
            // Swaps red and blue and leaves alpha and green in place: a stored 0xFF332211 is
            // written as 0xFF112233.
            write(eBuffer_U32, (c & 0xFF000000u) | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
        }
        if (flags & 16) write(eBuffer_S32, particles.m_userData[p]);
    }
    buffer->Seek(eBuffer_Start, at);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t flags) const
{
    GetParticleData(buffer, flags, 0, m_particles->Count());
}

void CPhysicsWorld::GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t flags) const
{
    // The largest index is turned away because index + 1 would overflow. Indices past the last
    // particle are refused by the range form.
    if (index < 0 || index == INT32_MAX) return;
    GetParticleData(buffer, flags, index, index + 1);
}

void CPhysicsWorld::GetParticleDataGroup(int32_t group, IBuffer* buffer, uint32_t flags) const
{
    const LiquidGroup* found = m_particles->Group(group);
    if (!found) return;
    // A group's particles lie side by side: with first 10 and count 5, the range 10 to 15 writes
    // particles 10 to 14.
    GetParticleData(buffer, flags, found->first, found->first + found->count);
}

void CPhysicsWorld::DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subImage) const
{
    const LiquidParticles& particles = *m_particles;
    TextureSlot* slot = nullptr;
    const QXTPageEntry* entry = ParticleFrame(sprite, subImage, slot);
    if (!entry) return;
    // Counted beforehand because each vertex allocation must match the number of quads written
    // into it.
    size_t selected = 0;
    for (size_t i = 0; i < particles.m_flags.size(); ++i)
        selected += Selected(particles, i, typeMask, category) ? 1 : 0;
    if (selected == 0) return;

    // Not null here, since ParticleFrame has already found this sprite.
    const CSprite* data = Sprite_Data(sprite);
    // Places the quad so that the sprite's origin falls on the particle: a frame offset of 2 with
    // an origin of 16 starts it 14 pixels to the left.
    const float dx = float(entry->xOffset - data->m_xOrigin), dy = float(entry->yOffset - data->m_yOrigin);
    const float u0 = float(entry->x) * slot->invTexWidth, v0 = float(entry->y) * slot->invTexHeight;
    const float u1 = float(entry->x + entry->width) * slot->invTexWidth;
    const float v1 = float(entry->y + entry->height) * slot->invTexHeight;
    // Rounded down to whole quads. With room for 1000 vertices a batch holds 166 particles, so 400
    // particles go out as 166, 166 and 68.
    const size_t perBatch = size_t(Graphics::GetMaxDynamicVertexCount() / 6);
    // Carries on from batch to batch, so each one resumes after the last particle looked at.
    size_t next = 0;
    while (selected > 0)
    {
        const size_t batch = std::min(selected, perBatch);
        auto* v = static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, slot->texture,
                                                             kVertexFormatTextured, int32_t(batch * 6)));
        if (!v) return;
        // `next` needs no bound of its own: the count came from the same test over the same
        // particles, so enough matches remain to fill the batch. A particle that fails the test
        // still advances `next`.
        for (size_t written = 0; written < batch; ++next)
        {
            if (!Selected(particles, next, typeMask, category)) continue;
            const float left = particles.m_positions[next].x / m_scale + dx;
            const float top = particles.m_positions[next].y / m_scale + dy;
            PutQuad(v + 6 * written, left, top, left + float(entry->targetWidth),
                    top + float(entry->targetHeight), particles.m_colours[next], u0, v0, u1, v1);
            ++written;
        }
        selected -= batch;
    }
}

// Differs from DrawParticles in that the given colour and alpha replace each particle's own, and
// in that the quad is scaled and turned about the sprite's origin.
void CPhysicsWorld::DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subImage,
                                     float xScale, float yScale, float angle, uint32_t colour,
                                     float alpha) const
{
    const LiquidParticles& particles = *m_particles;
    TextureSlot* slot = nullptr;
    const QXTPageEntry* entry = ParticleFrame(sprite, subImage, slot);
    if (!entry) return;
    size_t selected = 0;
    for (size_t i = 0; i < particles.m_flags.size(); ++i)
        selected += Selected(particles, i, typeMask, category) ? 1 : 0;
    if (selected == 0) return;

    const CSprite* data = Sprite_Data(sprite);
    // The scale applies to the distance from the origin as well as to the size. With origin 16,
    // offset 2, width 32 and xScale 2, left is -28 and right is 64 - 28 = 36.
    const float left = -float(data->m_xOrigin - entry->xOffset) * xScale;
    const float top = -float(data->m_yOrigin - entry->yOffset) * yScale;
    const float right = float(entry->targetWidth) * xScale + left;
    const float bottom = float(entry->targetHeight) * yScale + top;
    // Corners TL, TR, BR, BL about the particle, turned counter-clockwise on screen.
    float cx[4] = {left, right, right, left}, cy[4] = {top, top, bottom, bottom};
    // The angle is in radians. Corners are worked out once, since every particle has the same
    // shape and differs in position alone.
    if (std::fabs(angle) >= 0.001f)
    {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int k = 0; k < 4; ++k)
        {
            // Copies are needed because cx[k] is overwritten before cy[k] is computed. At a
            // quarter turn (1, 0) becomes (0, -1), which is up on a screen where y grows
            // downwards.
            const float x = cx[k], y = cy[k];
            cx[k] = x * c + y * s;
            cy[k] = -x * s + y * c;
        }
    }
    // Alpha is clamped here and not wrapped as in AlphaByte, so 1.5 gives 255 instead of 126. NaN
    // comes through the clamp unchanged and is turned into 0 below.
    const float clamped = std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    const uint32_t vertexColour = (colour & 0xFFFFFF) | uint32_t(std::isnan(clamped) ? 0 : int32_t(clamped))
                                                            << 24;
    const float u0 = float(entry->x) * slot->invTexWidth, v0 = float(entry->y) * slot->invTexHeight;
    const float u1 = float(entry->x + entry->width) * slot->invTexWidth;
    const float v1 = float(entry->y + entry->height) * slot->invTexHeight;
    // Sized for exactly the particles counted above, and the loop below fills it by applying the
    // same test again.
    auto* v = static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, slot->texture,
                                                         kVertexFormatTextured, int32_t(selected * 6)));
    if (!v) return;
    for (size_t i = 0; i < particles.m_flags.size(); ++i)
    {
        if (!Selected(particles, i, typeMask, category)) continue;
        const float px = particles.m_positions[i].x / m_scale, py = particles.m_positions[i].y / m_scale;
        const SVertex corner[4] = {
            {px + cx[0], py + cy[0], GR_Depth, vertexColour, u0, v0},
            {px + cx[1], py + cy[1], GR_Depth, vertexColour, u1, v0},
            {px + cx[2], py + cy[2], GR_Depth, vertexColour, u1, v1},
            {px + cx[3], py + cy[3], GR_Depth, vertexColour, u0, v1},
        };
        // Two triangles, 0-1-2 and 2-3-0, in the same order as PutQuad, after which `v` moves on
        // to the next particle's six vertices.
        v[0] = corner[0];
        v[1] = corner[1];
        v[2] = corner[2];
        v[3] = corner[2];
        v[4] = corner[3];
        v[5] = corner[0];
        v += 6;
    }
}

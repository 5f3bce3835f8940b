/*
 * Draws the physics world's debug view. DebugRender turns the caller's flag bits into the
 * library's, then has the library walk its world and call back the Draw methods piece by piece.
 * Those methods share two steps, setting the draw colour and scaling metres to pixels. They do not
 * put the earlier draw colour back, so the last one set stays in force afterwards.
 */
#include "Files/Physics/PhysicsDebugRender.h"

#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Physics/PhysicsWorld.h"

uint32_t CPhysicsDebugRender::TranslateColour(const b2Color& color)
{
    // For example, channels of 0.5, 0.9 and 0.5 give 128, 230 and 128, packed as 0x80E680.
    auto channel = [](float c) { return uint32_t(int32_t(c * 256.0f)) & 0xFF; };
    return channel(color.r) | channel(color.g) << 8 | channel(color.b) << 16;
}

b2Vec2 CPhysicsDebugRender::Pixels(const b2Vec2& metres) const
{
    return b2Vec2(metres.x / m_world->m_scale, metres.y / m_world->m_scale);
}

void CPhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    QXKSC_draw_set_colour(TranslateColour(color));
    for (int32 i = 0; i < vertexCount; ++i)
    {
        // The modulo joins the last vertex back to the first, which closes the outline.
        const b2Vec2 from = Pixels(vertices[i]), to = Pixels(vertices[(i + 1) % vertexCount]);
        GR_Draw_Line(from.x, from.y, to.x, to.y);
    }
}

void CPhysicsDebugRender::DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color)
{
    QXKSC_draw_set_colour(TranslateColour(color));
    if (vertexCount < 3) return;
    const b2Vec2 first = Pixels(vertices[0]);
    // A fan about vertex 0, which fills the shape because the library's polygons are convex: 5
    // vertices give the triangles 0-1-2, 0-2-3 and 0-3-4.
    for (int32 i = 2; i < vertexCount; ++i)
    {
        const b2Vec2 b = Pixels(vertices[i - 1]), c = Pixels(vertices[i]);
        GR_Draw_Triangle(first.x, first.y, b.x, b.y, c.x, c.y, false);
    }
}

void CPhysicsDebugRender::DrawCircle(const b2Vec2& center, float radius, const b2Color& color)
{
    QXKSC_draw_set_colour(TranslateColour(color));
    const b2Vec2 low = Pixels(center - b2Vec2(radius, radius)),
                 high = Pixels(center + b2Vec2(radius, radius));
    GR_Draw_Ellipse(low.x, low.y, high.x, high.y, true);
}

void CPhysicsDebugRender::DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2&,
                                          const b2Color& color)
{
    QXKSC_draw_set_colour(TranslateColour(color));
    const b2Vec2 low = Pixels(center - b2Vec2(radius, radius)),
                 high = Pixels(center + b2Vec2(radius, radius));
    GR_Draw_Ellipse(low.x, low.y, high.x, high.y, false);
}

void CPhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color)
{
    QXKSC_draw_set_colour(TranslateColour(color));
    const b2Vec2 from = Pixels(p1), to = Pixels(p2);
    GR_Draw_Line(from.x, from.y, to.x, to.y);
}

void CPhysicsDebugRender::DrawTransform(const b2Transform& xf)
{
    constexpr float kAxisLength = 0.4f;
    const b2Vec2 origin = Pixels(xf.p);
    const b2Vec2 x = Pixels(xf.p + kAxisLength * xf.q.GetXAxis());
    const b2Vec2 y = Pixels(xf.p + kAxisLength * xf.q.GetYAxis());
    QXKSC_draw_set_colour(0x0000FF);
    GR_Draw_Line(origin.x, origin.y, x.x, x.y);
    QXKSC_draw_set_colour(0xFF0000);
    GR_Draw_Line(origin.x, origin.y, y.x, y.y);
}

void CPhysicsWorld::DebugRender(uint32_t flags)
{
    // Bits 1 and 2 mean the same on both sides. The others are renumbered, since 4 is the
    // library's bounding-box bit: flags of 5 ask for shapes and mass centres. Bits not listed here
    // are dropped.
    uint32 draw = flags & (b2Draw::e_shapeBit | b2Draw::e_jointBit);
    if (flags & 4) draw |= b2Draw::e_centerOfMassBit;
    if (flags & 8) draw |= b2Draw::e_aabbBit;
    if (flags & 64) draw |= b2Draw::e_pairBit;
    m_debugRender->SetFlags(draw);
    m_world->DebugDraw();
    m_debugRender->SetFlags(0);
}

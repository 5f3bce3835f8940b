#pragma once
// The library's debug drawing served by the renderer's 2-D primitives: every shape in room
// pixels (metres divided by the world's scale), each in the draw colour made from the library's
// colour. Module-internal (the library's header); the world draws through it.
#include "Files/Physics/PhysicsBox2D.h"

class CPhysicsWorld;

class CPhysicsDebugRender final : public b2Draw
{
public:
    explicit CPhysicsDebugRender(const CPhysicsWorld* world) : m_world(world) {}

    void DrawPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawSolidPolygon(const b2Vec2* vertices, int32 vertexCount, const b2Color& color) override;
    void DrawCircle(const b2Vec2& center, float radius, const b2Color& color) override;
    void DrawSolidCircle(const b2Vec2& center, float radius, const b2Vec2& axis,
                         const b2Color& color) override;
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override;
    void DrawTransform(const b2Transform& xf) override;
    // Points are not drawn.
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}

    // The draw colour of a library colour: each channel int(c × 256) kept to 8 bits, red lowest.
    static uint32_t TranslateColour(const b2Color& color);

private:
    b2Vec2 Pixels(const b2Vec2& metres) const;
    const CPhysicsWorld* m_world;
};

// The six shapes of the 3-D primitive builder. Each flushes the batch, draws with texture repeat
// on and puts the repeat setting back.
#include <algorithm>
#include <cmath>

#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/RenderState.h"

namespace
{
constexpr float kShapeTwoPi = 6.28318530717958647692f;
constexpr float kShapePi = 3.14159265358979323846f;

// The shape's frame: batch flushed around it, texture repeat on inside it.
class ShapeScope
{
public:
    // The old setting is read before it changes, and the flush draws what was queued earlier while
    // it still holds.
    ShapeScope() : m_repeat(GR_D3D_Get_Texture_Repeat())
    {
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(true);
    }
    // Runs after the shape's last GR_3D_Primitive_End; the flush draws the shape's vertices while
    // repeat is still on.
    ~ShapeScope()
    {
        Graphics::Flush();
        GR_D3D_Set_Texture_Repeat(m_repeat);
    }
    ShapeScope(const ShapeScope&) = delete;
    ShapeScope& operator=(const ShapeScope&) = delete;

private:
    bool m_repeat;
};

// The lower bound also keeps the divisions by the step count off zero. At 128 steps a strip holds
// 2 * 129 = 258 vertices, well under the 1000 at which it would be split.
int32_t ShapeSteps(int32_t steps)
{
    return std::clamp(steps, 3, 128);
}

// Centre and signed radii: x from 10 to 30 gives rx 10, from 30 to 10 gives -10, which mirrors the
// outline and reverses its winding.
struct Ellipse
{
    float cx, cy, rx, ry;
};

Ellipse EllipseOf(float x1, float y1, float x2, float y2)
{
    return Ellipse{(x1 + x2) * 0.5f, (y1 + y2) * 0.5f, (x2 - x1) * 0.5f, (y2 - y1) * 0.5f};
}

// The cylinder's and cone's bottom: a fan turning the other way from the top.
void BottomCap(const Ellipse& e, float z1, int64_t texture, int32_t s)
{
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    GR_3D_Vertex_N_Texture(e.cx, e.cy, z1, 0, 0, -1, 0, 0);
    // The negated sine is what reverses the winding. Step s returns to step 0's point to close the
    // fan: s = 4 makes 5 rim points and 4 triangles.
    for (int32_t i = 0; i <= s; ++i)
    {
        const float a = kShapeTwoPi * float(i) / float(s);
        GR_3D_Vertex_N_Texture(e.cx + e.rx * std::cos(a), e.cy - e.ry * std::sin(a), z1, 0, 0, -1, 0, 0);
    }
    GR_3D_Primitive_End();
}
} // namespace

void GR_3D_Draw_Block(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                      float v)
{
    struct Face
    {
        float n[3];
        float c[4][3];
    };
    // Faces share no vertices, since a corner meets three faces with different normals. The
    // normals are constants that point outwards when x1 < x2, y1 < y2 and z1 < z2.
    const Face faces[6] = {
        {{0, 0, -1}, {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}}},
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}},
        {{0, 1, 0}, {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}}},
        {{1, 0, 0}, {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}}},
        {{0, -1, 0}, {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}}},
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},
    };
    // Corners c0, c1, c2, c2, c3, c0 with their texture coordinates.
    const int corner[6] = {0, 1, 2, 2, 3, 0};
    // On the four sides corners 1 and 2 lie at z2, so v runs up and h across.
    const float uv[4][2] = {{0, 0}, {0, v}, {h, v}, {h, 0}};
    ShapeScope scope;
    GR_3D_Primitive_Begin(ePrim_TriangleList, texture);
    for (const Face& face : faces)
        for (int k : corner)
            GR_3D_Vertex_N_Texture(face.c[k][0], face.c[k][1], face.c[k][2], face.n[0], face.n[1], face.n[2],
                                   uv[k][0], uv[k][1]);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Cylinder(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                         float v, bool closed, int32_t steps)
{
    const int32_t s = ShapeSteps(steps);
    const Ellipse e = EllipseOf(x1, y1, x2, y2);
    ShapeScope scope;
    if (closed)
    {
        GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
        GR_3D_Vertex_N_Texture(e.cx, e.cy, z2, 0, 0, 1, 0, v);
        for (int32_t i = 0; i <= s; ++i)
        {
            const float a = kShapeTwoPi * float(i) / float(s);
            GR_3D_Vertex_N_Texture(e.cx + e.rx * std::cos(a), e.cy + e.ry * std::sin(a), z2, 0, 0, 1, 0, v);
        }
        GR_3D_Primitive_End();
    }
    // Top and bottom vertices alternate. The seam's column is built twice so that u can end at h
    // instead of falling back to 0: s = 4 and h = 2 give u = 0, 0.5, 1, 1.5, 2.
    GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
    for (int32_t i = 0; i <= s; ++i)
    {
        const float a = kShapeTwoPi * float(i) / float(s);
        const float c = std::cos(a), sn = std::sin(a);
        const float u = h * float(i) / float(s);
        GR_3D_Vertex_N_Texture(e.cx + e.rx * c, e.cy + e.ry * sn, z2, c, sn, 0, u, v);
        GR_3D_Vertex_N_Texture(e.cx + e.rx * c, e.cy + e.ry * sn, z1, c, sn, 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(e, z1, texture, s);
}

void GR_3D_Draw_Cone(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                     float v, bool closed, int32_t steps)
{
    const int32_t s = ShapeSteps(steps);
    const Ellipse e = EllipseOf(x1, y1, x2, y2);
    ShapeScope scope;
    // The apex is repeated in each column so that it can take that column's u. Of the strip's 2 *
    // s triangles, s have two corners at the apex and cover nothing; the other s form the surface.
    GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
    for (int32_t i = 0; i <= s; ++i)
    {
        const float a = kShapeTwoPi * float(i) / float(s);
        const float c = std::cos(a), sn = std::sin(a);
        const float u = h * float(i) / float(s);
        GR_3D_Vertex_N_Texture(e.cx, e.cy, z2, 0, 0, 1, u, v);
        GR_3D_Vertex_N_Texture(e.cx + e.rx * c, e.cy + e.ry * sn, z1, c, sn, 0, u, 0);
    }
    GR_3D_Primitive_End();
    if (closed) BottomCap(e, z1, texture, s);
}

void GR_3D_Draw_Ellipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture,
                          float h, float v, int32_t steps)
{
    const int32_t s = ShapeSteps(steps);
    // Latitude covers half a turn, so half as many rings as steps, rounded up: 24 steps give 12
    // rings, 3 give 2.
    const int32_t rings = (s + 1) / 2;
    const Ellipse e = EllipseOf(x1, y1, x2, y2);
    const float cz = (z1 + z2) * 0.5f, rz = (z2 - z1) * 0.5f;
    ShapeScope scope;
    // One strip per ring, between latitudes j and j + 1. Neighbouring rings compute their common
    // latitude from the same k, so their edges meet without a gap. The first and last rings close
    // to a point, at z2 and z1.
    for (int32_t j = 0; j < rings; ++j)
    {
        GR_3D_Primitive_Begin(ePrim_TriangleStrip, texture);
        for (int32_t i = 0; i <= s; ++i)
        {
            const float a = kShapeTwoPi * float(i) / float(s);
            const float c = std::cos(a), sn = std::sin(a);
            const float u = h * float(i) / float(s);
            for (int32_t k = j; k <= j + 1; ++k)
            {
                // Latitude 0 is at z2.
                const float phi = kShapePi * float(k) / float(rings);
                const float sp = std::sin(phi), cp = std::cos(phi);
                GR_3D_Vertex_N_Texture(e.cx + e.rx * sp * c, e.cy + e.ry * sp * sn, cz + rz * cp, sp * c,
                                       sp * sn, cp, u, v * float(k) / float(rings));
            }
        }
        GR_3D_Primitive_End();
    }
}

void GR_3D_Draw_Wall(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                     float v)
{
    const float dx = x2 - x1, dy = y2 - y1;
    // Leaves before the division by a zero length, and before the scope, so nothing is flushed.
    if (dx == 0 && dy == 0) return;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Horizontal unit vector at right angles to the wall: dx = 3, dy = 4 gives length 5 and normal
    // (0.8, -0.6). Swapping the ends turns it round.
    const float nx = dy / length, ny = -dx / length;
    ShapeScope scope;
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    GR_3D_Vertex_N_Texture(x1, y1, z1, nx, ny, 0, 0, 0);
    GR_3D_Vertex_N_Texture(x2, y2, z1, nx, ny, 0, h, 0);
    GR_3D_Vertex_N_Texture(x2, y2, z2, nx, ny, 0, h, v);
    GR_3D_Vertex_N_Texture(x1, y1, z2, nx, ny, 0, 0, v);
    GR_3D_Primitive_End();
}

void GR_3D_Draw_Floor(float x1, float y1, float z1, float x2, float y2, float z2, int64_t texture, float h,
                      float v)
{
    const float dx = x2 - x1, dz = z2 - z1;
    // The floor slopes only along x, from z1 at x1 to z2 at x2, so y has no part in its direction.
    if (dx == 0 && dz == 0) return;
    const float length = std::sqrt(dx * dx + dz * dz);
    // The slope's direction turned a quarter in the xz plane: dx = 10, dz = 0 gives (0, 0, 1); dx
    // = 4, dz = 3 gives (-0.6, 0, 0.8).
    const float nx = -dz / length, nz = dx / length;
    ShapeScope scope;
    GR_3D_Primitive_Begin(ePrim_TriangleFan, texture);
    GR_3D_Vertex_N_Texture(x1, y1, z1, nx, 0, nz, 0, 0);
    GR_3D_Vertex_N_Texture(x1, y2, z1, nx, 0, nz, 0, v);
    GR_3D_Vertex_N_Texture(x2, y2, z2, nx, 0, nz, h, v);
    GR_3D_Vertex_N_Texture(x2, y1, z2, nx, 0, nz, h, 0);
    GR_3D_Primitive_End();
}

// The legacy 3-D drawing rows of the older data layout: each reads its arguments and calls one
// legacy 3-D renderer operation (mode and states, primitives vertex by vertex, ready-made shapes,
// projections, world transforms and their stack).
#include <cstdint>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Function/Function_3D_Rows.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Primitive.h"
#include "Files/Graphics/RenderState.h"

using namespace F3D;

// Turns script calls into renderer calls: each row converts its arguments to native types with
// ArgumentView or Floats and hands them to one GR_ function or render-state setter. Small helpers
// (ShapeArguments, Transform1, Transform3, Transform4) hold the argument layouts that several rows
// share. Rows whose renderer call reports success answer 1 or 0, the vertex transform answers an
// array, and the others leave the result as it came. Nothing is kept here between calls, so a
// primitive built over several rows lives entirely in the renderer.
BUILTIN_ROUTINE(F_D3DStart)
{
    ReplaceReal(result, GR_3D_Set_Mode(true) ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DEnd)
{
    ReplaceReal(result, GR_3D_Set_Mode(false) ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DSetPerspective)
{
    GR_D3D_Set_Perspective(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_D3DSetHidden)
{
    SetZBuffer(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_D3DSetDepth)
{
    GR_3D_Set_Depth(ArgumentView(argc, args).Float(0));
}

BUILTIN_ROUTINE(F_D3DSetShading)
{
    GR_D3D_Set_Shading(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_D3DSetFog)
{
    const ArgumentView arguments(argc, args);
    const bool on = arguments.Bool(0);
    // The colour is read as a real and rounded here, then reinterpreted as unsigned, so a negative
    // number keeps its bit pattern: -1 becomes 0xFFFFFFFF.
    const uint32_t colour = uint32_t(RoundToInt32(arguments.Real(1)));
    // Both distances reach the renderer as short, so they are whole numbers and only -32768 to
    // 32767 pass through unchanged.
    const auto start = static_cast<short>(arguments.Int32(2));
    const auto end = static_cast<short>(arguments.Int32(3));
    GR_D3D_Set_Fog(on, colour, start, end);
}

BUILTIN_ROUTINE(F_D3DSetCulling)
{
    GR_D3D_Set_Culling(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_D3DSetZWriteEnable)
{
    GR_D3D_Set_Z_Write_Enable(ArgumentView(argc, args).Bool(0));
}

BUILTIN_ROUTINE(F_D3DPrimitiveBegin)
{
    // The -1 fills the slot where the textured begin row passes its texture.
    GR_3D_Primitive_Begin(ArgumentView(argc, args).Int32(0), -1);
}

BUILTIN_ROUTINE(F_D3DPrimitiveBeginTexture)
{
    const ArgumentView arguments(argc, args);
    // The kind is converted into a local before the call, which fixes the order of the two
    // conversions. C++ does not fix the order in which arguments inside one call are evaluated.
    const int32_t kind = arguments.Int32(0);
    GR_3D_Primitive_Begin(kind, arguments.PtrOrInt(1));
}

BUILTIN_ROUTINE(F_D3DPrimitiveEnd)
{
    GR_3D_Primitive_End();
}

BUILTIN_ROUTINE(F_D3DVertex)
{
    const Floats<3> v(ArgumentView(argc, args), 0);
    GR_3D_Vertex(v[0], v[1], v[2]);
}

BUILTIN_ROUTINE(F_D3DVertexColour)
{
    const ArgumentView arguments(argc, args);
    const Floats<3> v(arguments, 0);
    // The colour sits right after the floats, here at index 3, and the last float follows at index
    // 4. Converting the colour before the call leaves one conversion inside it, so arguments are
    // converted from left to right.
    const uint32_t colour = uint32_t(arguments.Int32(3));
    GR_3D_Vertex_Color(v[0], v[1], v[2], colour, arguments.Float(4));
}

BUILTIN_ROUTINE(F_D3DVertexTexture)
{
    const Floats<5> v(ArgumentView(argc, args), 0);
    GR_3D_Vertex_Texture(v[0], v[1], v[2], v[3], v[4]);
}

BUILTIN_ROUTINE(F_D3DVertexTextureColour)
{
    const ArgumentView arguments(argc, args);
    const Floats<5> v(arguments, 0);
    const uint32_t colour = uint32_t(arguments.Int32(5));
    GR_3D_Vertex_Texture_Color(v[0], v[1], v[2], v[3], v[4], colour, arguments.Float(6));
}

BUILTIN_ROUTINE(F_D3DVertexNormal)
{
    // Six floats at indices 0 to 5: the position, then the normal.
    const Floats<6> v(ArgumentView(argc, args), 0);
    GR_3D_Vertex_N(v[0], v[1], v[2], v[3], v[4], v[5]);
}

BUILTIN_ROUTINE(F_D3DVertexNormalColour)
{
    const ArgumentView arguments(argc, args);
    const Floats<6> v(arguments, 0);
    const uint32_t colour = uint32_t(arguments.Int32(6));
    GR_3D_Vertex_N_Color(v[0], v[1], v[2], v[3], v[4], v[5], colour, arguments.Float(7));
}

BUILTIN_ROUTINE(F_D3DVertexNormalTexture)
{
    const Floats<8> v(ArgumentView(argc, args), 0);
    GR_3D_Vertex_N_Texture(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// The longest vertex form: position at 0-2, normal at 3-5, texture coordinates at 6-7, colour at 8
// and the closing float at 9. The shorter forms drop a group and move the later ones down, so an
// index copied from one row to another must be checked.
BUILTIN_ROUTINE(F_D3DVertexNormalTextureColour)
{
    const ArgumentView arguments(argc, args);
    const Floats<8> v(arguments, 0);
    const uint32_t colour = uint32_t(arguments.Int32(8));
    GR_3D_Vertex_N_Texture_Color(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], colour, arguments.Float(9));
}

namespace
{
// The arguments every shape starts with: two corners, the texture, the two repeat counts.
struct ShapeArguments
{
    float x1, y1, z1, x2, y2, z2;
    // Kept 64 bits wide because PtrOrInt may deliver a pointer-sized value as well as a plain
    // number.
    int64_t texture;
    float h, v;
    // Uses up arguments 0 to 8, so a shape's own extras start at index 9. The body assigns in
    // argument order, which keeps the conversions in that order too.
    explicit ShapeArguments(const ArgumentView& arguments)
    {
        const Floats<6> corners(arguments, 0);
        x1 = corners[0], y1 = corners[1], z1 = corners[2], x2 = corners[3], y2 = corners[4], z2 = corners[5];
        texture = arguments.PtrOrInt(6);
        h = arguments.Float(7);
        v = arguments.Float(8);
    }
};
} // namespace

BUILTIN_ROUTINE(F_D3DDrawBlock)
{
    const ShapeArguments s(ArgumentView(argc, args));
    GR_3D_Draw_Block(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

BUILTIN_ROUTINE(F_D3DDrawCylinder)
{
    const ArgumentView arguments(argc, args);
    const ShapeArguments s(arguments);
    // The first extra after the nine shared arguments; the integer at index 10 completes the call.
    const bool closed = arguments.Bool(9);
    GR_3D_Draw_Cylinder(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, arguments.Int32(10));
}

BUILTIN_ROUTINE(F_D3DDrawCone)
{
    const ArgumentView arguments(argc, args);
    const ShapeArguments s(arguments);
    const bool closed = arguments.Bool(9);
    GR_3D_Draw_Cone(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, closed, arguments.Int32(10));
}

BUILTIN_ROUTINE(F_D3DDrawEllipsoid)
{
    const ArgumentView arguments(argc, args);
    const ShapeArguments s(arguments);
    // An ellipsoid has no closed flag, so its integer is at index 9, where the cylinder and the
    // cone have the flag.
    GR_3D_Draw_Ellipsoid(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v, arguments.Int32(9));
}

BUILTIN_ROUTINE(F_D3DDrawWall)
{
    const ShapeArguments s(ArgumentView(argc, args));
    GR_3D_Draw_Wall(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

BUILTIN_ROUTINE(F_D3DDrawFloor)
{
    const ShapeArguments s(ArgumentView(argc, args));
    GR_3D_Draw_Floor(s.x1, s.y1, s.z1, s.x2, s.y2, s.z2, s.texture, s.h, s.v);
}

BUILTIN_ROUTINE(F_D3DSetProjection)
{
    const Floats<9> v(ArgumentView(argc, args), 0);
    GR_3D_Projection_LookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

BUILTIN_ROUTINE(F_D3DSetProjectionExt)
{
    // The first nine floats are laid out as in the plain projection row, and four more follow at
    // indices 9 to 12.
    const Floats<13> v(ArgumentView(argc, args), 0);
    GR_3D_Projection_LookAt_Ext(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11],
                                v[12]);
}

BUILTIN_ROUTINE(F_D3DSetProjectionOrtho)
{
    const Floats<5> v(ArgumentView(argc, args), 0);
    GR_3D_Projection_Ortho(v[0], v[1], v[2], v[3], v[4]);
}

BUILTIN_ROUTINE(F_D3DSetProjectionPerspective)
{
    const Floats<5> v(ArgumentView(argc, args), 0);
    GR_3D_Projection_Perspective(v[0], v[1], v[2], v[3], v[4]);
}

namespace
{
// Passes arguments 0 to 2 to the renderer function given as a pointer. That function must take
// exactly three floats and return nothing; a change to its signature stops the callers from
// compiling.
void Transform3(int argc, RValue* args, void (*transform)(float, float, float))
{
    const Floats<3> v(ArgumentView(argc, args), 0);
    transform(v[0], v[1], v[2]);
}

void Transform1(int argc, RValue* args, void (*transform)(float))
{
    transform(ArgumentView(argc, args).Float(0));
}

// The four-float version, used by the two axis rotation rows.
void Transform4(int argc, RValue* args, void (*transform)(float, float, float, float))
{
    const Floats<4> v(ArgumentView(argc, args), 0);
    transform(v[0], v[1], v[2], v[3]);
}
} // namespace

BUILTIN_ROUTINE(F_D3DTransformSetIdentity)
{
    GR_3D_Transform_Set_Identity();
}

BUILTIN_ROUTINE(F_D3DTransformSetTranslation)
{
    Transform3(argc, args, GR_3D_Transform_Set_Translation);
}

BUILTIN_ROUTINE(F_D3DTransformSetScaling)
{
    Transform3(argc, args, GR_3D_Transform_Set_Scaling);
}

BUILTIN_ROUTINE(F_D3DTransformSetRotationX)
{
    Transform1(argc, args, GR_3D_Transform_Set_Rotation_X);
}

BUILTIN_ROUTINE(F_D3DTransformSetRotationY)
{
    Transform1(argc, args, GR_3D_Transform_Set_Rotation_Y);
}

BUILTIN_ROUTINE(F_D3DTransformSetRotationZ)
{
    Transform1(argc, args, GR_3D_Transform_Set_Rotation_Z);
}

BUILTIN_ROUTINE(F_D3DTransformSetRotationAxis)
{
    Transform4(argc, args, GR_3D_Transform_Set_Rotation_Axis);
}

// The Add rows reuse the helpers of the Set rows above with the same argument layout; only the
// renderer function passed in differs. Pairing a row with the wrong one of two functions of equal
// signature would still compile.
BUILTIN_ROUTINE(F_D3DTransformAddTranslation)
{
    Transform3(argc, args, GR_3D_Transform_Add_Translation);
}

BUILTIN_ROUTINE(F_D3DTransformAddScaling)
{
    Transform3(argc, args, GR_3D_Transform_Add_Scaling);
}

BUILTIN_ROUTINE(F_D3DTransformAddRotationX)
{
    Transform1(argc, args, GR_3D_Transform_Add_Rotation_X);
}

BUILTIN_ROUTINE(F_D3DTransformAddRotationY)
{
    Transform1(argc, args, GR_3D_Transform_Add_Rotation_Y);
}

BUILTIN_ROUTINE(F_D3DTransformAddRotationZ)
{
    Transform1(argc, args, GR_3D_Transform_Add_Rotation_Z);
}

BUILTIN_ROUTINE(F_D3DTransformAddRotationAxis)
{
    Transform4(argc, args, GR_3D_Transform_Add_Rotation_Axis);
}

// This is the renderer's own transform stack. The matrix_stack_* rows work on g_matstack instead,
// so clearing one does not touch the other. Unlike the stack rows below, this one reports nothing.
BUILTIN_ROUTINE(F_D3DTransformStackClear)
{
    GR_3D_Transform_Stack_Clear();
}

BUILTIN_ROUTINE(F_D3DTransformStackEmpty)
{
    ReplaceReal(result, GR_3D_Transform_Stack_Empty() ? 1 : 0);
}

// A refusal by the renderer comes back to the script as 0, not as a raised error, so the script
// has to test the answer. Pop, top and discard report in the same way.
BUILTIN_ROUTINE(F_D3DTransformStackPush)
{
    ReplaceReal(result, GR_3D_Transform_Stack_Push() ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DTransformStackPop)
{
    ReplaceReal(result, GR_3D_Transform_Stack_Pop() ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DTransformStackTop)
{
    ReplaceReal(result, GR_3D_Transform_Stack_Top() ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DTransformStackDiscard)
{
    ReplaceReal(result, GR_3D_Transform_Stack_Discard() ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DTransformVertex)
{
    const Floats<3> v(ArgumentView(argc, args), 0);
    // Plain variables rather than the const Floats, because the renderer writes the transformed
    // point back through these three arguments.
    float x = v[0], y = v[1], z = v[2];
    GR_3D_TransformVertex(x, y, z);
    const double values[3] = {x, y, z};
    // The coordinates are already copied out, so the old result can be released here before the
    // new array takes its place.
    FREE_RValue(&result);
    CreateArray(result, 3, values);
}

// The matrix rows: script matrices are arrays of 16 reals in row-vector order (translation in
// elements 12-14). They read and replace the renderer's view, projection and world matrices,
// build transforms and projections, multiply, transform points, keep a script-side matrix stack
// and test spheres against the planes of the current view frustum. Single-precision throughout.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Hold.h"
#include "Files/Function/Function_3D.h"
#include "Files/Function/Function_3D_Rows.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Instance/Array.h"
#include "Platform/Matrix.h"

using namespace F3D;

// Moves matrices between script arrays and the renderer: MatrixArgument checks an array, MatrixOf
// turns it into floats, qxMatrix does the arithmetic and MatrixResult builds a fresh array for the
// script. The stack rows share g_matstack and g_matstacktop, and the base entry must be made the
// identity before the first push, since static storage starts as zeros. The frustum rows share
// g_Frustrum, a snapshot: after the view or projection changes, the planes stay as they were until
// the next build.
float g_matstack[kMatrixStackSize][16];
int32_t g_matstacktop = 0;
// With these starting planes a sphere test works out -99999 * (x + y + z) + r. A sphere of radius
// 10 at (1, 1, 1) gives -299987 and fails, while one at the origin passes.
float g_Frustrum[6][4] = {
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
    {-99999.0f, -99999.0f, -99999.0f, 0.0f}, {-99999.0f, -99999.0f, -99999.0f, 0.0f},
};

namespace
{
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Pi / 180 with the sign turned, for F_MatrixBuild: 90 degrees becomes about -1.5708 radians.
constexpr float kMinusDegree = -0.017453292f;
constexpr float kDegree = 0.017453292f;

void MatrixResult(RValue& result, const float* m)
{
    // Widened to double because CreateArray takes doubles; the numbers themselves keep single
    // precision. The copy is finished before the old result is released.
    double values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = m[i];
    FREE_RValue(&result);
    CreateArray(result, 16, values);
}

void MatrixResult(RValue& result, const qxMatrix& m)
{
    MatrixResult(result, m.m);
}

// The first 16 items of an array as floats (any kind converted as a number).
qxMatrix MatrixOf(const RefDynamicArrayOfRValue* array)
{
    // Reads 16 items without looking at the length, so callers must first make sure that the array
    // has items and at least 16 of them. Converting an item may run script code, so callers finish
    // this before they change shared state.
    qxMatrix m;
    const RValue* items = ArrayItems(array);
    for (int i = 0; i < 16; ++i)
        m.m[i] = float(REAL_RValue_Ex(&items[i]));
    return m;
}

// The array argument `index` when it holds exactly 16 items, else null.
RefDynamicArrayOfRValue* MatrixArgument(int argc, const RValue* args, int index)
{
    RefDynamicArrayOfRValue* array = ArrayArgument(argc, args, index);
    // Arrays of 15 or 17 items both give null. Each caller turns the null into its own error text.
    return array && ArrayItems(array) && ArrayLength(array) == 16 ? array : nullptr;
}

qxMatrix Identity()
{
    qxMatrix m;
    std::memcpy(m.m, kIdentity, sizeof m.m);
    return m;
}

// The matrix kind of argument 0; -1 after raising when it names none.
int32_t MatrixKind(const ArgumentView& arguments)
{
    const int32_t kind = arguments.Int32(0);
    // The range test relies on the view kind being the lowest and the world kind the highest of
    // the enum, with no gaps. Valid kinds must not be negative, because callers treat a value
    // below 0 as a failure that was already raised.
    if (kind >= eMatrixView && kind <= eMatrixWorld) return kind;
    QXError("Illegal matrix type");
    return -1;
}
} // namespace

// Resets entry 0 only and leaves the top index alone, so a caller that wants an empty stack must
// also set g_matstacktop to 0.
void MatrixStack_SetBaseIdentity()
{
    std::memcpy(g_matstack[0], kIdentity, sizeof kIdentity);
}

BUILTIN_ROUTINE(F_MatrixGet)
{
    const int32_t kind = MatrixKind(ArgumentView(argc, args));
    if (kind < 0) return;
    float m[16];
    Graphics::GetMatrix(eMatrix(kind), m);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixSet)
{
    const int32_t kind = MatrixKind(ArgumentView(argc, args));
    if (kind < 0) return;
    const RefDynamicArrayOfRValue* array = MatrixArgument(argc, args, 1);
    if (!array) return QXError("Illegal matrix");
    // Converted in full before the flag and the renderer are touched, so a rejected matrix changes
    // neither.
    const qxMatrix m = MatrixOf(array);
    if (kind == eMatrixWorld) g_transRoomExtentsDirty = true;
    Graphics::SetMatrix(eMatrix(kind), m.m);
}

BUILTIN_ROUTINE(F_MatrixBuildIdentity)
{
    MatrixResult(result, kIdentity);
}

BUILTIN_ROUTINE(F_MatrixBuild)
{
    if (argc != 9) return QXError("Illegal argument count or type");
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = QXGetFloat(args, i);
    // The angles are arguments 3 to 5 in degrees, about x, y and z, with their sign turned.
    const float a = v[3] * kMinusDegree, b = v[4] * kMinusDegree, c = v[5] * kMinusDegree;
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                cc = std::cos(c);
    const float sx = v[6], sy = v[7], sz = v[8];
    // For row vectors this turns about y, then x, then z, then scales along the fixed axes, then
    // moves. The scale multiplies columns, not rows. Example: z angle 90 and scale (2, 3, 1) give
    // cc = 0 and sc = -1, so the point (1, 0, 0) lands on (0, -3, 0), stretched by the y factor.
    const float m[16] = {
        (cc * cb - sc * sa * sb) * sx,
        (cc * sa * sb + sc * cb) * sy,
        -sb * ca * sz,
        0,
        -ca * sc * sx,
        cc * ca * sy,
        sa * sz,
        0,
        (sc * sa * cb + cc * sb) * sx,
        (sc * sb - cc * sa * cb) * sy,
        ca * cb * sz,
        0,
        v[0],
        v[1],
        v[2],
        1,
    };
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildLookAt)
{
    const ArgumentView arguments(argc, args);
    float v[9];
    for (int i = 0; i < 9; ++i)
        v[i] = arguments.Float(i);
    qxMatrix m;
    // The nine floats are three triples: eye, target and up direction.
    qxMatrix::LookAtLH(m, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]});
    MatrixResult(result, m);
}

namespace
{
// The four float arguments of a projection row.
void ProjectionArguments(int argc, const RValue* args, float (&v)[4])
{
    const ArgumentView arguments(argc, args);
    for (int i = 0; i < 4; ++i)
        v[i] = arguments.Float(i);
}
} // namespace

BUILTIN_ROUTINE(F_MatrixBuildProjectionOrtho)
{
    float v[4];
    ProjectionArguments(argc, args, v);
    qxMatrix m = Identity();
    // A zero width or height, or equal near and far values, would divide by zero. The script then
    // gets the identity, with no error raised.
    if (v[0] != 0 && v[1] != 0 && v[2] != v[3]) qxMatrix::OrthoLH(m, v[0], v[1], v[2], v[3]);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspective)
{
    float v[4];
    ProjectionArguments(argc, args, v);
    if (v[0] == 0 || v[1] == 0)
        return QXError("matrix_build_projection_perspective() - can't have width or height of zero");
    qxMatrix m = Identity();
    // Unlike a zero size, which raises above, equal near and far planes quietly give the identity.
    if (v[2] != v[3]) qxMatrix::PerspectiveLH(m, v[0], v[1], v[2], v[3]);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixBuildProjectionPerspectiveFov)
{
    float v[4];
    ProjectionArguments(argc, args, v);
    if (v[0] == 0 || v[1] == 0)
        return QXError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
    qxMatrix m = Identity();
    // The field of view arrives in degrees: 60 becomes about 1.0472 radians.
    if (v[2] != v[3]) qxMatrix::PerspectiveFovLH(m, v[0] * kDegree, v[1], v[2], v[3]);
    MatrixResult(result, m);
}

BUILTIN_ROUTINE(F_MatrixMultiply)
{
    if (argc != 2) return QXError("Illegal argument count expected 2 got %d", argc);
    if (!ArrayArgument(argc, args, 0) || !ArrayArgument(argc, args, 1))
        return QXError("Illegal argument type expected array");
    const RefDynamicArrayOfRValue* a = MatrixArgument(argc, args, 0);
    const RefDynamicArrayOfRValue* b = MatrixArgument(argc, args, 1);
    if (!a || !b) return QXError("Illegal matrix expected array with 16 elements");
    qxMatrix product;
    // With row vectors the first matrix acts first: a point goes through argument 0, then through
    // argument 1.
    qxMatrix::Multiply(product, MatrixOf(a), MatrixOf(b));
    MatrixResult(result, product);
}

BUILTIN_ROUTINE(F_MatrixTransformVertex)
{
    const RefDynamicArrayOfRValue* array = ArrayArgument(argc, args, 0);
    if (!array) return QXError("Illegal argument type");
    // Fewer than 16 values cannot be a matrix; values past the 16th are ignored.
    if (ArrayLength(array) < 16 || !ArrayItems(array)) return QXError("Illegal matrix");
    const qxMatrix m = MatrixOf(array);
    const ArgumentView arguments(argc, args);
    const float x = arguments.Float(1), y = arguments.Float(2), z = arguments.Float(3);
    // The point counts as having w = 1, and no w is computed or divided by, so a projection matrix
    // gives undivided coordinates. With an identity rotation and translation (10, 20, 30), the
    // point (1, 2, 3) becomes (11, 22, 33).
    const double values[3] = {
        x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12],
        x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
        x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14],
    };
    FREE_RValue(&result);
    CreateArray(result, 3, values);
}

BUILTIN_ROUTINE(F_FrustumBuild)
{
    ReplaceReal(result, 0);
    qxMatrix view, projection, vp;
    Graphics::GetMatrix(eMatrixView, view.m);
    Graphics::GetMatrix(eMatrixProjection, projection.m);
    qxMatrix::Multiply(vp, view, projection);
    const float* m = vp.m;
    // Each plane adds or subtracts matrix columns, which gives the clip tests in world space: x +
    // w, w - x, w - y, y + w, z and w - z must not be negative. The fifth uses z alone because
    // clip depth runs from 0 to w.
    const float planes[6][4] = {
        {m[0] + m[3], m[4] + m[7], m[8] + m[11], m[12] + m[15]},
        {m[3] - m[0], m[7] - m[4], m[11] - m[8], m[15] - m[12]},
        {m[3] - m[1], m[7] - m[5], m[11] - m[9], m[15] - m[13]},
        {m[1] + m[3], m[5] + m[7], m[9] + m[11], m[13] + m[15]},
        {m[2], m[6], m[10], m[14]},
        {m[3] - m[2], m[7] - m[6], m[11] - m[10], m[15] - m[14]},
    };
    for (int p = 0; p < 6; ++p)
    {
        const float* plane = planes[p];
        const float scale = 1.0f / std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
        for (int i = 0; i < 3; ++i)
            g_Frustrum[p][i] = plane[i] * scale;
        g_Frustrum[p][3] = plane[3];
    }
}

BUILTIN_ROUTINE(F_FrustumTestSphere)
{
    const ArgumentView arguments(argc, args);
    const float x = arguments.Float(0), y = arguments.Float(1), z = arguments.Float(2),
                r = arguments.Float(3);
    for (const float* plane : g_Frustrum)
    {
        const float s = plane[0] * x + r + (plane[1] * y + plane[2] * z) + plane[3];
        // Written as "not at least 0" so that a NaN from the arguments or the planes also counts
        // as outside. One failing plane settles the answer.
        if (!(s >= 0))
        {
            ReplaceReal(result, 0);
            return;
        }
    }
    ReplaceReal(result, 1);
}

namespace
{
// "matrix_stack_push" checks the room above the top before it converts its argument (which may
// run script code): that code may not move the top until the push is done.
constexpr const char* kMatrixStackKind = "the matrix stack";
} // namespace

BUILTIN_ROUTINE(F_MatrixStackPush)
{
    if (Hold_Refuses(g_matstack, kMatrixStackKind)) return;
    // The push writes to top + 1, so the top may be 49 at most beforehand. From empty, 50 pushes
    // fit.
    if (g_matstacktop >= kMatrixStackSize - 1) return QXError("matrix_stack_push() - stack is full");
    Hold_Take(g_matstack);
    float* below = g_matstack[g_matstacktop];
    if (argc == 0)
    {
        std::memcpy(g_matstack[g_matstacktop + 1], below, sizeof g_matstack[0]);
        ++g_matstacktop;
        return;
    }
    // The argument is checked before the top moves, so an error changes nothing.
    const RefDynamicArrayOfRValue* array = ArrayArgument(argc, args, 0);
    if (!array) return QXError("matrix_stack_push() - argument must be matrix");
    if (!MatrixArgument(argc, args, 0)) return QXError("matrix_stack_multiply() - matrix not valid");
    qxMatrix previous;
    std::memcpy(previous.m, below, sizeof previous.m);
    qxMatrix top;
    // The new matrix acts first and the old top after it, so a child transform is pushed relative
    // to its parent.
    qxMatrix::Multiply(top, MatrixOf(array), previous);
    std::memcpy(g_matstack[g_matstacktop + 1], top.m, sizeof top.m);
    ++g_matstacktop;
}

BUILTIN_ROUTINE(F_MatrixStackPop)
{
    if (Hold_Refuses(g_matstack, kMatrixStackKind)) return;
    if (g_matstacktop > 0)
    {
        --g_matstacktop;
        return;
    }
    // Popping an empty stack raises nothing; it puts the base back to the identity, which also
    // undoes a matrix_stack_set made there.
    MatrixStack_SetBaseIdentity();
}

BUILTIN_ROUTINE(F_MatrixStackSet)
{
    const RefDynamicArrayOfRValue* array = ArrayArgument(argc, args, 0);
    if (argc != 1 || !array) return QXError("matrix_stack_set() - expects matrix");
    if (!MatrixArgument(argc, args, 0)) return QXError("matrix_stack_set() - Illegal matrix");
    // The conversion is complete before the top entry is overwritten. No multiplication happens:
    // on an empty stack this replaces the base, and later pushes build on it.
    const qxMatrix m = MatrixOf(array);
    std::memcpy(g_matstack[g_matstacktop], m.m, sizeof m.m);
}

BUILTIN_ROUTINE(F_MatrixStackClear)
{
    if (Hold_Refuses(g_matstack, kMatrixStackKind)) return;
    // Entries above the base keep their old values, which does no harm because a push overwrites
    // an entry before it becomes the top.
    g_matstacktop = 0;
    MatrixStack_SetBaseIdentity();
}

BUILTIN_ROUTINE(F_MatrixStackTop)
{
    MatrixResult(result, g_matstack[g_matstacktop]);
}

BUILTIN_ROUTINE(F_MatrixStackIsEmpty)
{
    // Looks only at the index, so a stack whose base was replaced by matrix_stack_set still counts
    // as empty.
    ReplaceReal(result, g_matstacktop == 0 ? 1 : 0);
}

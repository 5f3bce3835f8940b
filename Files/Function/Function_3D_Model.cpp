// The legacy 3-D model rows (record primitives and shapes into a numbered model, save, load and
// draw it) and the light rows, which keep the light read-back table beside the renderer's own
// light table (the one the lit shaders read).
#include <cmath>
#include <cstdint>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Function/Function_3D.h"
#include "Files/Function/Function_3D_Rows.h"
#include "Files/Function/Function_File.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/RenderState.h"
#include "Files/IO/LoadSave.h"

using namespace F3D;

// Serves two groups of script rows. The model rows pass a model number and the converted arguments
// on to the GR_3DM_ functions, and hold no state here. The light rows write each change twice,
// into the g_Light_ tables and into the renderer, because F_LightGet answers from the tables
// alone; a new row that changes a light must update both. The two define rows also set the light's
// type, which decides which position table is read back.
float g_Light_Direction[8][4];
float g_Light_Point[8][4];
float g_Light_Colours[8][4];
// Starts as zeros like the other light tables, so before any light row runs every light reads back
// as off, directional and with colour 0.
float g_Light_Enable[8];
int32_t g_Light_Type[8];
uint32_t g_AmbientColour = 0xFFFFFFFFu;
bool g_LightingEnabled = false;

BUILTIN_ROUTINE(F_D3DModelCreate)
{
    ReplaceReal(result, GR_3DM_Create());
}

BUILTIN_ROUTINE(F_D3DModelDestroy)
{
    GR_3DM_Destroy(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_D3DModelClear)
{
    GR_3DM_Clear(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_D3DModelLoad)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const char* name = arguments.String(1);
    // The save area first, then the bundle; a name that leaves its area is found in neither.
    if (!LoadSave::SaveFileExists(name) && !LoadSave::BundleFileExists(name))
    {
        dbg_csol->Output("d3d_model_load - unable to find file %s\n", name);
        ReplaceReal(result, 0);
        return;
    }
    // 1 only when the text loaded: a found file that is not model text answers 0.
    ReplaceReal(result, GR_3DM_LoadFromFile(model, name) ? 1 : 0);
}

BUILTIN_ROUTINE(F_D3DModelLoadBuffer)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const int32_t buffer = arguments.Int32(1);
    // Only a console trace; this row gives the script no success value.
    dbg_csol->Output("Calling d3d_model_load_buffer");
    GR_3DM_LoadFromBuffer(model, buffer);
}

BUILTIN_ROUTINE(F_D3DModelSave)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const char* name = arguments.String(1);
    char path[4096];
    // The mapped path serves the refusal test and the directory creation below. The save call
    // itself is given the script's own name.
    LoadSave::_GetSaveFileName(path, sizeof path, name);
    // A name the save area refuses maps to the empty path: nothing is written.
    if (path[0] == '\0') return;
    // Comes before the save because opening a file for writing does not create the folders above
    // it.
    EnsureDirectoryIsCreated(path);
    GR_3DM_SaveToFile(model, name);
}

BUILTIN_ROUTINE(F_D3DModelSaveBuffer)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    GR_3DM_SaveToBuffer(model, arguments.Int32(1));
}

BUILTIN_ROUTINE(F_D3DModelDraw)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    // The model number takes index 0, so the floats start at 1 and every later argument stands one
    // place further on than in the direct drawing rows.
    const Floats<3> v(arguments, 1);
    // The texture is chosen when the model is drawn; the recording rows take none.
    GR_3DM_Draw(model, v[0], v[1], v[2], arguments.PtrOrInt(4));
}

BUILTIN_ROUTINE(F_D3DModelPrimitiveBegin)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    GR_3DM_Primitive_Begin(model, arguments.Int32(1));
}

BUILTIN_ROUTINE(F_D3DModelPrimitiveEnd)
{
    GR_3DM_Primitive_End(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_D3DModelVertex)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<3> v(arguments, 1);
    GR_3DM_Vertex(model, v[0], v[1], v[2]);
}

BUILTIN_ROUTINE(F_D3DModelVertexColour)
{
    const ArgumentView arguments(argc, args);
    // The model number is converted first into a local, so the order of conversions does not
    // depend on how the compiler evaluates the arguments of the call below.
    const int32_t model = arguments.Int32(0);
    const Floats<3> v(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(4));
    GR_3DM_Vertex_Color(model, v[0], v[1], v[2], colour, arguments.Float(5));
}

BUILTIN_ROUTINE(F_D3DModelVertexTexture)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<5> v(arguments, 1);
    GR_3DM_Vertex_Texture(model, v[0], v[1], v[2], v[3], v[4]);
}

BUILTIN_ROUTINE(F_D3DModelVertexTextureColour)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<5> v(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(6));
    GR_3DM_Vertex_Texture_Color(model, v[0], v[1], v[2], v[3], v[4], colour, arguments.Float(7));
}

BUILTIN_ROUTINE(F_D3DModelVertexNormal)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<6> v(arguments, 1);
    GR_3DM_Vertex_N(model, v[0], v[1], v[2], v[3], v[4], v[5]);
}

BUILTIN_ROUTINE(F_D3DModelVertexNormalColour)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<6> v(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(7));
    GR_3DM_Vertex_N_Color(model, v[0], v[1], v[2], v[3], v[4], v[5], colour, arguments.Float(8));
}

BUILTIN_ROUTINE(F_D3DModelVertexNormalTexture)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<8> v(arguments, 1);
    GR_3DM_Vertex_N_Texture(model, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

// The longest recording form: model at 0, position at 1-3, normal at 4-6, texture coordinates at
// 7-8, colour at 9 and the closing float at 10.
BUILTIN_ROUTINE(F_D3DModelVertexNormalTextureColour)
{
    const ArgumentView arguments(argc, args);
    const int32_t model = arguments.Int32(0);
    const Floats<8> v(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(9));
    GR_3DM_Vertex_N_Texture_Color(model, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], colour,
                                  arguments.Float(10));
}

namespace
{
// Model, two corners and the two repeat counts of a recorded shape.
struct ModelShape
{
    int32_t model;
    Floats<8> v;
    // Members are initialised in the order they are declared, so the model must stay above v for
    // argument 0 to be converted first. Together they use up arguments 0 to 8.
    explicit ModelShape(const ArgumentView& arguments) : model(arguments.Int32(0)), v(arguments, 1) {}
};
} // namespace

BUILTIN_ROUTINE(F_D3DModelBlock)
{
    const ModelShape s(ArgumentView(argc, args));
    GR_3DM_Block(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7]);
}

BUILTIN_ROUTINE(F_D3DModelCylinder)
{
    const ArgumentView arguments(argc, args);
    const ModelShape s(arguments);
    // Still index 9, as in the direct drawing row: the shape has gained a model number but lost
    // the texture.
    const bool closed = arguments.Bool(9);
    GR_3DM_Cylinder(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7], closed,
                    arguments.Int32(10));
}

BUILTIN_ROUTINE(F_D3DModelCone)
{
    const ArgumentView arguments(argc, args);
    const ModelShape s(arguments);
    const bool closed = arguments.Bool(9);
    GR_3DM_Cone(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7], closed,
                arguments.Int32(10));
}

BUILTIN_ROUTINE(F_D3DModelEllipsoid)
{
    const ArgumentView arguments(argc, args);
    const ModelShape s(arguments);
    // With no closed flag, the integer follows the shared arguments directly at index 9.
    GR_3DM_Ellipsoid(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7],
                     arguments.Int32(9));
}

BUILTIN_ROUTINE(F_D3DModelWall)
{
    const ModelShape s(ArgumentView(argc, args));
    GR_3DM_Wall(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7]);
}

BUILTIN_ROUTINE(F_D3DModelFloor)
{
    const ModelShape s(ArgumentView(argc, args));
    GR_3DM_Floor(s.model, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5], s.v[6], s.v[7]);
}

namespace
{
// One 255th, so a colour byte of 255 becomes 1.0 and 128 becomes about 0.50196.
constexpr float kByteToUnit = 0.003921569f;

// The light index of argument 0; -1 after raising, before anything changes, when it is outside
// 0-7.
int32_t LightIndex(const ArgumentView& arguments)
{
    // Only the index is converted here. Callers return on -1 before they read their other
    // arguments.
    const int32_t index = arguments.Int32(0);
    if (index >= 0 && index <= 7) return index;
    QXError("Light index out of range - must be between 0 and 7 (inclusive)");
    return -1;
}

// The lowest byte is red. For 0x0080FF this stores 1.0, about 0.50196, 0 and 1. The top byte of
// the input is ignored, and the fourth slot is fixed at 1.
void StoreColour(int32_t index, uint32_t colour)
{
    g_Light_Colours[index][0] = float(colour & 0xFF) * kByteToUnit;
    g_Light_Colours[index][1] = float((colour >> 8) & 0xFF) * kByteToUnit;
    g_Light_Colours[index][2] = float((colour >> 16) & 0xFF) * kByteToUnit;
    g_Light_Colours[index][3] = 1.0f;
}

void Store4(float (&to)[4], float a, float b, float c, float d)
{
    to[0] = a, to[1] = b, to[2] = c, to[3] = d;
}

// The stored colour back as 0xAABBGGRR: each product truncated and masked to its byte.
uint32_t ColourWord(const float (&c)[4])
{
    // The mask keeps one channel from spilling into its neighbours. The colour stored for 0x0080FF
    // comes back as 0xFF0080FF, with the top byte filled from the fixed fourth slot.
    auto byte = [](float unit) { return uint32_t(int64_t(unit * 255.0f)) & 0xFF; };
    return byte(c[3]) << 24 | byte(c[2]) << 16 | byte(c[1]) << 8 | byte(c[0]);
}
} // namespace

BUILTIN_ROUTINE(F_LightDefineAmbient)
{
    const uint32_t colour = uint32_t(ArgumentView(argc, args).Int32(0));
    // Kept whole, top byte included, and the renderer gets the same word. The define rows below
    // force the top byte to 255 instead.
    g_AmbientColour = colour;
    GR_3D_Set_Ambient(colour);
}

BUILTIN_ROUTINE(F_LightDefineDirection)
{
    const ArgumentView arguments(argc, args);
    const int32_t index = LightIndex(arguments);
    if (index < 0) return;
    const Floats<3> d(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(4));
    // A zero direction has no unit vector: it stays zero rather than becoming NaN.
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float nx = 0, ny = 0, nz = 0;
    // The finite test also covers very large components, whose squares overflow to infinity; those
    // end up as a zero direction too.
    if (length > 0 && std::isfinite(length)) nx = d[0] / length, ny = d[1] / length, nz = d[2] / length;
    // The table holds the direction reversed, while the renderer below gets it as given. For (0,
    // 3, 4) the length is 5: the renderer receives (0, 0.6, 0.8) and the table (0, -0.6, -0.8, 1).
    Store4(g_Light_Direction[index], -nx, -ny, -nz, 1);
    // Clears what an earlier point definition of the same light left behind.
    Store4(g_Light_Point[index], 0, 0, 0, 0);
    StoreColour(index, colour);
    // F_LightGet picks the table to read by this value, so it must change together with the
    // entries above.
    g_Light_Type[index] = 0;
    GR_3D_Light_Define_Direction(index, nx, ny, nz, colour | 0xFF000000u);
}

BUILTIN_ROUTINE(F_LightDefinePoint)
{
    const ArgumentView arguments(argc, args);
    const int32_t index = LightIndex(arguments);
    if (index < 0) return;
    const Floats<4> p(arguments, 1);
    const uint32_t colour = uint32_t(arguments.Int32(5));
    // The reverse of the directional case: the unused direction entry is zeroed, and position and
    // range go into the point table.
    Store4(g_Light_Direction[index], 0, 0, 0, 0);
    Store4(g_Light_Point[index], p[0], p[1], p[2], p[3]);
    StoreColour(index, colour);
    g_Light_Type[index] = 1;
    GR_3D_Light_Define_Point(index, p[0], p[1], p[2], p[3], colour | 0xFF000000u);
}

BUILTIN_ROUTINE(F_LightEnable)
{
    const ArgumentView arguments(argc, args);
    const int32_t index = LightIndex(arguments);
    if (index < 0) return;
    const bool on = arguments.Bool(1);
    // The flag is separate from the definition: defining a light leaves it as it is, and turning a
    // light off keeps its position and colour in the tables.
    g_Light_Enable[index] = on ? 1.0f : 0.0f;
    GR_3D_Light_Enable(index, on);
}

BUILTIN_ROUTINE(F_SetLighting)
{
    // Stored first, so that the renderer and F_GetLighting see the same converted value.
    g_LightingEnabled = ArgumentView(argc, args).Bool(0);
    GR_D3D_Set_Lighting(g_LightingEnabled);
}

BUILTIN_ROUTINE(F_LightGetAmbient)
{
    // The word is unsigned, so the script reads a number that is never negative: an ambient colour
    // set as -1 comes back as 4294967295.
    ReplaceReal(result, g_AmbientColour);
}

BUILTIN_ROUTINE(F_LightGet)
{
    if (argc != 1) return QXError("draw_light_get() - wrong number of arguments - should take light index");
    const int32_t index = QXGetInt32(args, 0);
    // Tested here rather than through LightIndex, so that the error names this function.
    if (index < 0 || index > 7) return QXError("draw_light_get() - light index out of range");
    const float* place = g_Light_Type[index] == 0 ? g_Light_Direction[index] : g_Light_Point[index];
    // Seven items: enabled, type, four position values and colour. After direction (0, 3, 4) with
    // colour 0x0080FF on an enabled light, they are 1, 0, 0, -0.6, -0.8, 1 and 4278223103. For a
    // point light the sixth item is the range.
    const double values[7] = {g_Light_Enable[index] != 0 ? 1.0 : 0.0,
                              double(g_Light_Type[index]),
                              place[0],
                              place[1],
                              place[2],
                              place[3],
                              double(ColourWord(g_Light_Colours[index]))};
    FREE_RValue(&result);
    CreateArray(result, 7, values);
}

BUILTIN_ROUTINE(F_GetLighting)
{
    ReplaceReal(result, g_LightingEnabled ? 1 : 0);
}

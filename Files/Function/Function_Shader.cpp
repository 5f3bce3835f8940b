// The shader built-ins.
#include "Files/Function/Function_Shader.h"

#include <cstdint>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Shader.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Array.h"
#include "Files/Shader/Shader.h"

namespace
{
// The shader of a script index, raising "Illegal shader handle" for one outside the table.
Shader* ShaderArgument(const RValue* args, int index)
{
    // Fetches the shader by the index read from args[index]. After the error the null is still
    // returned, so callers test the result before using it.
    Shader* shader = GetShader(QXGetInt32(args, index));
    if (!shader) QXError("Illegal shader handle");
    return shader;
}

// The batch is drawn with the old values, and a pending switch happens, before any upload.
void PrepareUpload()
{
    // Queued vertices were added while the old uniform values held; uploading before this flush
    // would redraw them with the new ones.
    Graphics::Flush();
    // Runs after the flush, so the queued vertices still use the shader they were queued under and
    // the upload reaches the newly chosen one.
    if (g_ShaderDirty) FlushShader();
}

// Handle and up to four values; nothing without a handle (no read past the arguments).
template <bool (*Set)(int32_t, int32_t, double, double, double, double)>
void SetScalar(int32_t handle, int count, const double* values)
{
    PrepareUpload();
    // All four values are passed whatever the count; those the script left out are the callers'
    // zeros. For (handle, 0.5, 2) the count is 2 and the values are 0.5, 2, 0, 0.
    Set(handle, count, values[0], values[1], values[2], values[3]);
}

// Shared by both scalar rows. One buffer of doubles serves integers and floats, and the flag picks
// the setter at the end.
void SetUniformScalar(int argc, const RValue* args, bool integers)
{
    // The rows are registered with argc -1, so a call without arguments can arrive here and
    // args[0] must not be read.
    if (argc < 1) return;
    double values[4] = {};
    // Argument i lands in values[i - 1], since argument 0 is the handle; values after the fourth
    // are not read.
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = QXGetReal(args, i);
    if (integers)
        SetScalar<Shader_Set_Uniform_I>(QXGetInt32(args, 0), argc - 1, values);
    else
        SetScalar<Shader_Set_Uniform_F>(QXGetInt32(args, 0), argc - 1, values);
}

// Argument 1 as an array, raising "Illegal argument type" for anything else. The row holds the
// array until it returns: its elements' conversions cannot move or free the items it reads.
RefDynamicArrayOfRValue* ArrayArgument(const RValue* args)
{
    const RValue& value = args[1];
    // A value of array kind with a null pointer is refused like any other kind, so callers get an
    // array they can read or null.
    if (KIND_RValue(&value) == VALUE_ARRAY && value.pArray)
    {
        Array_HeldItems(value.pArray);
        return value.pArray;
    }
    QXError("Illegal argument type");
    return nullptr;
}

// Readies the upload and answers the array's length, or 0 after "Illegal array count" when it
// holds fewer than `least` values.
int32_t UploadArrayLength(RefDynamicArrayOfRValue* array, int32_t least)
{
    // The flush comes before the length test, so a too short array still draws the batch before
    // the error is raised.
    PrepareUpload();
    const int32_t length = Array_GetLength(array);
    if (length >= least) return length;
    QXError("Illegal array count");
    // 0 can stand for failure because callers ask for at least 1 or 16 values, so a valid length
    // is never 0.
    return 0;
}

// What a texture argument names: a live texture id, nothing (-1 or an id below the table's
// size), or a page entry the table knows. Any other number resolves to nothing and is never read
// through.
struct TextureArgument
{
    bool unbind = false;        // -1 or a number below the texture count
    Texture* texture = nullptr; // the resolved texture, or null
};

// Tries the meanings in order: live id, value to unbind, page entry pointer. When none fits, both
// fields keep their defaults and the caller does nothing.
TextureArgument ResolveTexture(const RValue* args, int index)
{
    // Read as 64 bits because the same argument may carry a pointer.
    const int64_t value = QXGetPtrOrInt(args, index);
    TextureArgument out;
    // The range test must precede the cast: 4294967301 would be cut to 5 and wrongly name texture
    // 5.
    if (value >= INT32_MIN && value <= INT32_MAX && GR_Texture_Exists(int32_t(value)))
    {
        out.texture = GR_Texture_Get(int32_t(value))->texture;
        return out;
    }
    // Live ids have returned already, so a number below tex_numb here is a slot without a live
    // texture.
    if (value == -1 || (value >= 0 && value < tex_numb))
    {
        out.unbind = true;
        return out;
    }
    // The pointer is only formed here; TPageEntry_IsValid must accept it before entry->texturePage
    // is read.
    const auto* entry = reinterpret_cast<const QXTPageEntry*>(uintptr_t(value));
    if (!TPageEntry_IsValid(entry)) return out;
    const TextureSlot* slot = GR_Texture_Get(entry->texturePage);
    // A known entry whose page is not in use gives null with unbind still false, so
    // texture_set_stage leaves the stage as it was.
    out.texture = slot && slot->inUse ? slot->texture : nullptr;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Routines.

BUILTIN_ROUTINE(F_Shader_Set)
{
    ReplaceReal(result, 0);
    Shader_Select(QXGetInt32(args, 0));
}

BUILTIN_ROUTINE(F_Shader_Get_Name)
{
    ReplaceReal(result, 0);
    const int32_t index = QXGetInt32(args, 0);
    // Tested apart from ShaderArgument because this row's error text names the index.
    if (!GetShader(index))
    {
        QXError("Illegal shader index %d", index);
        return;
    }
    FREE_RValue(&result);
    QXCreateString(&result, Shader_Name(index));
}

BUILTIN_ROUTINE(F_Shader_Reset)
{
    ReplaceReal(result, 0);
    // What is queued belongs to the shader being left, so it is drawn before the selection
    // changes.
    Graphics::Flush();
    Shader_Select(-1);
}

BUILTIN_ROUTINE(F_Shader_Current)
{
    // Reads the selection rather than what is bound, so a shader chosen with shader_set is
    // reported even while the switch is still pending.
    ReplaceReal(result, g_NextActiveUserShader ? g_NextActiveUserShader->id : -1);
}

BUILTIN_ROUTINE(F_Shader_Get_Uniform)
{
    // Set first, so a bad shader leaves -1, which the uniform setters accept silently.
    ReplaceReal(result, -1);
    Shader* shader = ShaderArgument(args, 0);
    if (shader) ReplaceReal(result, Shader_Get_Uniform_Handle(shader, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_Shader_Get_Sampler_Index)
{
    ReplaceReal(result, -1);
    Shader* shader = ShaderArgument(args, 0);
    if (shader) ReplaceReal(result, Shader_Get_Sampler_Index(shader, QXGetString(args, 1)));
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_I)
{
    ReplaceReal(result, 0);
    SetUniformScalar(argc, args, true);
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_F)
{
    ReplaceReal(result, 0);
    SetUniformScalar(argc, args, false);
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_I_Array)
{
    ReplaceReal(result, 0);
    RefDynamicArrayOfRValue* array = ArrayArgument(args);
    if (!array) return;
    const int32_t length = UploadArrayLength(array, 1);
    // The error has been raised already; 0 here means stop, not an empty upload.
    if (length == 0) return;
    std::vector<int32_t> values(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        values[size_t(i)] = QXGetInt32(array->m_Array, i);
    // The handle is converted last, after every element has been read.
    Shader_Set_Uniform_IA(QXGetInt32(args, 0), length, values.data());
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_F_Array)
{
    ReplaceReal(result, 0);
    RefDynamicArrayOfRValue* array = ArrayArgument(args);
    if (!array) return;
    const int32_t length = UploadArrayLength(array, 1);
    if (length == 0) return;
    // Four zeros after the values complete a partial last element.
    std::vector<float> values(size_t(length) + 4, 0.0f);
    // With 5 values for a four-part uniform, the second element is value 5 followed by three of
    // the zeros.
    for (int32_t i = 0; i < length; ++i)
        values[size_t(i)] = QXGetFloat(array->m_Array, i);
    Shader_Set_Uniform_FA(QXGetInt32(args, 0), length, values.data());
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_Matrix)
{
    ReplaceReal(result, 0);
    PrepareUpload();
    // Takes no matrix from the script: the current world matrix is uploaded, as one matrix.
    Shader_Set_Uniform_Matrix_N(QXGetInt32(args, 0), 1, Graphics::m_CurrentMatrix[eMatrixWorld].m);
}

BUILTIN_ROUTINE(F_Shader_Set_Uniform_Matrix_Array)
{
    ReplaceReal(result, 0);
    RefDynamicArrayOfRValue* array = ArrayArgument(args);
    if (!array) return;
    const int32_t length = UploadArrayLength(array, 16);
    if (length == 0) return;
    // Whole matrices only: 40 values give 2 matrices, and the last 8 values are neither converted
    // nor sent.
    const int32_t matrices = length / 16;
    std::vector<float> values(size_t(matrices) * 16);
    for (int32_t i = 0; i < matrices * 16; ++i)
        values[size_t(i)] = QXGetFloat(array->m_Array, i);
    Shader_Set_Uniform_Matrix_N(QXGetInt32(args, 0), matrices, values.data());
}

BUILTIN_ROUTINE(F_Shader_Is_Compiled)
{
    ReplaceReal(result, 0);
    Shader* shader = ShaderArgument(args, 0);
    if (shader) ReplaceReal(result, shader->error ? 0 : 1);
}

BUILTIN_ROUTINE(F_Shaders_Are_Supported)
{
    ReplaceBool(result, true);
}

BUILTIN_ROUTINE(F_Shader_Set_Texture)
{
    ReplaceReal(result, 0);
    const int32_t stage = QXGetInt32(args, 0);
    // Both arguments are resolved before the flush, which then draws the batch with the old
    // binding.
    const TextureArgument texture = ResolveTexture(args, 1);
    Graphics::Flush();
    // A resolved texture is bound, an unbind clears a stage from 0 to 7, and anything else changes
    // nothing.
    if (texture.texture)
        Shader_Set_Texture(stage, texture.texture);
    else if (texture.unbind && stage >= 0 && stage <= 7)
        Graphics::SetTexture(stage, nullptr);
}

BUILTIN_ROUTINE(F_Texture_Get_Texel_Width)
{
    const Texture* texture = ResolveTexture(args, 0).texture;
    // A texture 256 wide gives 0.00390625. An unresolved texture or a width of 0 gives 1.0, which
    // also avoids dividing by zero.
    ReplaceReal(result, texture && texture->width > 0 ? 1.0 / texture->width : 1.0);
}

BUILTIN_ROUTINE(F_Texture_Get_Texel_Height)
{
    const Texture* texture = ResolveTexture(args, 0).texture;
    // As for the width: a height of 128 gives 0.0078125, and 1.0 stands in when there is no usable
    // height.
    ReplaceReal(result, texture && texture->height > 0 ? 1.0 / texture->height : 1.0);
}
} // namespace

void InitShaderFunctions()
{
    for (const BuiltinFunctionRow* row = g_ShaderFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

void QXKSC_shader_set(int32_t index)
{
    Shader_Select(index);
}

void QXKSC_shader_reset()
{
    // Same order as shader_reset: flush first, then deselect.
    Graphics::Flush();
    Shader_Select(-1);
}

void QXKSC_shader_set_uniform_i(int argc, QXRValue** args)
{
    if (argc < 1 || !args) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = INT32_RValue(args[i]);
    // Here the values were already narrowed to integers one by one, whereas the
    // shader_set_uniform_i row hands over reals.
    SetScalar<Shader_Set_Uniform_I>(INT32_RValue(args[0]), argc - 1, values);
}

void QXKSC_shader_set_uniform_f(int argc, QXRValue** args)
{
    if (argc < 1 || !args) return;
    double values[4] = {};
    for (int i = 1; i < argc && i <= 4; ++i)
        values[i - 1] = REAL_RValue_Ex(args[i]);
    SetScalar<Shader_Set_Uniform_F>(INT32_RValue(args[0]), argc - 1, values);
}

// The rows, in registration order. The scalar setters take a handle and any number of values.
extern const BuiltinFunctionRow g_ShaderFunctionRows[] = {
    {"shader_set", F_Shader_Set, 1},
    {"shader_get_name", F_Shader_Get_Name, 1},
    {"shader_reset", F_Shader_Reset, 1},
    {"shader_current", F_Shader_Current, 0},
    {"shader_get_uniform", F_Shader_Get_Uniform, 2},
    {"shader_get_sampler_index", F_Shader_Get_Sampler_Index, 2},
    {"shader_set_uniform_i", F_Shader_Set_Uniform_I, -1},
    {"shader_set_uniform_i_array", F_Shader_Set_Uniform_I_Array, 2},
    {"shader_set_uniform_f", F_Shader_Set_Uniform_F, -1},
    {"shader_set_uniform_f_array", F_Shader_Set_Uniform_F_Array, 2},
    {"shader_set_uniform_matrix", F_Shader_Set_Uniform_Matrix, 1},
    {"shader_set_uniform_matrix_array", F_Shader_Set_Uniform_Matrix_Array, 2},
    {"shader_is_compiled", F_Shader_Is_Compiled, 1},
    {"shaders_are_supported", F_Shaders_Are_Supported, 0},
    {"texture_set_stage", F_Shader_Set_Texture, 2},
    {"texture_get_texel_width", F_Texture_Get_Texel_Width, 1},
    {"texture_get_texel_height", F_Texture_Get_Texel_Height, 1},
    {nullptr, nullptr, 0},
};

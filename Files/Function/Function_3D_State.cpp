// The GPU render state rows: they read and set the renderer's pending render states, push and
// pop them, and force batched drawing out. Nothing here touches GL: the renderer applies pending
// states at its next flush.
#include <bit>
#include <cstdint>

#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Function/Function_3D_Rows.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Instance/Array.h"
#include "Files/Run/Header.h"

namespace F3D
{
// The pointer is borrowed from the argument value, so it must not be released by the caller.
RefDynamicArrayOfRValue* ArrayArgument(int argc, const RValue* args, int index)
{
    // Tested before args is indexed, so a row can ask for an argument it was not given. A negative
    // index is not tested for.
    if (index >= argc || !args) return nullptr;
    const RValue& value = args[index];
    return KIND_RValue(&value) == VALUE_ARRAY ? value.pArray : nullptr;
}

int32_t ArrayLength(const RefDynamicArrayOfRValue* array)
{
    // Lets ValuesOf take the length before it has tested the pointer.
    return array ? Array_GetLength(array) : 0;
}

// The pointer goes on untested; ValuesOf calls this only after it has ruled out null.
const RValue* ArrayItems(const RefDynamicArrayOfRValue* array)
{
    return Array_HeldItems(array);
}

// Keeps every bit, including the sign of -0.0f. bit_cast also refuses to compile if the two types
// differ in size.
uint32_t FloatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

float BitsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}
} // namespace F3D

using namespace F3D;

namespace
{
// Takes a ready-made word: float states must go through FloatBits first.
void SetState(eRenderState id, uint32_t value)
{
    g_States.SetRenderState(id, value);
}

// Returns the raw word; a float state needs BitsFloat before it means anything as a number.
uint32_t State(eRenderState id)
{
    return g_States.GetRenderState(id);
}

// One integer (or bool) argument into one state, after the count check.
void SetOne(RValue& result, int argc, RValue* args, eRenderState id, bool asBool, const char* countError)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, countError)) return;
    // With asBool the word is 0 or 1; otherwise the integer is kept as given, so 2 stays 2. A
    // negative integer wraps to its unsigned form.
    SetState(id, asBool ? uint32_t(QXGetBool(args, 0)) : uint32_t(QXGetInt32(args, 0)));
}

// The `n` values of a call: the items of a single array argument of `arrayLength` values
// (exactly, or at least with `atLeast`), else the arguments themselves. Null when a single
// argument is not such an array.
const RValue* ValuesOf(int argc, RValue* args, int arrayLength, bool atLeast)
{
    // For any other count the arguments come back unchecked, even when there are too few, so the
    // caller must test argc before reading the values.
    if (argc != 1) return args;
    RefDynamicArrayOfRValue* array = ArrayArgument(argc, args, 0);
    const int32_t length = ArrayLength(array);
    // With arrayLength 4 and an exact match, an array of 5 is refused. With arrayLength 2 and
    // `atLeast`, an array of 3 is accepted and its extra item is never read.
    if (!array || length < arrayLength || (!atLeast && length != arrayLength)) return nullptr;
    return ArrayItems(array);
}

// A getter: no arguments, else the error; the state as 1/0 or as its unsigned value.
void GetOne(RValue& result, int argc, eRenderState id, bool asFlag, const char* countError)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 0, countError)) return;
    const uint32_t value = State(id);
    // The flag form turns any nonzero word into 1, so a state stored as 2 still reads back as
    // true.
    ReplaceReal(result, asFlag ? (value != 0 ? 1 : 0) : double(value));
}

void ArrayResult(RValue& result, int n, const double* values)
{
    // Whatever the result holds, such as the fallback real, is released before the array is
    // written over it.
    FREE_RValue(&result);
    CreateArray(result, n, values);
}
} // namespace

// Stores the integer itself, unlike the z-write row, which reduces it to 0 or 1. The getter reads
// it as a flag, so scripts see 1 for any nonzero value.
BUILTIN_ROUTINE(F_GPUSetBlendEnable)
{
    SetOne(result, argc, args, eRS_AlphaBlendEnable, false,
           "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false parameter)");
}

BUILTIN_ROUTINE(F_GPUSetZTestEnable)
{
    SetOne(result, argc, args, eRS_ZEnable, false,
           "gpu_set_ztestenable() - wrong number of parameters (takes a single true\\false parameter)");
}

BUILTIN_ROUTINE(F_GPUSetZFunc)
{
    SetOne(result, argc, args, eRS_ZFunc, false, "gpu_set_zfunc() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetZWriteEnable)
{
    SetOne(result, argc, args, eRS_ZWriteEnable, true,
           "gpu_set_zwriteenable() - wrong number of parameters (takes a single true\\false parameter)");
}

BUILTIN_ROUTINE(F_GPUSetFog)
{
    ReplaceReal(result, -1);
    if (argc != 1 && argc != 4)
        return QXError(
            "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))");
    // The count is already known to be 1 or 4, so null here can only mean a single argument that
    // is not a four-item array.
    const RValue* values = ValuesOf(argc, args, 4, false);
    if (!values) return QXError("gpu_set_fog() - invalid array (must be 4 values)");
    // All four values are converted before the first write, so a conversion that runs script code
    // still sees the old fog settings as a whole.
    const uint32_t enable = uint32_t(QXGetInt32(values, 0));
    const uint32_t colour = uint32_t(QXGetInt32(values, 1));
    const float start = QXGetFloat(values, 2);
    const float end = QXGetFloat(values, 3);
    SetState(eRS_FogEnable, enable);
    // Turning fog off leaves colour, start and end as they were, although the call still had to
    // supply them.
    if (enable == 0) return;
    // Keeps the low 24 bits and forces the top byte to 255: 0x12345678 becomes 0xFF345678. The
    // mask clears that byte first, so the addition cannot carry.
    SetState(eRS_FogColor, (colour & 0xFFFFFF) + 0xFF000000u);
    SetState(eRS_FogStart, FloatBits(start));
    SetState(eRS_FogEnd, FloatBits(end));
}

BUILTIN_ROUTINE(F_GPUSetCullMode)
{
    SetOne(result, argc, args, eRS_CullMode, false,
           "gpu_set_cullmode() - should be passed a single parameter");
}

namespace
{
// Writes all five blend states together, so no alpha factor or separate flag is left over from an
// earlier mode.
void SetBlendFactors(uint32_t src, uint32_t dest, uint32_t srcAlpha, uint32_t destAlpha, uint32_t separate)
{
    SetState(eRS_SrcBlend, src);
    SetState(eRS_DestBlend, dest);
    SetState(eRS_SrcBlendAlpha, srcAlpha);
    SetState(eRS_DestBlendAlpha, destAlpha);
    SetState(eRS_SeparateAlphaBlendEnable, separate);
}
} // namespace

BUILTIN_ROUTINE(F_GPUSetBlendMode)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, "gpu_set_blendmode() - should be passed a single parameter")) return;
    // The pair for mode 0, and also for any number without a case below, so an unknown mode reads
    // back as 0.
    uint32_t src = 5, dest = 6;
    switch (QXGetInt32(args, 0))
    {
    case 1:
        dest = 2;
        break;
    case 2:
        dest = 4;
        break;
    // The one mode that changes the source factor too; modes 1 and 2 keep src at 5 and replace
    // just dest.
    case 3:
        src = 1;
        dest = 4;
        break;
    default:
        break;
    }
    // The colour pair is repeated for alpha. F_GPUGetBlendMode depends on this, since it answers
    // -1 when the two pairs differ.
    SetBlendFactors(src, dest, src, dest, 0);
}

BUILTIN_ROUTINE(F_GPUSetBlendModeExt)
{
    ReplaceReal(result, -1);
    if (argc != 1 && argc != 2) return QXError("gpu_set_blendmode_ext() - should be passed two parameters");
    // The one caller that passes `atLeast`, so a longer array is accepted here.
    const RValue* values = ValuesOf(argc, args, 2, true);
    if (!values) return QXError("gpu_set_blendmode_ext() - invalid array (must be 2 values)");
    const uint32_t src = uint32_t(QXGetInt32(values, 0));
    const uint32_t dest = uint32_t(QXGetInt32(values, 1));
    SetBlendFactors(src, dest, src, dest, 0);
}

BUILTIN_ROUTINE(F_GPUSetBlendModeExtSepAlpha)
{
    ReplaceReal(result, -1);
    // May run before the count check because ValuesOf does not read anything when argc is not 1.
    const RValue* values = ValuesOf(argc, args, 4, false);
    if (argc == 1 && !values)
        return QXError("gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)");
    if (argc != 1 && argc != 4)
        return QXError("gpu_set_blendmode_ext_sepalpha() - should be passed four parameters");
    uint32_t factors[4];
    for (int i = 0; i < 4; ++i)
        factors[i] = uint32_t(QXGetInt32(values, i));
    // The final 1 turns separate alpha on, even when the alpha factors equal the colour ones.
    SetBlendFactors(factors[0], factors[1], factors[2], factors[3], 1);
}

BUILTIN_ROUTINE(F_GPUSetColourWriteEnable)
{
    ReplaceReal(result, -1);
    const RValue* values = ValuesOf(argc, args, 4, false);
    if (argc == 1 && !values)
        return QXError("gpu_set_colourwriteenable() - invalid array (must be 4 values)");
    if (argc != 1 && argc != 4)
        return QXError("gpu_set_colourwriteenable() - should be passed four parameters");
    uint32_t mask = 0;
    // Value i controls bit i, and any nonzero number counts as on. The values 1, 0, 1, 1 give 1 +
    // 4 + 8 = 13.
    for (int i = 0; i < 4; ++i)
        if (QXGetInt32(values, i) != 0) mask |= 1u << i;
    SetState(eRS_ColorWriteEnable, mask);
}

BUILTIN_ROUTINE(F_GPUSetAlphaTestEnable)
{
    SetOne(result, argc, args, eRS_AlphaTestEnable, true,
           "gpu_set_alphatestenable() - wrong number of parameters (takes a single true\\false parameter)");
}

BUILTIN_ROUTINE(F_GPUSetAlphaTestRef)
{
    SetOne(
        result, argc, args, eRS_AlphaRef, false,
        "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)");
}

BUILTIN_ROUTINE(F_GPUGetBlendEnable)
{
    GetOne(result, argc, eRS_AlphaBlendEnable, true, "gpu_get_blendenable() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetZTestEnable)
{
    GetOne(result, argc, eRS_ZEnable, true, "gpu_get_ztestenable() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetZFunc)
{
    GetOne(result, argc, eRS_ZFunc, false, "gpu_get_zfunc() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetZWriteEnable)
{
    GetOne(result, argc, eRS_ZWriteEnable, true, "gpu_get_zwriteenable() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetFog)
{
    // The colour comes back with the top byte that F_GPUSetFog forced on: a colour set as 255
    // reads as 4278190335. Start and end are turned from bits back into floats.
    const double values[4] = {State(eRS_FogEnable) != 0 ? 1.0 : 0.0, double(State(eRS_FogColor)),
                              double(BitsFloat(State(eRS_FogStart))), double(BitsFloat(State(eRS_FogEnd)))};
    ArrayResult(result, 4, values);
}

BUILTIN_ROUTINE(F_GPUGetCullMode)
{
    GetOne(result, argc, eRS_CullMode, false, "gpu_get_cullmode() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetBlendMode)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 0, "gpu_get_blendmode() - shouldn't take any arguments")) return;
    const uint32_t src = State(eRS_SrcBlend), dest = State(eRS_DestBlend);
    // A numbered mode describes one pair for both colour and alpha, so differing pairs have no
    // number and the -1 stays.
    if (src != State(eRS_SrcBlendAlpha) || dest != State(eRS_DestBlendAlpha)) return;
    // Mode 3 is the only one with a source other than 5, so it is tested before the next line
    // returns for every other source.
    if (src == 1 && dest == 4) ReplaceReal(result, 3);
    if (src != 5) return;
    if (dest == 2) ReplaceReal(result, 1);
    if (dest == 4) ReplaceReal(result, 2);
    // The reverse of the setter's table: with source 5, a destination of 2, 4 or 6 gives mode 1, 2
    // or 0. Any other destination leaves -1.
    if (dest == 6) ReplaceReal(result, 0);
}

BUILTIN_ROUTINE(F_GPUGetBlendModeExt)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 0, "gpu_get_blendmode_ext() - shouldn't take any arguments")) return;
    // Reports the colour factors alone, so alpha factors that differ do not show here.
    const double values[2] = {double(State(eRS_SrcBlend)), double(State(eRS_DestBlend))};
    ArrayResult(result, 2, values);
}

BUILTIN_ROUTINE(F_GPUGetBlendModeExtSepAlpha)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 0, "gpu_get_blendmode_ext_sepalpha() - shouldn't take any arguments")) return;
    const double values[4] = {double(State(eRS_SrcBlend)), double(State(eRS_DestBlend)),
                              double(State(eRS_SrcBlendAlpha)), double(State(eRS_DestBlendAlpha))};
    ArrayResult(result, 4, values);
}

BUILTIN_ROUTINE(F_GPUGetBlendModeSrc)
{
    GetOne(result, argc, eRS_SrcBlend, false, "gpu_get_blendmode_src() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetBlendModeDest)
{
    GetOne(result, argc, eRS_DestBlend, false, "gpu_get_blendmode_dest() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetBlendModeSrcAlpha)
{
    GetOne(result, argc, eRS_SrcBlendAlpha, false,
           "gpu_get_blendmode_srcalpha() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetBlendModeDestAlpha)
{
    GetOne(result, argc, eRS_DestBlendAlpha, false,
           "gpu_get_blendmode_destalpha() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetColourWriteEnable)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 0, "gpu_get_colorwriteenable_r() - shouldn't take any arguments")) return;
    const uint32_t mask = State(eRS_ColorWriteEnable);
    double values[4];
    // Unpacks the mask in the order the setter packed it: 13 gives 1, 0, 1, 1.
    for (int i = 0; i < 4; ++i)
        values[i] = (mask >> i) & 1;
    ArrayResult(result, 4, values);
}

BUILTIN_ROUTINE(F_GPUGetAlphaTestEnable)
{
    GetOne(result, argc, eRS_AlphaTestEnable, true,
           "gpu_get_alphatestenable() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetAlphaTestRef)
{
    GetOne(result, argc, eRS_AlphaRef, false, "gpu_get_alphatestref() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUPushState)
{
    // Neither this row nor the pop row checks arguments or writes a result.
    g_States.SaveStates();
}

BUILTIN_ROUTINE(F_GPUPopState)
{
    g_States.RestoreStates();
}

BUILTIN_ROUTINE(F_DrawEnableAlphaBlend)
{
    // Writes the same state as F_GPUSetBlendEnable, but without a count check and without setting
    // a result.
    SetState(eRS_AlphaBlendEnable, uint32_t(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_DrawFlush)
{
    ReplaceReal(result, 0);
    Graphics::Flush();
}

BUILTIN_ROUTINE(F_DrawTextureFlush)
{
    ReplaceReal(result, 0);
    // Batched drawing goes out before the textures are flushed, because what is still waiting in
    // the batch may use them.
    Graphics::Flush();
    Graphics::TextureFlush(false);
    // The tag is added only when g_isTarn is set and this is not a debug build; the flush itself
    // does not depend on either flag.
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(4, "Flushed all textures");
}

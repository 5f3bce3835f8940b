// The GPU sampler state rows, per texture stage or on all eight at once, and the whole-state
// maps: gpu_get_state copies every render and sampler state into a new ds_map, gpu_set_state
// applies such a map. Only pending values change.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Function/Function_3D_Rows.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"

using namespace F3D;

namespace
{
// A state-map key: its name, the state number and whether the word holds a float's bits.
struct SavedState
{
    // Serves both for writing and for matching map keys, so changing a name means that maps made
    // with the old name no longer apply.
    const char* key;
    // Kept as a plain integer so that one struct can hold both enums. The table a row sits in
    // decides whether it is cast back to eRenderState or eSamplerState.
    uint32_t id;
    // Must agree with how the state's setter stores the word. If a float state were marked false,
    // a stored 1.0 would come out of the map as 1065353216.
    bool isFloat;
};

// The render states of the state map, in map order.
constexpr SavedState g_SaveRenderStates[] = {
    {"blendenable", eRS_AlphaBlendEnable, false},
    {"ztestenable", eRS_ZEnable, false},
    {"zfunc", eRS_ZFunc, false},
    {"zwriteenable", eRS_ZWriteEnable, false},
    {"fogenable", eRS_FogEnable, false},
    {"fogcolor", eRS_FogColor, false},
    {"fogstart", eRS_FogStart, true},
    {"fogend", eRS_FogEnd, true},
    {"cullmode", eRS_CullMode, false},
    {"srcblend", eRS_SrcBlend, false},
    {"destblend", eRS_DestBlend, false},
    {"srcblendalpha", eRS_SrcBlendAlpha, false},
    {"destblendalpha", eRS_DestBlendAlpha, false},
    {"sepalphaenable", eRS_SeparateAlphaBlendEnable, false},
    {"colorwriteenable", eRS_ColorWriteEnable, false},
    {"alphatestenable", eRS_AlphaTestEnable, false},
    {"alphatestref", eRS_AlphaRef, false},
    {"alphatestfunc", eRS_AlphaFunc, false},
};

// The sampler states of the state map; each key is the name followed by the stage number.
constexpr SavedState g_SaveSamplerStates[] = {
    {"magfilter", eSS_MagFilter, false}, {"minfilter", eSS_MinFilter, false},
    {"mipfilter", eSS_MipFilter, false}, {"addressu", eSS_AddressU, false},
    {"addressv", eSS_AddressV, false},   {"mipmip", eSS_MinMip, true},
    {"maxmip", eSS_MaxMip, true},        {"mipbias", eSS_MipBias, true},
    {"maxaniso", eSS_MaxAniso, false},   {"mipenable", eSS_MipEnable, false},
};

// Bounds every stage loop and check below.
constexpr int kStages = RenderStateManager::kStages;

// The argument is signed, so a negative stage from a script is caught here and does not wrap to a
// large index.
bool IsStage(int32_t stage)
{
    return stage >= 0 && stage < kStages;
}

// The stage is not checked here; callers pass a loop index or test it with IsStage first.
void SetSampler(int stage, eSamplerState id, uint32_t value)
{
    g_States.SetSamplerState(stage, id, value);
}

// Like SetSampler, this expects a stage already known to be in range.
uint32_t Sampler(int stage, eSamplerState id)
{
    return g_States.GetSamplerState(stage, id);
}

// Converting the value is left to the caller, so a script argument is converted once and not once
// per stage.
void SetAllStages(eSamplerState id, uint32_t value)
{
    for (int stage = 0; stage < kStages; ++stage)
        SetSampler(stage, id, value);
}

// The word a value gives a state: a float's bits or an integer.
uint32_t StateWord(const RValue* values, int index, bool isFloat)
{
    // `values` may be a row's arguments or a single map value read at index 0. A float of -0.5
    // becomes the word 0xBF000000, while an integer -1 wraps to 0xFFFFFFFF.
    return isFloat ? FloatBits(QXGetFloat(values, index)) : uint32_t(QXGetInt32(values, index));
}

// The real a state word reads back as.
double StateValue(uint32_t word, bool isFloat)
{
    // Integer words are read as unsigned, so 0xFFFFFFFF becomes 4294967295 and not -1. A double
    // holds any 32-bit word or float exactly, so nothing is lost.
    return isFloat ? double(BitsFloat(word)) : double(word);
}

// A one-state setter: on all stages from one argument, or (ext) on the stage of the first.
void SetSamplerRow(RValue& result, int argc, RValue* args, eSamplerState id, bool isFloat, bool ext,
                   const char* countError)
{
    // Stored before the count check so that the error return already has its result; a successful
    // call leaves the same -1.
    ReplaceReal(result, -1);
    if (!CheckCount(argc, ext ? 2 : 1, countError)) return;
    // The value moves to argument 1 in the ext form, because the stage takes argument 0. It is
    // converted before the stage is looked at, so its conversion runs even when the stage turns
    // out to be bad.
    const uint32_t value = StateWord(args, ext ? 1 : 0, isFloat);
    if (!ext)
    {
        SetAllStages(id, value);
        return;
    }
    const int32_t stage = QXGetInt32(args, 0);
    // A stage out of range is ignored without an error.
    if (IsStage(stage)) SetSampler(stage, id, value);
}

// A one-state getter: stage 0, or (ext) the stage argument; a stage outside 0-7 gives `initial`.
void GetSamplerRow(RValue& result, int argc, RValue* args, eSamplerState id, bool isFloat, bool ext,
                   double initial, const char* countError)
{
    // `initial` is the answer on both a wrong count and a bad stage; it is replaced only when a
    // state is really read.
    ReplaceReal(result, initial);
    if (!CheckCount(argc, ext ? 1 : 0, countError)) return;
    // The argument is read only in the ext form, since the plain form has none.
    const int32_t stage = ext ? QXGetInt32(args, 0) : 0;
    if (!IsStage(stage)) return;
    ReplaceReal(result, StateValue(Sampler(stage, id), isFloat));
}

// The filter and repeat pairs: magfilter/minfilter = linear; addressu/addressv = !repeat.
void SetPair(int stage, eSamplerState a, eSamplerState b, uint32_t value)
{
    // Both states get the same word, which is why the matching getters need to read just the first
    // of the pair.
    SetSampler(stage, a, value);
    SetSampler(stage, b, value);
}

// Both ends are allowed: 1 and 16 pass, 0 and 17 do not. A refusal is reported on the console and
// not raised as a script error, so the row simply returns with the state unchanged.
bool AnisoInRange(int32_t value)
{
    if (value >= 1 && value <= 16) return true;
    dbg_csol->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16");
    return false;
}
} // namespace

// Has its own body because it reduces the argument to 0 or 1 and writes two states, while
// SetSamplerRow handles one state and keeps the number as given.
BUILTIN_ROUTINE(F_GPUSetTexFilter)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, "gpu_set_texfilter() - should be passed a single parameter")) return;
    const uint32_t linear = QXGetBool(args, 0) ? 1 : 0;
    for (int stage = 0; stage < kStages; ++stage)
        SetPair(stage, eSS_MagFilter, eSS_MinFilter, linear);
}

BUILTIN_ROUTINE(F_GPUSetTexFilterExt)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 2,
                    "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"))
        return;
    const int32_t stage = QXGetInt32(args, 0);
    const uint32_t linear = QXGetBool(args, 1) ? 1 : 0;
    // Both arguments have been converted by now; a bad stage just skips the write.
    if (IsStage(stage)) SetPair(stage, eSS_MagFilter, eSS_MinFilter, linear);
}

BUILTIN_ROUTINE(F_GPUSetTexRepeat)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, "gpu_set_texrepeat() - should be passed a single parameter")) return;
    // The sense is inverted: repeat = true stores 0 and repeat = false stores 1. F_GPUGetTexRepeat
    // undoes this by testing for 0.
    const uint32_t clamp = QXGetBool(args, 0) ? 0 : 1;
    for (int stage = 0; stage < kStages; ++stage)
        SetPair(stage, eSS_AddressU, eSS_AddressV, clamp);
}

BUILTIN_ROUTINE(F_GPUSetTexRepeatExt)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 2,
                    "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"))
        return;
    const int32_t stage = QXGetInt32(args, 0);
    // Same inversion as the all-stage form, so the two forms and their getters agree.
    const uint32_t clamp = QXGetBool(args, 1) ? 0 : 1;
    if (IsStage(stage)) SetPair(stage, eSS_AddressU, eSS_AddressV, clamp);
}

// The filter number is stored as the integer given, and the getter returns that same number.
BUILTIN_ROUTINE(F_GPUSetTexMipFilter)
{
    SetSamplerRow(result, argc, args, eSS_MipFilter, false, false,
                  "gpu_set_texmipfilter() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetTexMipFilterExt)
{
    SetSamplerRow(result, argc, args, eSS_MipFilter, false, true,
                  "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)");
}

// Passes isFloat = true, so fractional and negative biases survive; the getter must pass true as
// well or it would return the raw bits as a number.
BUILTIN_ROUTINE(F_GPUSetTexMipBias)
{
    SetSamplerRow(result, argc, args, eSS_MipBias, true, false,
                  "gpu_set_texmipbias() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetTexMipBiasExt)
{
    SetSamplerRow(result, argc, args, eSS_MipBias, true, true,
                  "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)");
}

// The mip limits are float states too, so a value such as 1.5 is kept and not cut to 1.
BUILTIN_ROUTINE(F_GPUSetTexMinMip)
{
    SetSamplerRow(result, argc, args, eSS_MinMip, true, false,
                  "gpu_set_texminmip() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetTexMinMipExt)
{
    SetSamplerRow(result, argc, args, eSS_MinMip, true, true,
                  "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)");
}

BUILTIN_ROUTINE(F_GPUSetTexMaxMip)
{
    SetSamplerRow(result, argc, args, eSS_MaxMip, true, false,
                  "gpu_set_texmaxmip() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetTexMaxMipExt)
{
    SetSamplerRow(result, argc, args, eSS_MaxMip, true, true,
                  "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)");
}

// Does not use SetSamplerRow, because the range check has to come between the conversion and the
// write.
BUILTIN_ROUTINE(F_GPUSetTexMaxAniso)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, "gpu_set_texmaxaniso() - should be passed a single parameter")) return;
    const int32_t value = QXGetInt32(args, 0);
    if (AnisoInRange(value)) SetAllStages(eSS_MaxAniso, uint32_t(value));
}

BUILTIN_ROUTINE(F_GPUSetTexMaxAnisoExt)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 2,
                    "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"))
        return;
    const int32_t stage = QXGetInt32(args, 0);
    const int32_t value = QXGetInt32(args, 1);
    // The range is tested first, so an out-of-range value is reported even when the stage is also
    // bad.
    if (!AnisoInRange(value) || !IsStage(stage)) return;
    SetSampler(stage, eSS_MaxAniso, uint32_t(value));
}

// The number is not reduced to 0 or 1: passing 2 stores 2, and the getter then returns 2.
BUILTIN_ROUTINE(F_GPUSetTexMipEnable)
{
    SetSamplerRow(result, argc, args, eSS_MipEnable, false, false,
                  "gpu_set_texmipenable() - should be passed a single parameter");
}

BUILTIN_ROUTINE(F_GPUSetTexMipEnableExt)
{
    SetSamplerRow(result, argc, args, eSS_MipEnable, false, true,
                  "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)");
}

BUILTIN_ROUTINE(F_GPUGetTexFilter)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 0, "gpu_get_texfilter() - shouldn't take any arguments")) return;
    // Reads the magnifying filter alone. A state map can set the two filters apart, and then this
    // answer says nothing about the minifying one.
    ReplaceReal(result, Sampler(0, eSS_MagFilter) == 1 ? 1 : 0);
}

BUILTIN_ROUTINE(F_GPUGetTexFilterExt)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 1, "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index"))
        return;
    const int32_t stage = QXGetInt32(args, 0);
    // A stage out of range leaves the 0 set above, so a script cannot tell it from a stage with
    // linear filtering off.
    if (IsStage(stage)) ReplaceReal(result, Sampler(stage, eSS_MagFilter) == 1 ? 1 : 0);
}

BUILTIN_ROUTINE(F_GPUGetTexRepeat)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 0, "gpu_get_texrepeat() - shouldn't take any arguments")) return;
    // The stored word means clamp, so 0 reads back as repeat on.
    ReplaceReal(result, Sampler(0, eSS_AddressU) == 0 ? 1 : 0);
}

BUILTIN_ROUTINE(F_GPUGetTexRepeatExt)
{
    ReplaceReal(result, 0);
    if (!CheckCount(argc, 1, "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"))
        return;
    const int32_t stage = QXGetInt32(args, 0);
    // As with the filter, a bad stage gives the same 0 as repeat being off.
    if (IsStage(stage)) ReplaceReal(result, Sampler(stage, eSS_AddressU) == 0 ? 1 : 0);
}

// Reads stage 0 through GetSamplerRow and falls back to -1.
BUILTIN_ROUTINE(F_GPUGetTexMipFilter)
{
    GetSamplerRow(result, argc, args, eSS_MipFilter, false, false, -1,
                  "gpu_get_texmipfilter() - shouldn't take any arguments");
}

BUILTIN_ROUTINE(F_GPUGetTexMipFilterExt)
{
    GetSamplerRow(result, argc, args, eSS_MipFilter, false, true, -1,
                  "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index");
}

// A bias of -1 is a legal value and also the fallback, so the result alone does not show which one
// it was.
BUILTIN_ROUTINE(F_GPUGetTexMipBias)
{
    GetSamplerRow(result, argc, args, eSS_MipBias, true, false, -1,
                  "gpu_get_texmipbias() - shouldn't take any parameters");
}

BUILTIN_ROUTINE(F_GPUGetTexMipBiasExt)
{
    GetSamplerRow(result, argc, args, eSS_MipBias, true, true, -1,
                  "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index");
}

BUILTIN_ROUTINE(F_GPUGetTexMinMip)
{
    GetSamplerRow(result, argc, args, eSS_MinMip, true, false, -1,
                  "gpu_get_texminmip() - shouldn't take any parameters");
}

BUILTIN_ROUTINE(F_GPUGetTexMinMipExt)
{
    GetSamplerRow(result, argc, args, eSS_MinMip, true, true, -1,
                  "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index");
}

BUILTIN_ROUTINE(F_GPUGetTexMaxMip)
{
    GetSamplerRow(result, argc, args, eSS_MaxMip, true, false, -1,
                  "gpu_get_texmaxmip() - shouldn't take any parameters");
}

BUILTIN_ROUTINE(F_GPUGetTexMaxMipExt)
{
    GetSamplerRow(result, argc, args, eSS_MaxMip, true, true, -1,
                  "gpu_get_texmaxmip_ext() - should take stage index");
}

BUILTIN_ROUTINE(F_GPUGetTexMaxAniso)
{
    GetSamplerRow(result, argc, args, eSS_MaxAniso, false, false, -1,
                  "gpu_get_texmaxaniso() - shouldn't take any parameters");
}

BUILTIN_ROUTINE(F_GPUGetTexMaxAnisoExt)
{
    GetSamplerRow(result, argc, args, eSS_MaxAniso, false, true, -1,
                  "gpu_get_texmaxaniso_ext() - should take stage index");
}

BUILTIN_ROUTINE(F_GPUGetTexMipEnable)
{
    GetSamplerRow(result, argc, args, eSS_MipEnable, false, false, -1,
                  "gpu_get_texmipenable() - shouldn't take any parameters");
}

BUILTIN_ROUTINE(F_GPUGetTexMipEnableExt)
{
    GetSamplerRow(result, argc, args, eSS_MipEnable, false, true, -1,
                  "gpu_get_texmipenable_ext() - should take stage index");
}

BUILTIN_ROUTINE(F_GPUGetState)
{
    ReplaceReal(result, -1);
    // Taken before the map is created and held until the row returns, so the new handle is not
    // used by another thread while it is being filled.
    DS_AutoMutex lock;
    const int32_t handle = CreateDsMap(0);
    CDS_Map* map = GetDsMap(handle);
    // The words are turned into reals here, so scripts see a fog start such as 100 and not its bit
    // pattern.
    for (const SavedState& row : g_SaveRenderStates)
        map->Add(row.key, StateValue(g_States.GetRenderState(eRenderState(row.id)), row.isFloat), nullptr);
    // The longest sampler name has 9 characters; with a one-digit stage and the terminator that is
    // 11 bytes.
    char key[32];
    for (const SavedState& row : g_SaveSamplerStates)
        for (int stage = 0; stage < kStages; ++stage)
        {
            // Gives keys such as "magfilter0" to "magfilter7". With eight stages the ten names
            // make 80 entries, which join the 18 render states for 98 in total.
            std::snprintf(key, sizeof key, "%s%d", row.key, stage);
            map->Add(key, StateValue(Sampler(stage, eSamplerState(row.id)), row.isFloat), nullptr);
        }
    // From here the map belongs to the script: nothing in this row destroys it, and each call
    // creates another.
    ReplaceReal(result, handle);
}

namespace
{
// The stage number after a sampler name: optional white space and sign, then decimal digits (none
// give 0). -1 for any value outside 0-7, however many digits it has.
int32_t StageAfter(const char* text)
{
    // The cast matters because isspace and isdigit are undefined for negative char values, which
    // bytes above 127 can be.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = false;
    // Steps over one sign at most. In "+-1" the second sign is not a digit, so the result is 0.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int32_t value = 0;
    // Once the value reaches 8 the remaining digits are skipped and not added, so it never exceeds
    // 79 and cannot overflow. "12" goes 1, then 12, and is refused below; "007" gives 7. Text
    // after the digits is ignored.
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text)
        if (value < kStages) value = value * 10 + (*text - '0');
    // "-0" still counts as stage 0, while any other negative number is refused.
    if (value >= kStages || (negative && value != 0)) return -1;
    return value;
}

// Applies one map entry whose key is the text `key`.
void ApplyStateEntry(const char* key, const RValue* value)
{
    // Render keys must match in full. They are tried before the sampler names, which match as
    // prefixes.
    for (const SavedState& row : g_SaveRenderStates)
        if (std::strcmp(key, row.key) == 0)
        {
            g_States.SetRenderState(eRenderState(row.id), StateWord(value, 0, row.isFloat));
            return;
        }
    for (const SavedState& row : g_SaveSamplerStates)
    {
        const size_t length = std::strlen(row.key);
        // No sampler name is the start of another, so at most one row can match and the table
        // order does not matter.
        if (std::strncmp(key, row.key, length) != 0) continue;
        const int32_t stage = StageAfter(key + length);
        // The value is converted only when the stage is good, so an entry for a bad stage has no
        // effect at all.
        if (IsStage(stage)) SetSampler(stage, eSamplerState(row.id), StateWord(value, 0, row.isFloat));
        // The name has matched, so the search ends even if the stage was refused.
        return;
    }
}
} // namespace

BUILTIN_ROUTINE(F_GPUSetState)
{
    ReplaceReal(result, -1);
    if (!CheckCount(argc, 1, "gpu_set_state() - wrong number of arguments - should take ds_map")) return;
    DS_AutoMutex lock;
    // Held: a value's conversion may run script code, which must not free the entries walked.
    const CDS_Map* map = GetDsMapHeld(QXGetInt32(args, 0));
    if (!map) return QXError("gpu_set_state() - ds_map index is invalid");
    // States without an entry keep their values, so a map may hold just a few keys. If two keys
    // name the same state, such as "magfilter" and "magfilter0", the one visited last wins.
    map->ForEach(
        [](const MapStore& entry)
        {
            // Entries with other kinds of key are skipped without an error, so a script may keep
            // its own data in the map.
            if (KIND_RValue(&entry.m_key) != VALUE_STRING) return;
            const char* key = RValue_Text(&entry.m_key);
            if (key) ApplyStateEntry(key, &entry.m_value);
        });
}

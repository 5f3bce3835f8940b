// The particle family's rows and their registration.
#include "Files/Function/Function_Particle.h"

#include <cstdint>

#include "Files/Base/RunFlags.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Layers.h"

// Turns script calls on particle types, systems, emitters and effects into calls of the particle
// functions. A typical routine wraps its raw arguments in an ArgumentView, reads each by position
// in the form the particle function takes, and passes them on. No particle state is kept here and
// no index is checked here, so the called function settles what an unknown index does. A routine
// that answers writes result; the others leave it as they got it. Layer arguments are the
// exception to plain forwarding, since they are first resolved against the target room. Null-ended
// tables tie script names to routines, and InitParticlesFunctions hands them to Function_Add in
// order.
class CInstance;

// The family's own names, apart from those of the sources it shares a unity batch with.
namespace Function_Particle
{

// Reads a colour argument, or one part of a colour, as an unsigned whole number. There is no range
// check: the conversion wraps modulo 2 to the 32nd, so -1 is passed on as 4294967295.
uint32_t Colour(const ArgumentView& a, int index)
{
    return uint32_t(a.Int32(index));
}

// The layer a layer argument names in the layer functions' target room: by name when it is a
// text (letter case ignored), else by id; null when there is none.
CLayer* LayerArgument(const ArgumentView& a, int index)
{
    // The room is looked up on every call, so the same name or id can give another layer once the
    // target room changes. With no target room both callers get null and answer -1.
    CRoom* room = CLayerManager::GetTargetRoomObj();
    if (!room) return nullptr;
    // The kind is tested before any conversion, so the text "12" is looked up as a layer named 12
    // and not as id 12. Any other kind goes through Int32.
    if (KIND_RValue(&a[index]) == VALUE_STRING) return CLayerManager::GetLayerFromName(room, a.String(index));
    return CLayerManager::GetLayerFromID(room, a.Int32(index));
}

// ---- Types ----

BUILTIN_ROUTINE(F_PartTypeCreate)
{
    SetReal(&result, ParticleType_Create());
}

BUILTIN_ROUTINE(F_PartTypeDestroy)
{
    // Nothing is written to result here or in the other routines that only act, so a script cannot
    // learn from the result whether the index named a type.
    ParticleType_Destroy(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartTypeExists)
{
    // The answer is made an explicit real 1 or 0, as in the exists routines for systems and
    // emitters.
    SetReal(&result, ParticleType_Exists(ArgumentView(argc, args).Int32(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PartTypeClear)
{
    ParticleType_Clear(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartTypeShape)
{
    ArgumentView a(argc, args);
    ParticleType_Shape(a.Int32(0), a.Int32(1));
}

BUILTIN_ROUTINE(F_PartTypeSprite)
{
    // The routine reads indexes 0 to 4, which is why its table row gives 5 arguments. Reading a
    // further argument means raising the count in that row as well.
    ArgumentView a(argc, args);
    ParticleType_Sprite(a.Int32(0), a.Int32(1), a.Bool(2), a.Bool(3), a.Bool(4));
}

BUILTIN_ROUTINE(F_PartTypeSize)
{
    ArgumentView a(argc, args);
    // C++ leaves open the order in which the arguments of one call are evaluated, so nothing may
    // depend on these being read from left to right. A read that must come first needs its own
    // statement.
    ParticleType_Size(a.Int32(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4));
}

BUILTIN_ROUTINE(F_PartTypeScale)
{
    ArgumentView a(argc, args);
    ParticleType_Scale(a.Int32(0), a.Float(1), a.Float(2));
}

BUILTIN_ROUTINE(F_PartTypeLife)
{
    ArgumentView a(argc, args);
    ParticleType_Life(a.Int32(0), a.Int32(1), a.Int32(2));
}

BUILTIN_ROUTINE(F_PartTypeStep)
{
    ArgumentView a(argc, args);
    ParticleType_Step(a.Int32(0), a.Int32(1), a.Int32(2));
}

BUILTIN_ROUTINE(F_PartTypeDeath)
{
    ArgumentView a(argc, args);
    ParticleType_Death(a.Int32(0), a.Int32(1), a.Int32(2));
}

BUILTIN_ROUTINE(F_PartTypeSpeed)
{
    ArgumentView a(argc, args);
    ParticleType_Speed(a.Int32(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4));
}

BUILTIN_ROUTINE(F_PartTypeDirection)
{
    ArgumentView a(argc, args);
    ParticleType_Direction(a.Int32(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4));
}

BUILTIN_ROUTINE(F_PartTypeOrientation)
{
    ArgumentView a(argc, args);
    // The sixth argument is a flag read as a Bool, which the otherwise equal speed and direction
    // routines do not have; hence a row count of 6 instead of 5.
    ParticleType_Orientation(a.Int32(0), a.Float(1), a.Float(2), a.Float(3), a.Float(4), a.Bool(5));
}

BUILTIN_ROUTINE(F_PartTypeGravity)
{
    ArgumentView a(argc, args);
    ParticleType_Gravity(a.Int32(0), a.Float(1), a.Float(2));
}

BUILTIN_ROUTINE(F_PartTypeColorMix)
{
    ArgumentView a(argc, args);
    ParticleType_Color_Mix(a.Int32(0), Colour(a, 1), Colour(a, 2));
}

BUILTIN_ROUTINE(F_PartTypeColorRGB)
{
    ArgumentView a(argc, args);
    // Six separate values follow the type index, so the row count is 7. Each goes through Colour,
    // so a negative part wraps to a large unsigned number instead of being cut to 0.
    ParticleType_Color_RGB(a.Int32(0), Colour(a, 1), Colour(a, 2), Colour(a, 3), Colour(a, 4), Colour(a, 5),
                           Colour(a, 6));
}

BUILTIN_ROUTINE(F_PartTypeColorHSV)
{
    // These values are also read as whole numbers through Colour, so no fraction reaches
    // ParticleType_Color_HSV.
    ArgumentView a(argc, args);
    ParticleType_Color_HSV(a.Int32(0), Colour(a, 1), Colour(a, 2), Colour(a, 3), Colour(a, 4), Colour(a, 5),
                           Colour(a, 6));
}

BUILTIN_ROUTINE(F_PartTypeColor1)
{
    ArgumentView a(argc, args);
    ParticleType_Color1(a.Int32(0), Colour(a, 1));
}

BUILTIN_ROUTINE(F_PartTypeColor2)
{
    ArgumentView a(argc, args);
    ParticleType_Color2(a.Int32(0), Colour(a, 1), Colour(a, 2));
}

BUILTIN_ROUTINE(F_PartTypeColor3)
{
    // Four script names lead here: the forms ending in 3 and the forms without a number, in both
    // spellings. A change to the arguments must suit all four rows.
    ArgumentView a(argc, args);
    ParticleType_Color3(a.Int32(0), Colour(a, 1), Colour(a, 2), Colour(a, 3));
}

BUILTIN_ROUTINE(F_PartTypeAlpha1)
{
    ArgumentView a(argc, args);
    ParticleType_Alpha1(a.Int32(0), a.Float(1));
}

BUILTIN_ROUTINE(F_PartTypeAlpha2)
{
    ArgumentView a(argc, args);
    ParticleType_Alpha2(a.Int32(0), a.Float(1), a.Float(2));
}

BUILTIN_ROUTINE(F_PartTypeAlpha3)
{
    // Alpha values are read with Float, unlike colours, so a fraction such as 0.5 is kept. Both
    // part_type_alpha3 and part_type_alpha use this routine.
    ArgumentView a(argc, args);
    ParticleType_Alpha3(a.Int32(0), a.Float(1), a.Float(2), a.Float(3));
}

BUILTIN_ROUTINE(F_PartTypeBlend)
{
    ArgumentView a(argc, args);
    ParticleType_Blend(a.Int32(0), a.Bool(1));
}

// ---- Systems ----

BUILTIN_ROUTINE(F_PartSystemCreate)
{
    // The -1 stands where F_PartSystemCreateLayer passes a layer id, so no layer is named. The
    // system is persistent here, whereas the layer form makes it so only when asked.
    SetReal(&result, ParticleSystem_Create(-1, true));
}

BUILTIN_ROUTINE(F_PartSystemDestroy)
{
    ParticleSystem_Destroy(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartSystemExists)
{
    SetReal(&result, ParticleSystem_Exists(ArgumentView(argc, args).Int32(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PartSystemClear)
{
    ParticleSystem_Clear(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartSystemDrawOrder)
{
    ArgumentView a(argc, args);
    ParticleSystem_DrawOrder(a.Int32(0), a.Bool(1));
}

BUILTIN_ROUTINE(F_PartSystemDepth)
{
    ArgumentView a(argc, args);
    // The depth is read with Float, so a fraction is passed on, unlike object_set_depth's routine,
    // which reads an Int32.
    ParticleSystem_Depth(a.Int32(0), a.Float(1));
}

BUILTIN_ROUTINE(F_PartSystemPosition)
{
    ArgumentView a(argc, args);
    ParticleSystem_Position(a.Int32(0), a.Float(1), a.Float(2));
}

BUILTIN_ROUTINE(F_PartSystemAutomaticUpdate)
{
    ArgumentView a(argc, args);
    ParticleSystem_AutomaticUpdate(a.Int32(0), a.Bool(1));
}

BUILTIN_ROUTINE(F_PartSystemAutomaticDraw)
{
    ArgumentView a(argc, args);
    ParticleSystem_AutomaticDraw(a.Int32(0), a.Bool(1));
}

BUILTIN_ROUTINE(F_PartSystemUpdate)
{
    ParticleSystem_Update(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartSystemDrawit)
{
    ParticleSystem_Draw(ArgumentView(argc, args).Int32(0));
}

// (layer name or id[, persistent]): a system on that layer, not persistent unless asked; -1 when
// the target room has no such layer.
BUILTIN_ROUTINE(F_PartSystemCreateLayer)
{
    ArgumentView a(argc, args);
    // The failure answer is set first, so the early return below needs no write of its own. On
    // success it is overwritten with what ParticleSystem_Create returns.
    SetReal(&result, -1);
    const CLayer* layer = LayerArgument(a, 0);
    if (!layer) return;
    // The count is tested first, and the short circuit keeps argument 1 from being read when the
    // call gave only the layer.
    const bool persistent = a.Count() >= 2 && a.Bool(1);
    SetReal(&result, ParticleSystem_Create(layer->m_id, persistent));
}

BUILTIN_ROUTINE(F_PartSystemGetLayer)
{
    SetReal(&result, ParticleSystem_GetLayer(ArgumentView(argc, args).Int32(0)));
}

// (system, layer name or id): moves the system's element onto the layer; always -1.
BUILTIN_ROUTINE(F_PartSystemLayer)
{
    ArgumentView a(argc, args);
    SetReal(&result, -1);
    const CLayer* layer = LayerArgument(a, 1);
    // The system index is read only once a layer was found. The -1 set above stays either way, so
    // the result does not tell a move from a missing layer.
    if (layer) ParticleSystem_Layer(a.Int32(0), layer->m_id);
}

// ---- Particles ----

BUILTIN_ROUTINE(F_PartParticlesCreate)
{
    ArgumentView a(argc, args);
    ParticleSystem_Particles_Create(a.Int32(0), a.Float(1), a.Float(2), a.Int32(3), a.Int32(4));
}

BUILTIN_ROUTINE(F_PartParticlesCreateColor)
{
    ArgumentView a(argc, args);
    // The colour comes before the last whole number, which is therefore argument 5 here and
    // argument 4 in F_PartParticlesCreate.
    ParticleSystem_Particles_Create_Color(a.Int32(0), a.Float(1), a.Float(2), a.Int32(3), Colour(a, 4),
                                          a.Int32(5));
}

BUILTIN_ROUTINE(F_PartParticlesClear)
{
    ParticleSystem_Particles_Clear(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartParticlesCount)
{
    SetReal(&result, ParticleSystem_Particles_Count(ArgumentView(argc, args).Int32(0)));
}

// ---- Emitters ----

BUILTIN_ROUTINE(F_PartEmitterCreate)
{
    SetReal(&result, ParticleSystem_Emitter_Create(ArgumentView(argc, args).Int32(0)));
}

BUILTIN_ROUTINE(F_PartEmitterDestroy)
{
    ArgumentView a(argc, args);
    // An emitter is named by two numbers, the system first and then the emitter within the call's
    // second argument. The other routines for a single emitter keep this order.
    ParticleSystem_Emitter_Destroy(a.Int32(0), a.Int32(1));
}

BUILTIN_ROUTINE(F_PartEmitterDestroyAll)
{
    ParticleSystem_Emitter_DestroyAll(ArgumentView(argc, args).Int32(0));
}

BUILTIN_ROUTINE(F_PartEmitterExists)
{
    ArgumentView a(argc, args);
    SetReal(&result, ParticleSystem_Emitter_Exists(a.Int32(0), a.Int32(1)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_PartEmitterClear)
{
    ArgumentView a(argc, args);
    ParticleSystem_Emitter_Clear(a.Int32(0), a.Int32(1));
}

BUILTIN_ROUTINE(F_PartEmitterRegion)
{
    ArgumentView a(argc, args);
    // Arguments 2 to 5 keep their fractions, while 6 and 7 are read as whole numbers.
    ParticleSystem_Emitter_Region(a.Int32(0), a.Int32(1), a.Float(2), a.Float(3), a.Float(4), a.Float(5),
                                  a.Int32(6), a.Int32(7));
}

BUILTIN_ROUTINE(F_PartEmitterBurst)
{
    ArgumentView a(argc, args);
    ParticleSystem_Emitter_Burst(a.Int32(0), a.Int32(1), a.Int32(2), a.Int32(3));
}

BUILTIN_ROUTINE(F_PartEmitterStream)
{
    ArgumentView a(argc, args);
    ParticleSystem_Emitter_Stream(a.Int32(0), a.Int32(1), a.Int32(2), a.Int32(3));
}

// ---- Effects ----

template <bool below> BUILTIN_ROUTINE(F_EffectCreate)
{
    ArgumentView a(argc, args);
    // The template value becomes the first parameter, so script arguments 0 to 4 land in
    // parameters 1 to 5. One body thus serves both effect_create rows: true for below and false
    // for above.
    Effect_Create(below, a.Int32(0), a.Float(1), a.Float(2), a.Int32(3), Colour(a, 4));
}

BUILTIN_ROUTINE(F_EffectClear)
{
    Effect_Clear();
}

#undef PARTICLE_ROUTINE

// The rows in registration order: types; systems; the three layer rows of the newer layout;
// particles, emitters and effects. The "colour" names share the "color" routines, and
// "part_type_color" and "part_type_alpha" are the three-value forms.
const BuiltinFunctionRow kTypeAndSystemRows[] = {
    {"part_type_create", F_PartTypeCreate, 0},
    {"part_type_destroy", F_PartTypeDestroy, 1},
    {"part_type_exists", F_PartTypeExists, 1},
    {"part_type_clear", F_PartTypeClear, 1},
    {"part_type_shape", F_PartTypeShape, 2},
    {"part_type_sprite", F_PartTypeSprite, 5},
    {"part_type_size", F_PartTypeSize, 5},
    {"part_type_scale", F_PartTypeScale, 3},
    {"part_type_life", F_PartTypeLife, 3},
    {"part_type_step", F_PartTypeStep, 3},
    {"part_type_death", F_PartTypeDeath, 3},
    {"part_type_speed", F_PartTypeSpeed, 5},
    {"part_type_direction", F_PartTypeDirection, 5},
    {"part_type_orientation", F_PartTypeOrientation, 6},
    {"part_type_gravity", F_PartTypeGravity, 3},
    {"part_type_color_mix", F_PartTypeColorMix, 3},
    {"part_type_color_rgb", F_PartTypeColorRGB, 7},
    {"part_type_color_hsv", F_PartTypeColorHSV, 7},
    {"part_type_color1", F_PartTypeColor1, 2},
    {"part_type_color2", F_PartTypeColor2, 3},
    {"part_type_color3", F_PartTypeColor3, 4},
    {"part_type_color", F_PartTypeColor3, 4},
    {"part_type_colour_mix", F_PartTypeColorMix, 3},
    {"part_type_colour_rgb", F_PartTypeColorRGB, 7},
    {"part_type_colour_hsv", F_PartTypeColorHSV, 7},
    {"part_type_colour1", F_PartTypeColor1, 2},
    {"part_type_colour2", F_PartTypeColor2, 3},
    {"part_type_colour3", F_PartTypeColor3, 4},
    {"part_type_colour", F_PartTypeColor3, 4},
    {"part_type_alpha1", F_PartTypeAlpha1, 2},
    {"part_type_alpha2", F_PartTypeAlpha2, 3},
    {"part_type_alpha3", F_PartTypeAlpha3, 4},
    {"part_type_alpha", F_PartTypeAlpha3, 4},
    {"part_type_blend", F_PartTypeBlend, 2},

    {"part_system_create", F_PartSystemCreate, 0},
    {"part_system_destroy", F_PartSystemDestroy, 1},
    {"part_system_exists", F_PartSystemExists, 1},
    {"part_system_clear", F_PartSystemClear, 1},
    {"part_system_draw_order", F_PartSystemDrawOrder, 2},
    {"part_system_depth", F_PartSystemDepth, 2},
    {"part_system_position", F_PartSystemPosition, 3},
    {"part_system_automatic_update", F_PartSystemAutomaticUpdate, 2},
    {"part_system_automatic_draw", F_PartSystemAutomaticDraw, 2},
    {"part_system_update", F_PartSystemUpdate, 1},
    {"part_system_drawit", F_PartSystemDrawit, 1},
    {nullptr, nullptr, 0},
};

// Kept as a table of its own so that these rows can be left out as a group without disturbing the
// order of the rows around them.
const BuiltinFunctionRow kLayerRows[] = {
    {"part_system_create_layer", F_PartSystemCreateLayer, 2},
    {"part_system_get_layer", F_PartSystemGetLayer, 1},
    {"part_system_layer", F_PartSystemLayer, 2},
    {nullptr, nullptr, 0},
};

const BuiltinFunctionRow kParticleEmitterAndEffectRows[] = {
    {"part_particles_create", F_PartParticlesCreate, 5},
    {"part_particles_create_color", F_PartParticlesCreateColor, 6},
    {"part_particles_create_colour", F_PartParticlesCreateColor, 6},
    {"part_particles_clear", F_PartParticlesClear, 1},
    {"part_particles_count", F_PartParticlesCount, 1},
    {"part_emitter_create", F_PartEmitterCreate, 1},
    {"part_emitter_destroy", F_PartEmitterDestroy, 2},
    {"part_emitter_destroy_all", F_PartEmitterDestroyAll, 1},
    {"part_emitter_exists", F_PartEmitterExists, 2},
    {"part_emitter_clear", F_PartEmitterClear, 2},
    {"part_emitter_region", F_PartEmitterRegion, 8},
    {"part_emitter_burst", F_PartEmitterBurst, 4},
    {"part_emitter_stream", F_PartEmitterStream, 4},
    {"effect_create_below", F_EffectCreate<true>, 5},
    {"effect_create_above", F_EffectCreate<false>, 5},
    {"effect_clear", F_EffectClear, 0},
    {nullptr, nullptr, 0},
};

// Adds rows until it meets a null name. No length is passed, so a table without its closing null
// row would be read past its end, and rows put after the null row would not be registered.
void AddRows(const BuiltinFunctionRow* rows)
{
    for (const BuiltinFunctionRow* row = rows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}
} // namespace Function_Particle

void InitParticlesFunctions()
{
    using namespace Function_Particle;
    AddRows(kTypeAndSystemRows);
    // The flag is read once, here, so it must hold its final value before this call. With it set
    // 64 rows are added (45, 3 and 16), otherwise 61, and part_particles_create is then the 46th
    // row instead of the 49th.
    if (g_isTarn) AddRows(kLayerRows);
    AddRows(kParticleEmitterAndEffectRows);
}

// Particle types, systems and emitters: the tables, creation, the per-step update, drawing, the
// systems' layer elements across room changes, and the module's textures.
#include "Files/Particle/Particle_Main.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Random.h"
#include "Files/Base/RunFlags.h"
#include "Files/Base/Saturate.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Colour.h"
#include "Platform/MemoryManager.h"

int32_t activeParticleEmitters = 0;
List<int32_t> g_ParticleDepthChange;
Texture* g_ParticleTextures[kParticleShapeCount + 1] = {};
Texture* g_pFlatTexture = nullptr;
Texture* g_MouseCursor = nullptr;
QXTPageEntry* g_ParticleImages[kParticleShapeCount] = {};

RParticleSystem::~RParticleSystem()
{
    MemoryManager::Free(particles);
}

namespace
{
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Built-in image disk entries: the shapes from 1, the mouse cursor.
constexpr int kFirstShapeImage = 1;
constexpr int kCursorImage = 16;
// Half the side of a shape image: the quad's corners lie this far from the centre at size 1.
constexpr float kShapeHalfSide = 32.0f;
// Rotations below this many degrees are not applied to built-in shape quads.
constexpr float kAngleThreshold = 0.0001f;
// How far from a depth a system drawn at that depth may lie.
constexpr float kDepthTolerance = 0.01f;
// Names of the embedded images that replace the shapes, in shape order.
constexpr const char* kShapeImageNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow"};

std::vector<std::unique_ptr<RParticleType>> g_types;
std::vector<std::unique_ptr<RParticleSystem>> g_systems;
// Per system slot, the layer a persistent system goes back on at the next room start ("" none).
std::vector<std::string> g_persistentLayerNames;

// The flat texture's image in the engine's raw form: "RAW ", width, height, format 0, then
// 64 × 64 white pixels. Static, since the texture reads it in place.
struct FlatImage
{
    uint8_t bytes[16 + 64 * 64 * 4];
    FlatImage()
    {
        const uint32_t head[4] = {0x20574152u /* "RAW " */, 64, 64, 0};
        std::memcpy(bytes, head, sizeof head);
        std::memset(bytes + sizeof head, 0xFF, sizeof bytes - sizeof head);
    }
};
const FlatImage g_flatImage;

template <typename T> int32_t TakeSlot(std::vector<std::unique_ptr<T>>& table)
{
    for (size_t i = 0; i < table.size(); ++i)
    {
        if (table[i]) continue;
        table[i] = std::make_unique<T>();
        return int32_t(i);
    }
    table.push_back(std::make_unique<T>());
    return int32_t(table.size() - 1);
}

template <typename T> T* SlotData(const std::vector<std::unique_ptr<T>>& table, int32_t index)
{
    return index >= 0 && size_t(index) < table.size() ? table[size_t(index)].get() : nullptr;
}

template <typename T> int32_t CountSlots(const std::vector<std::unique_ptr<T>>& table)
{
    return int32_t(
        std::count_if(table.begin(), table.end(), [](const auto& slot) { return slot != nullptr; }));
}

// A uniform value in [0, 1) from the engine generator.
inline double Uniform()
{
    return fQXRandom(1.0);
}

// The range rule of every type setting: min + (max - min) × r, or min when max - min is not above
// 0 (so a maximum below the minimum gives the minimum), computed in double precision.
double RangeValue(double min, double max)
{
    const double span = max - min;
    return span > 0 ? min + span * Uniform() : min;
}

float RangeFloat(float min, float max)
{
    return float(RangeValue(min, max));
}

// One colour channel of the random modes: its (minimum, maximum) pair by the range rule,
// truncated and held to 0-255.
int32_t Channel(uint32_t min, uint32_t max)
{
    return std::clamp(SaturatingTrunc<int32_t>(RangeValue(min, max)), 0, 255);
}

// A normal draw cut at three standard deviations: x in [-3, 3) kept with probability exp(-x²/2).
float GaussianDraw()
{
    for (;;)
    {
        const float x = float(6.0 * Uniform() - 3.0);
        const double p = std::exp(-double(x) * double(x) / 2.0);
        if (Uniform() < p) return x;
    }
}

// A value of [min, max] by an emitter's distribution: 1 gaussian (centred), 2 inverse gaussian
// (gathered at both ends), anything else linear.
float MyRandom(float min, float max, int32_t distribution)
{
    const float span = max - min;
    if (!(span > 0)) return min;
    if (distribution == 1) return min + span * (GaussianDraw() / 6 + 0.5f);
    if (distribution == 2)
    {
        float x = GaussianDraw();
        if (x < 0) x += 6;
        return min + span * x / 6;
    }
    return min + span * float(Uniform());
}

// The colour a particle of the type is born with.
uint32_t BirthColour(const RParticleType& type)
{
    const uint32_t* c = type.colour;
    switch (type.colourMode)
    {
    case 3:
    {
        const int32_t red = Channel(c[0], c[1]);
        const int32_t green = Channel(c[2], c[3]);
        const int32_t blue = Channel(c[4], c[5]);
        return uint32_t(red | green << 8 | blue << 16);
    }
    case 4:
    {
        const int32_t hue = Channel(c[0], c[1]);
        const int32_t saturation = Channel(c[2], c[3]);
        const int32_t value = Channel(c[4], c[5]);
        return Color_HSVToColor(Color_HSV(float(hue), float(saturation), float(value)));
    }
    case 5:
        return Color_Merge(c[0], c[1], float(Uniform()));
    default:
        return c[0];
    }
}

// The particle's colour now: the birth colour at age 0 (or without life), the colours over life
// in modes 1 and 2, else unchanged.
uint32_t ComputeColour(const RParticle& p, const RParticleType& type)
{
    if (p.age <= 0 || p.life <= 0) return BirthColour(type);
    const float life = float(p.life), age = float(p.age);
    if (type.colourMode == 1) return Color_Merge(type.colour[0], type.colour[1], std::min(age / life, 1.0f));
    if (type.colourMode == 2)
    {
        const float t = std::min(2 * age / life, 2.0f);
        return t < 1 ? Color_Merge(type.colour[0], type.colour[1], t)
                     : Color_Merge(type.colour[1], type.colour[2], t - 1);
    }
    return p.colour;
}

// A new particle of the type at (x, y). Random draws in this order: speed, direction,
// orientation, life, colour, size, start image, seed.
void CreateParticle(float x, float y, int32_t typeIndex, const RParticleType& type, RParticle& p)
{
    p = RParticle{};
    p.alive = true;
    p.type = typeIndex;
    p.x = p.xprevious = x;
    p.y = p.yprevious = y;
    p.speed = RangeFloat(type.speedMin, type.speedMax);
    p.direction = RangeFloat(type.directionMin, type.directionMax);
    p.orientation = RangeFloat(type.orientationMin, type.orientationMax);
    p.life = SaturatingTrunc<int32_t>(RangeFloat(float(type.lifeMin), float(type.lifeMax)));
    p.age = 0;
    p.colour = ComputeColour(p, type);
    p.alpha = type.alpha1;
    p.size = RangeFloat(type.sizeMin, type.sizeMax);
    p.startImage = type.randomStart ? QXRandom(10000) : 0;
    p.seed = QXRandom(100000);
}

// Room for `capacity` particles; false (array unchanged, the heap's failure reported) when it
// cannot be had.
bool Reserve(RParticleSystem& s, int64_t capacity)
{
    if (capacity <= s.capacity) return true;
    const uint64_t bytes = uint64_t(capacity) * sizeof(RParticle);
    if (capacity > INT32_MAX)
    {
        MemoryManager::ReportFailure(bytes);
        return false;
    }
    void* grown = MemoryManager::ReAlloc(s.particles, bytes, __FILE__, __LINE__);
    if (!grown) return false;
    s.particles = static_cast<RParticle*>(grown);
    s.capacity = int32_t(capacity);
    return true;
}

// `number` particles of the type appended at (x, y), each given `colour` when not null.
void CreateParticles(RParticleSystem& s, float x, float y, int32_t typeIndex, int32_t number,
                     const uint32_t* colour)
{
    const RParticleType* type = ParticleType_Data(typeIndex);
    if (!type)
    {
        dbg_csol->Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    for (int32_t i = 0; i < number; ++i)
    {
        if (s.count == s.capacity && !Reserve(s, int64_t(s.count) + 100)) return;
        RParticle& p = s.particles[s.count++];
        CreateParticle(x, y, typeIndex, *type, p);
        if (colour) p.colour = *colour;
    }
}

// The spawning rule of steps and deaths: n particles, or for a negative n one with a chance of
// 1 in -n.
void Spawn(RParticleSystem& s, float x, float y, int32_t number, int32_t type)
{
    if (number > 0)
        CreateParticles(s, x, y, type, number, nullptr);
    else if (number < 0 && SaturatingTrunc<int64_t>(-double(number) * Uniform()) == 0)
        CreateParticles(s, x, y, type, 1, nullptr);
}

void Burst(RParticleSystem& s, const RParticleEmitter& e, int32_t type, int32_t number)
{
    if (number < 0)
    {
        if (QXRandom(number) != 0) return;
        number = 1;
    }
    if (number == 0) return;
    // A type that does not exist creates nothing, so it asks for no room.
    if (ParticleType_Exists(type) && !Reserve(s, int64_t(s.count) + number)) return;
    const bool line = e.shape == 3;
    for (int32_t made = 0; made < number;)
    {
        float u = MyRandom(0, 1, e.distribution);
        float v = MyRandom(0, 1, e.distribution);
        if (e.distribution == 2 && !line)
        {
            // One coordinate uniform: the points gather along the edges, not in the corners.
            const double pick = Uniform(), r = Uniform();
            (pick < 0.5 ? u : v) = float(r);
        }
        if (e.shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
        if (e.shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
        const float x = e.xmin + (e.xmax - e.xmin) * u;
        const float y = e.ymin + (e.ymax - e.ymin) * (line ? u : v);
        CreateParticles(s, x, y, type, 1, nullptr);
        ++made;
    }
}

// The live particles moved down over the dead, in order.
void RemoveDead(RParticleSystem& s)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < s.count; ++i)
    {
        if (!s.particles[i].alive) continue;
        if (kept != i) s.particles[kept] = s.particles[i];
        ++kept;
    }
    s.count = kept;
}

// Removes the dead when the life stage ends, a raised error included, so no particle dies twice.
struct RemoveDeadOnExit
{
    RParticleSystem& system;
    ~RemoveDeadOnExit() { RemoveDead(system); }
};

// Ages every particle; the dead spawn their death particles and the living their step particles.
// Particles appended during the loop age with it but spawn nothing before the next step.
void HandleLife(RParticleSystem& s)
{
    RemoveDeadOnExit removal{s};
    const int32_t spawners = s.count;
    for (int32_t i = 0; i < s.count; ++i)
    {
        // Spawning may move the array: read what is needed before it.
        RParticle& p = s.particles[i];
        ++p.age;
        const RParticleType* type = ParticleType_Data(p.type);
        const bool spawns = type && i < spawners;
        const float x = p.x, y = p.y;
        if (p.age >= p.life)
        {
            p.alive = false;
            if (spawns) Spawn(s, x, y, type->deathNumber, type->deathType);
            continue;
        }
        if (!spawns || type->stepNumber == 0) continue;
        if (type->stepType == p.type)
        {
            QXError("Error: a particle cannot spawn another of the same type");
            continue;
        }
        Spawn(s, x, y, type->stepNumber, type->stepType);
    }
}

// The triangle wave of the wiggles: -1 at phase 0, 1 at phase 2, back to -1 at phase 4.
inline float Triangle(float phase)
{
    return (phase > 2 ? 4 - phase : phase) - 1;
}

inline int64_t WigglePhase(const RParticle& p, int64_t seeds, int64_t period)
{
    return (int64_t(p.age) + seeds * p.seed) % period;
}

// The velocity plus the gravity vector becomes the speed and direction.
void ApplyGravity(RParticle& p, const RParticleType& type)
{
    const double d = p.direction * kDegToRad, g = type.gravityDirection * kDegToRad;
    const double vx = p.speed * std::cos(d) + type.gravityAmount * std::cos(g);
    const double vy = -p.speed * std::sin(d) - type.gravityAmount * std::sin(g);
    p.speed = float(std::sqrt(vx * vx + vy * vy));
    double direction;
    if (vx == 0)
    {
        direction = vy > 0 ? 270 : 90;
    }
    else
    {
        const double a = std::atan2(vy, vx) * kRadToDeg;
        direction = a > 0 ? 360 - a : -a;
    }
    p.direction = float(direction - 360 * std::floor(direction / 360));
}

void HandleMotion(RParticleSystem& s)
{
    for (int32_t i = 0; i < s.count; ++i)
    {
        RParticle& p = s.particles[i];
        const RParticleType* type = ParticleType_Data(p.type);
        if (!type) continue;
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed = std::max(p.speed + type->speedIncrement, 0.0f);
        p.direction += type->directionIncrement;
        p.orientation += type->orientationIncrement;
        if (type->gravityAmount != 0) ApplyGravity(p, *type);
        // The wiggles sway the motion only; the stored speed and direction stay.
        float direction = p.direction, speed = p.speed;
        if (type->directionWiggle != 0)
            direction += Triangle(float(WigglePhase(p, 3, 24)) / 6) * type->directionWiggle;
        if (type->speedWiggle != 0)
            speed += Triangle(float(WigglePhase(p, 4, 20)) * 0.2f) * type->speedWiggle;
        const double radians = direction * kDegToRad;
        p.x += float(speed * std::cos(radians));
        p.y -= float(speed * std::sin(radians));
    }
}

void HandleShape(RParticleSystem& s)
{
    for (int32_t i = 0; i < s.count; ++i)
    {
        RParticle& p = s.particles[i];
        const RParticleType* type = ParticleType_Data(p.type);
        if (!type) continue;
        p.size = std::max(p.size + type->sizeIncrement, 0.0f);
        p.colour = ComputeColour(p, *type);
        const float t = p.life > 0 ? 2 * float(p.age) / float(p.life) : 1.0f;
        p.alpha = t < 1 ? (1 - t) * type->alpha1 + t * type->alpha2
                        : (2 - t) * type->alpha2 + (t - 1) * type->alpha3;
    }
}

void HandleStreams(RParticleSystem& s)
{
    for (size_t i = 0; i < s.emitters.size(); ++i)
    {
        const RParticleEmitter e = s.emitters[i];
        if (e.inUse && e.streamNumber != 0) Burst(s, e, e.streamType, e.streamNumber);
    }
}

// ---- Drawing ----

uint32_t VertexColour(uint32_t colour, float alpha)
{
    const int32_t a = std::clamp(SaturatingTrunc<int32_t>(alpha * 255.0f), 0, 255);
    return (colour & 0xFFFFFFu) | uint32_t(a) << 24;
}

// Two triangles of the shape's built-in texture: centre (x, y) truncated, corners ±32 × scale,
// rotated by `angle` degrees.
void DrawShapeQuad(int32_t shape, float x, float y, float xscale, float yscale, float angle, uint32_t colour)
{
    auto* v = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, g_ParticleTextures[shape], kVertexFormatTextured, 6));
    if (!v) return;
    const float cx = std::trunc(x), cy = std::trunc(y);
    const float w = kShapeHalfSide * xscale, h = kShapeHalfSide * yscale;
    float dx[4] = {-w, w, w, -w}; // left-top, right-top, right-bottom, left-bottom
    float dy[4] = {-h, -h, h, h};
    if (std::fabs(angle) >= kAngleThreshold)
    {
        const double a = angle * kDegToRad;
        const float c = float(std::cos(a)), s = float(std::sin(a));
        for (int k = 0; k < 4; ++k)
        {
            const float rx = dx[k] * c + dy[k] * s;
            dy[k] = -dx[k] * s + dy[k] * c;
            dx[k] = rx;
        }
    }
    const float z = GR_Depth;
    v[0] = {cx + dx[0], cy + dy[0], z, colour, 0, 0};
    v[1] = {cx + dx[1], cy + dy[1], z, colour, 1, 0};
    v[2] = {cx + dx[2], cy + dy[2], z, colour, 1, 1};
    v[3] = v[2];
    v[4] = {cx + dx[3], cy + dy[3], z, colour, 0, 1};
    v[5] = v[0];
}

// Draws particles start, start + step, ... up to `end`. The pass ends at a particle that cannot
// be drawn; blending is normal again whenever it ends.
void DrawParticles(const RParticleSystem& s, int32_t start, int32_t end, int32_t step)
{
    bool additive = false;
    for (int32_t i = start; i != end; i += step)
    {
        const RParticle& p = s.particles[i];
        if (p.life <= 0) break;
        const RParticleType* type = ParticleType_Data(p.type);
        if (!type) continue;
        CSprite* sprite = Sprite_Exists(type->sprite) ? Sprite_Data(type->sprite) : nullptr;
        if (sprite ? sprite->m_numFrames <= 0 : type->shape < 0 || type->shape >= kParticleShapeCount) break;

        const float size = p.size + Triangle(float(WigglePhase(p, 1, 16)) * 0.25f) * type->sizeWiggle;
        const float angle = p.orientation + (type->orientationRelative ? p.direction : 0.0f) +
                            Triangle(float(WigglePhase(p, 2, 16)) * 0.25f) * type->orientationWiggle;
        if (type->additive != additive)
        {
            additive = type->additive;
            GR_D3D_Set_Blend(additive ? 1 : 0);
        }
        const float x = p.x + s.x, y = p.y + s.y;
        const float xscale = type->xscale * size, yscale = type->yscale * size;
        const uint32_t colour = p.colour & 0xFFFFFFu;
        if (sprite)
        {
            int64_t image = p.startImage;
            if (type->animate)
                image += type->stretch ? int64_t(sprite->m_numFrames) * p.age / p.life : int64_t(p.age);
            image %= sprite->m_numFrames;
            sprite->Draw(float(image), x, y, xscale, yscale, angle, colour, p.alpha);
        }
        else if (QXTPageEntry* entry = g_ParticleImages[type->shape])
        {
            GR_Texture_Draw(entry, kShapeHalfSide, kShapeHalfSide, x, y, xscale, yscale,
                            float(angle * kDegToRad), colour, p.alpha);
        }
        else
        {
            DrawShapeQuad(type->shape, x, y, xscale, yscale, angle, VertexColour(colour, p.alpha));
        }
    }
    if (additive) GR_D3D_Set_Blend(0);
}

void DrawSystem(const RParticleSystem& s)
{
    if (s.oldToNew)
        DrawParticles(s, 0, s.count, 1);
    else
        DrawParticles(s, s.count - 1, -1, -1);
}

// ---- Layer elements ----

// A new particle element for system `index` on `layer` of `room`; its id (-1 for no room or
// layer).
int32_t AddElementToLayer(int32_t index, CRoom* room, CLayer* layer)
{
    if (!room || !layer) return -1;
    CLayerParticleElement* element = CLayerManager::GetNewParticleElement();
    element->m_systemID = index;
    return CLayerManager::AddNewElement(room, layer, element, true);
}

// A new particle element for system `index` on a dynamic layer at `depth` (truncated) of the
// running room, made when missing; -1 while no room runs.
int32_t AddElementAtDepth(int32_t index, float depth)
{
    if (!Run_Room) return -1;
    CLayerParticleElement* element = CLayerManager::GetNewParticleElement();
    element->m_systemID = index;
    return CLayerManager::AddNewElementAtDepth(Run_Room, SaturatingTrunc<int32_t>(depth), element, true,
                                               true);
}

// Takes the system's element out of the running room; a dynamic layer left empty goes too.
void RemoveElement(RParticleSystem& s)
{
    if (s.elementId != -1 && Run_Room) CLayerManager::RemoveElement(Run_Room, s.elementId, true, false);
    s.elementId = -1;
}

void ClearEmitters(RParticleSystem& s)
{
    for (const RParticleEmitter& e : s.emitters)
        if (e.inUse) --activeParticleEmitters;
    std::vector<RParticleEmitter>().swap(s.emitters);
}

void ClearParticles(RParticleSystem& s)
{
    MemoryManager::Free(s.particles);
    s.particles = nullptr;
    s.capacity = 0;
    s.count = 0;
}

void ResetSystem(RParticleSystem& s)
{
    ClearParticles(s);
    ClearEmitters(s);
    s.oldToNew = true;
    s.depth = 0;
    s.x = s.y = 0;
    s.automaticUpdate = s.automaticDraw = true;
    if (!g_isTarn) return;
    RemoveElement(s);
    s.destroyAtRoomEnd = false;
}

RParticleEmitter* EmitterData(int32_t system, int32_t emitter)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s || emitter < 0 || size_t(emitter) >= s->emitters.size()) return nullptr;
    return &s->emitters[size_t(emitter)];
}

RParticleEmitter* EmitterInUse(int32_t system, int32_t emitter)
{
    RParticleEmitter* e = EmitterData(system, emitter);
    return e && e->inUse ? e : nullptr;
}
} // namespace

// ---- Types ----

RParticleType* ParticleType_Data(int32_t type)
{
    return SlotData(g_types, type);
}

int32_t ParticleType_SlotCount()
{
    return int32_t(g_types.size());
}

int32_t ParticleType_Create()
{
    return TakeSlot(g_types);
}

void ParticleType_Clear(int32_t type)
{
    RParticleType* t = ParticleType_Data(type);
    if (!t) return;
    RParticleType fresh;
    fresh.additive = t->additive;
    std::copy(t->colour + 3, t->colour + 6, fresh.colour + 3);
    *t = fresh;
}

void ParticleType_Destroy(int32_t type)
{
    if (ParticleType_Exists(type)) g_types[size_t(type)].reset();
}

void ParticleType_DestroyAll()
{
    std::vector<std::unique_ptr<RParticleType>>().swap(g_types);
    Effect_ForgetTypes();
}

bool ParticleType_Exists(int32_t type)
{
    return ParticleType_Data(type) != nullptr;
}

void ParticleType_Shape(int32_t type, int32_t shape)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->shape = shape;
        t->sprite = -1;
    }
}

void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->sprite = sprite;
        t->animate = animate;
        t->stretch = stretch;
        t->randomStart = random;
    }
}

void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->sizeMin = min;
        t->sizeMax = max;
        t->sizeIncrement = increment;
        t->sizeWiggle = wiggle;
    }
}

void ParticleType_Scale(int32_t type, float xscale, float yscale)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->xscale = xscale;
        t->yscale = yscale;
    }
}

void ParticleType_Life(int32_t type, int32_t min, int32_t max)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->lifeMin = min;
        t->lifeMax = max;
    }
}

void ParticleType_Step(int32_t type, int32_t number, int32_t spawned)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->stepNumber = number;
        t->stepType = spawned;
    }
}

void ParticleType_Death(int32_t type, int32_t number, int32_t spawned)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->deathNumber = number;
        t->deathType = spawned;
    }
}

void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->speedMin = min;
        t->speedMax = max;
        t->speedIncrement = increment;
        t->speedWiggle = wiggle;
    }
}

void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->directionMin = min;
        t->directionMax = max;
        t->directionIncrement = increment;
        t->directionWiggle = wiggle;
    }
}

void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle,
                              bool relative)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->orientationMin = min;
        t->orientationMax = max;
        t->orientationIncrement = increment;
        t->orientationWiggle = wiggle;
        t->orientationRelative = relative;
    }
}

void ParticleType_Gravity(int32_t type, float amount, float direction)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->gravityAmount = amount;
        t->gravityDirection = direction;
    }
}

namespace
{
// Sets the colour mode and the first `count` colour words.
void SetColours(int32_t type, int32_t mode, std::initializer_list<uint32_t> words)
{
    RParticleType* t = ParticleType_Data(type);
    if (!t) return;
    t->colourMode = mode;
    std::copy(words.begin(), words.end(), t->colour);
}
} // namespace

void ParticleType_Color1(int32_t type, uint32_t colour)
{
    SetColours(type, 0, {colour});
}

void ParticleType_Color2(int32_t type, uint32_t colour1, uint32_t colour2)
{
    SetColours(type, 1, {colour1, colour2});
}

void ParticleType_Color3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3)
{
    SetColours(type, 2, {colour1, colour2, colour3});
}

void ParticleType_Color_Mix(int32_t type, uint32_t colour1, uint32_t colour2)
{
    SetColours(type, 5, {colour1, colour2});
}

void ParticleType_Color_RGB(int32_t type, uint32_t rmin, uint32_t rmax, uint32_t gmin, uint32_t gmax,
                            uint32_t bmin, uint32_t bmax)
{
    SetColours(type, 3, {rmin, rmax, gmin, gmax, bmin, bmax});
}

void ParticleType_Color_HSV(int32_t type, uint32_t hmin, uint32_t hmax, uint32_t smin, uint32_t smax,
                            uint32_t vmin, uint32_t vmax)
{
    SetColours(type, 4, {hmin, hmax, smin, smax, vmin, vmax});
}

void ParticleType_Alpha1(int32_t type, float alpha)
{
    ParticleType_Alpha3(type, alpha, alpha, alpha);
}

void ParticleType_Alpha2(int32_t type, float alpha1, float alpha2)
{
    ParticleType_Alpha3(type, alpha1, (alpha1 + alpha2) / 2, alpha2);
}

void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3)
{
    if (RParticleType* t = ParticleType_Data(type))
    {
        t->alpha1 = alpha1;
        t->alpha2 = alpha2;
        t->alpha3 = alpha3;
    }
}

void ParticleType_Blend(int32_t type, bool additive)
{
    if (RParticleType* t = ParticleType_Data(type)) t->additive = additive;
}

int32_t CountParticleTypes()
{
    return CountSlots(g_types);
}

// ---- Systems ----

RParticleSystem* ParticleSystem_Data(int32_t system)
{
    return SlotData(g_systems, system);
}

int32_t ParticleSystem_SlotCount()
{
    return int32_t(g_systems.size());
}

int32_t ParticleSystem_Create(int32_t layer, bool persistent)
{
    // The newer layout's element goes to the layer named in the target room, or at depth 0.
    CRoom* room = nullptr;
    CLayer* target = nullptr;
    if (g_isTarn && layer != -1)
    {
        room = CLayerManager::GetTargetRoomObj();
        target = room ? CLayerManager::GetLayerFromID(room, layer) : nullptr;
        if (!target) return -1;
    }
    const int32_t index = TakeSlot(g_systems);
    RParticleSystem& s = *g_systems[size_t(index)];
    ResetSystem(s);
    if (!g_isTarn) return index;
    if (target && room == Run_Room)
    {
        s.elementId = AddElementToLayer(index, room, target);
    }
    else
    {
        s.elementId = AddElementAtDepth(index, 0);
    }
    s.destroyAtRoomEnd = !persistent;
    if (target)
    {
        CLayer* holder = nullptr;
        CLayerManager::GetElementFromID(Run_Room, s.elementId, &holder);
        if (holder) s.depth = float(holder->m_depth);
    }
    return index;
}

void ParticleSystem_Clear(int32_t system)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) ResetSystem(*s);
}

void ParticleSystem_Destroy(int32_t system)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    ResetSystem(*s);
    g_systems[size_t(system)].reset();
}

void ParticleSystem_DestroyAll()
{
    for (size_t i = 0; i < g_systems.size(); ++i)
        ParticleSystem_Destroy(int32_t(i));
    std::vector<std::unique_ptr<RParticleSystem>>().swap(g_systems);
    Effect_ForgetSystems();
}

bool ParticleSystem_Exists(int32_t system)
{
    return ParticleSystem_Data(system) != nullptr;
}

void ParticleSystem_DrawOrder(int32_t system, bool oldToNew)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) s->oldToNew = oldToNew;
}

void ParticleSystem_Position(int32_t system, float x, float y)
{
    if (RParticleSystem* s = ParticleSystem_Data(system))
    {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t system, bool on)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t system, bool on)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) s->automaticDraw = on;
}

void ParticleSystem_Depth(int32_t system, float depth)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    s->depth = depth;
    g_ParticleDepthChange.AddUnique(system);
}

void ParticleSystem_ChangeDepth(int32_t system)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    // Rooms of the legacy layout have no layers: a dynamic layer would hide everything not on
    // one, so there the depth alone places the system.
    if (!s || !g_isTarn) return;
    RemoveElement(*s);
    s->elementId = AddElementAtDepth(system, s->depth);
}

void ParticleSystem_Layer(int32_t system, int32_t layer)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s || !g_isTarn) return;
    RemoveElement(*s);
    CRoom* room = CLayerManager::GetTargetRoomObj();
    CLayer* target = room ? CLayerManager::GetLayerFromID(room, layer) : nullptr;
    if (target && room == Run_Room)
    {
        s->elementId = AddElementToLayer(system, room, target);
        s->depth = float(target->m_depth);
        return;
    }
    // Not left without an element: back at its own depth.
    s->elementId = AddElementAtDepth(system, s->depth);
}

int32_t ParticleSystem_GetLayer(int32_t system)
{
    const RParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return -1;
    CLayer* layer = nullptr;
    CLayerManager::GetElementFromID(Run_Room, s->elementId, &layer);
    return layer ? layer->m_id : -1;
}

void ParticleSystem_Particles_Create(int32_t system, float x, float y, int32_t type, int32_t number)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s)
    {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    CreateParticles(*s, x, y, type, number, nullptr);
}

void ParticleSystem_Particles_Create_Color(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                           int32_t number)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s)
    {
        dbg_csol->Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    CreateParticles(*s, x, y, type, number, &colour);
}

void ParticleSystem_Particles_Clear(int32_t system)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) ClearParticles(*s);
}

int32_t ParticleSystem_Particles_Count(int32_t system)
{
    const RParticleSystem* s = ParticleSystem_Data(system);
    return s ? s->count : 0;
}

int32_t CountParticleSystems()
{
    return CountSlots(g_systems);
}

// ---- Emitters ----

int32_t ParticleSystem_Emitter_Create(int32_t system)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return -1;
    auto free = std::find_if(s->emitters.begin(), s->emitters.end(), [](const auto& e) { return !e.inUse; });
    if (free == s->emitters.end()) free = s->emitters.insert(free, RParticleEmitter{});
    *free = RParticleEmitter{};
    free->inUse = true;
    ++activeParticleEmitters;
    return int32_t(free - s->emitters.begin());
}

void ParticleSystem_Emitter_Destroy(int32_t system, int32_t emitter)
{
    RParticleEmitter* e = EmitterInUse(system, emitter);
    if (!e) return;
    e->inUse = false;
    --activeParticleEmitters;
}

void ParticleSystem_Emitter_DestroyAll(int32_t system)
{
    if (RParticleSystem* s = ParticleSystem_Data(system)) ClearEmitters(*s);
}

void ParticleSystem_Emitter_Clear(int32_t system, int32_t emitter)
{
    if (RParticleEmitter* e = EmitterInUse(system, emitter))
    {
        *e = RParticleEmitter{};
        e->inUse = true;
    }
}

bool ParticleSystem_Emitter_Exists(int32_t system, int32_t emitter)
{
    return EmitterInUse(system, emitter) != nullptr;
}

void ParticleSystem_Emitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                                   float ymax, int32_t shape, int32_t distribution)
{
    RParticleEmitter* e = EmitterInUse(system, emitter);
    if (!e) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleSystem_Emitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    if (!ParticleSystem_Exists(system))
    {
        dbg_csol->Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    RParticleEmitter* e = EmitterData(system, emitter);
    if (!e)
    {
        dbg_csol->Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->streamType = type;
    e->streamNumber = number;
}

void ParticleSystem_Emitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number)
{
    if (const RParticleEmitter* e = EmitterInUse(system, emitter))
        Burst(*ParticleSystem_Data(system), *e, type, number);
}

// ---- Update and drawing ----

void ParticleSystem_UpdateAll()
{
    ProfileBlock profile(kProfileSection, kSectionParticleUpdate);
    // An update may make or destroy systems (errors, spawns never): the table is read afresh.
    for (size_t i = 0; i < g_systems.size(); ++i)
        if (g_systems[i] && g_systems[i]->automaticUpdate) ParticleSystem_Update(int32_t(i));
}

void ParticleSystem_Update(int32_t system)
{
    RParticleSystem* s = ParticleSystem_Data(system);
    if (!s) return;
    HandleLife(*s);
    HandleMotion(*s);
    HandleShape(*s);
    HandleStreams(*s);
}

void ParticleSystem_Draw(int32_t system)
{
    if (const RParticleSystem* s = ParticleSystem_Data(system)) DrawSystem(*s);
}

void ParticleSystem_AutoDraw(int32_t system)
{
    const RParticleSystem* s = ParticleSystem_Data(system);
    if (s && s->automaticDraw) DrawSystem(*s);
}

float ParticleSystem_LargestDepth()
{
    float largest = kNoParticleSystemDepth;
    for (const auto& s : g_systems)
        if (s && s->automaticDraw && s->depth > largest) largest = s->depth;
    return largest;
}

float ParticleSystem_NextDepth(float depth)
{
    float next = kNoParticleSystemDepth;
    for (const auto& s : g_systems)
        if (s && s->automaticDraw && s->depth < depth && s->depth > next) next = s->depth;
    return next;
}

void ParticleSystem_DrawDepth(float depth)
{
    for (size_t i = 0; i < g_systems.size(); ++i)
    {
        const RParticleSystem* s = g_systems[i].get();
        if (s && s->automaticDraw && std::fabs(s->depth - depth) < kDepthTolerance) DrawSystem(*s);
    }
}

// ---- Rooms and the engine ----

void ParticleSystem_RemoveAllFromLayers()
{
    if (!g_isTarn) return;
    g_persistentLayerNames.assign(g_systems.size(), std::string());
    for (size_t i = 0; i < g_systems.size(); ++i)
    {
        RParticleSystem* s = g_systems[i].get();
        if (!s) continue;
        CLayer* layer = nullptr;
        CLayerManager::GetElementFromID(Run_Room, s->elementId, &layer);
        // Remembered before the element goes: an emptied dynamic layer goes with it.
        if (layer && !layer->m_dynamic && layer->m_pName) g_persistentLayerNames[i] = layer->m_pName;
        RemoveElement(*s);
        if (!s->destroyAtRoomEnd) continue;
        g_persistentLayerNames[i].clear();
        ParticleSystem_Destroy(int32_t(i));
    }
}

void ParticleSystem_AddAllToLayers()
{
    if (!g_isTarn) return;
    for (size_t i = 0; i < g_systems.size(); ++i)
    {
        RParticleSystem* s = g_systems[i].get();
        if (!s || s->elementId != -1) continue;
        const std::string* name = i < g_persistentLayerNames.size() ? &g_persistentLayerNames[i] : nullptr;
        if (name && !name->empty() && Run_Room)
        {
            CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, name->c_str());
            if (!layer)
                layer = CLayerManager::AddLayer(Run_Room, SaturatingTrunc<int32_t>(s->depth), name->c_str());
            s->elementId = AddElementToLayer(int32_t(i), Run_Room, layer);
        }
        if (s->elementId == -1) s->elementId = AddElementAtDepth(int32_t(i), s->depth);
    }
    std::vector<std::string>().swap(g_persistentLayerNames);
}

void Part_CreateTextures()
{
    for (int i = 0; i < kParticleShapeCount; ++i)
    {
        Graphics::FreeTexture(g_ParticleTextures[i]);
        g_ParticleTextures[i] = RomDisk::LoadTexture(kFirstShapeImage + i);
    }
    if (!g_MouseCursor) g_MouseCursor = RomDisk::LoadTexture(kCursorImage);
    Graphics::FreeTexture(g_ParticleTextures[kParticleShapeCount]);
    ImageInfo info;
    g_pFlatTexture = Graphics::CreateTextureFromFile(g_flatImage.bytes, sizeof g_flatImage.bytes, info,
                                                     eTextureFormat_A8R8G8B8, false);
    g_ParticleTextures[kParticleShapeCount] = g_pFlatTexture;
}

void Part_SetupEmbeddedImages()
{
    for (int i = 0; i < kParticleShapeCount; ++i)
    {
        const EmbeddedImage* image = EmbeddedImage_Find(kShapeImageNames[i], true);
        g_ParticleImages[i] = image ? image->entry : nullptr;
    }
}

void INITIALIZE_Particle_Main()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void FINALIZE_Particle_Main()
{
    ParticleSystem_DestroyAll();
    ParticleType_DestroyAll();
    g_ParticleDepthChange.Clear();
    std::vector<std::string>().swap(g_persistentLayerNames);
    for (Texture*& texture : g_ParticleTextures)
    {
        Graphics::FreeTexture(texture);
        texture = nullptr;
    }
    g_pFlatTexture = nullptr;
}

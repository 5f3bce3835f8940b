#pragma once
// Particles: types (how a particle looks and behaves over its life), systems (containers of live
// particles and emitters, updated every step and drawn as a layer element or in the legacy depth
// order) and emitters (regions of a system that release particles in bursts or every step), each
// reached by an integer handle, and the twelve built-in effects (Particle_Effects.cpp).
//
// Handles: a type or system handle is a slot of its table; a new object takes the first empty
// slot, else the table grows by one; slots are never removed. An emitter handle is an index in its
// system's emitter array, reused once the emitter is destroyed. Every operation ignores a handle
// outside its table or naming an empty slot (queries answer 0, -1 or false).
//
// A system's particles are one array of records in creation order (oldest first). It grows to
// count + 100 when full (a burst to count + number at once) and never shrinks until the system's
// particles are cleared; dead particles are removed by one pass that keeps the order. Random
// values come from the engine generator (fQXRandom, QXRandom), drawn in a fixed order, so a seed
// gives the same particles. Angles and directions are degrees counter-clockwise with y growing
// downwards (0 right, 90 up). Main thread only.
#include <cstdint>
#include <vector>

struct QXTPageEntry;
struct Texture;
template <typename T> struct List;

constexpr int32_t kParticleShapeCount = 14; // pixel, disk, square, line, star, circle, ring, sphere,
                                            // flare, spark, explosion, cloud, smoke, snow
// What the depth queries answer when no system is drawn by depth.
constexpr float kNoParticleSystemDepth = -1000000000.0f;

// The settings of one particle type, with the values a new type has.
struct RParticleType
{
    int32_t sprite = -1; // drawn with this sprite when it exists, else with the shape
    bool animate = true;
    bool stretch = false;     // the sprite's frames spread over the particle's life
    bool randomStart = false; // a random first frame
    int32_t shape = 0;        // 0-13
    float sizeMin = 1, sizeMax = 1, sizeIncrement = 0, sizeWiggle = 0;
    float xscale = 1, yscale = 1;
    int32_t lifeMin = 100, lifeMax = 100;   // steps
    int32_t deathType = 0, deathNumber = 0; // spawned where a particle dies
    int32_t stepType = 0, stepNumber = 0;   // spawned by a live particle every step
    float speedMin = 0, speedMax = 0, speedIncrement = 0, speedWiggle = 0;
    float directionMin = 0, directionMax = 0, directionIncrement = 0, directionWiggle = 0;
    float gravityAmount = 0, gravityDirection = 270;
    float orientationMin = 0, orientationMax = 0, orientationIncrement = 0, orientationWiggle = 0;
    bool orientationRelative = false; // the drawn angle adds the particle's direction
    // 0 one colour, 1 two colours over life, 2 three over life, 3 random RGB, 4 random HSV,
    // 5 random mix of two colours.
    int32_t colourMode = 0;
    // Modes 0-2 and 5: colours 0xBBGGRR in the first words. Modes 3 and 4: three (minimum,
    // maximum) pairs, red, green, blue or hue, saturation, value, each 0-255.
    uint32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1; // at birth, mid-life and death
    bool additive = false;
};

// One live particle. Positions are room coordinates before the system's draw offset.
struct RParticle
{
    bool alive;
    int32_t type;
    int32_t age, life; // steps lived, steps to live
    float x, y;
    float xprevious, yprevious;
    float speed, direction, orientation;
    uint32_t colour; // 0xBBGGRR
    float alpha;
    float size;
    int32_t startImage;
    int32_t seed; // 0-99999: the phase of the particle's wiggles
};

struct RParticleEmitter
{
    bool inUse = false;
    int32_t streamNumber = 0; // particles emitted every step (a negative n: one with chance 1 in -n)
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int32_t distribution = 0; // 0 linear, 1 gaussian, 2 inverse gaussian
    int32_t shape = 0;        // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    int32_t streamType = 0;
};

struct RParticleSystem
{
    RParticle* particles = nullptr; // engine heap; `capacity` records, the first `count` live
    int32_t capacity = 0;
    int32_t count = 0;
    std::vector<RParticleEmitter> emitters;
    bool oldToNew = true; // draw order
    float depth = 0;
    float x = 0, y = 0; // draw offset added to every particle
    bool automaticUpdate = true, automaticDraw = true;
    int32_t elementId = -1;        // its particle layer element in the running room, -1 none
    bool destroyAtRoomEnd = false; // newer layout: a system made not persistent

    RParticleSystem() = default;
    ~RParticleSystem(); // frees the particle array
    RParticleSystem(const RParticleSystem&) = delete;
    RParticleSystem& operator=(const RParticleSystem&) = delete;
};

// Emitters in use over every system ("Particle Emitters" of the resource counts).
extern int32_t activeParticleEmitters;
// Systems whose depth changed, applied and emptied by the step's activation pass
// (ParticleSystem_ChangeDepth for each, in order).
extern List<int32_t> g_ParticleDepthChange;

// The images particles are drawn with, made once per run (Part_CreateTextures): the fourteen
// shapes from the built-in image disk (entries 1-14, 64 × 64, origin at the centre) and, as
// entry 14, a 64 × 64 white texture also published as g_pFlatTexture for untextured drawing
// elsewhere. Freed by FINALIZE_Particle_Main.
extern Texture* g_ParticleTextures[kParticleShapeCount + 1];
extern Texture* g_pFlatTexture;
// The mouse-cursor texture (built-in image 16), made with the particle textures and kept for the
// whole run; null until made.
extern Texture* g_MouseCursor;
// Shapes replaced by the data file's embedded images "pt_shape_pixel" ... "pt_shape_snow" (the
// first image whose name contains the text; null for none). Point into the data file.
extern QXTPageEntry* g_ParticleImages[kParticleShapeCount];

// ---- Types ------------------------------------------------------------------------------------

int32_t ParticleType_Create();
// Every setting back to a new type's, but the additive flag and the colour words 4-6.
void ParticleType_Clear(int32_t type);
void ParticleType_Destroy(int32_t type);
// Releases every type and the table; the built-in effects make their types again on next use.
void ParticleType_DestroyAll();
bool ParticleType_Exists(int32_t type);
// The type in the slot, or null.
RParticleType* ParticleType_Data(int32_t type);
// Slots of the type table, empty ones included.
int32_t ParticleType_SlotCount();
// Sets the shape and removes the sprite.
void ParticleType_Shape(int32_t type, int32_t shape);
// Sets the sprite and its three flags; the shape stays.
void ParticleType_Sprite(int32_t type, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t type, float xscale, float yscale);
void ParticleType_Life(int32_t type, int32_t min, int32_t max);
// Particles spawned every step / at death: `number` of `spawned`, or one with a chance of 1 in
// -number when negative.
void ParticleType_Step(int32_t type, int32_t number, int32_t spawned);
void ParticleType_Death(int32_t type, int32_t number, int32_t spawned);
void ParticleType_Speed(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t type, float min, float max, float increment, float wiggle);
void ParticleType_Orientation(int32_t type, float min, float max, float increment, float wiggle,
                              bool relative);
void ParticleType_Gravity(int32_t type, float amount, float direction);
// The colour setters set the mode and only the words they name.
void ParticleType_Color1(int32_t type, uint32_t colour);
void ParticleType_Color2(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Color3(int32_t type, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_Color_Mix(int32_t type, uint32_t colour1, uint32_t colour2);
void ParticleType_Color_RGB(int32_t type, uint32_t rmin, uint32_t rmax, uint32_t gmin, uint32_t gmax,
                            uint32_t bmin, uint32_t bmax);
void ParticleType_Color_HSV(int32_t type, uint32_t hmin, uint32_t hmax, uint32_t smin, uint32_t smax,
                            uint32_t vmin, uint32_t vmax);
// All three alphas a; a1, the mean, a2; or the three given.
void ParticleType_Alpha1(int32_t type, float alpha);
void ParticleType_Alpha2(int32_t type, float alpha1, float alpha2);
void ParticleType_Alpha3(int32_t type, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t type, bool additive);
int32_t CountParticleTypes();

// ---- Systems ----------------------------------------------------------------------------------

// A new system, -1 when it cannot be made. In the newer layout it gets a particle layer element:
// for layer -1 at depth 0 of the running room (none while no room runs: it joins the next room at
// its start), else on layer `layer` of the layer functions' target room (-1 when that room has no
// such layer; a target room other than the running room puts it at depth 0 of the running room),
// taking that layer's depth. A system that is not persistent is destroyed at room end.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
// Releases the particles and emitters and restores the defaults (old-to-new order, depth 0, no
// offset, automatic update and draw); in the newer layout the layer element goes too.
void ParticleSystem_Clear(int32_t system);
void ParticleSystem_Destroy(int32_t system);
void ParticleSystem_DestroyAll();
bool ParticleSystem_Exists(int32_t system);
// The system in the slot, or null.
RParticleSystem* ParticleSystem_Data(int32_t system);
int32_t ParticleSystem_SlotCount();
void ParticleSystem_DrawOrder(int32_t system, bool oldToNew);
void ParticleSystem_Position(int32_t system, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t system, bool on);
void ParticleSystem_AutomaticDraw(int32_t system, bool on);
// Stores the depth and queues the system once on g_ParticleDepthChange.
void ParticleSystem_Depth(int32_t system, float depth);
// Newer layout: the system's element moves to a new one at its depth truncated to an integer.
void ParticleSystem_ChangeDepth(int32_t system);
// Newer layout: the system's element moves onto layer `layer` of the target room, taking its
// depth; when that layer is missing or the target room is not the running room the system is put
// back at its own depth.
void ParticleSystem_Layer(int32_t system, int32_t layer);
// The id of the layer holding the system's element in the running room, or -1.
int32_t ParticleSystem_GetLayer(int32_t system);
// `number` particles of `type` at (x, y); the colour form then gives each that colour. A bad
// handle prints "part_particles_create :: particle system does not exist!" or "... particle type
// does not exist!" on the debug console.
void ParticleSystem_Particles_Create(int32_t system, float x, float y, int32_t type, int32_t number);
void ParticleSystem_Particles_Create_Color(int32_t system, float x, float y, int32_t type, uint32_t colour,
                                           int32_t number);
void ParticleSystem_Particles_Clear(int32_t system);
int32_t ParticleSystem_Particles_Count(int32_t system);
int32_t CountParticleSystems();

// ---- Emitters ---------------------------------------------------------------------------------

// A new emitter in use with every setting 0 (rectangle, linear, no stream); -1 for a bad system.
int32_t ParticleSystem_Emitter_Create(int32_t system);
void ParticleSystem_Emitter_Destroy(int32_t system, int32_t emitter);
void ParticleSystem_Emitter_DestroyAll(int32_t system);
void ParticleSystem_Emitter_Clear(int32_t system, int32_t emitter);
bool ParticleSystem_Emitter_Exists(int32_t system, int32_t emitter);
void ParticleSystem_Emitter_Region(int32_t system, int32_t emitter, float xmin, float xmax, float ymin,
                                   float ymax, int32_t shape, int32_t distribution);
// Sets the stream; a bad handle prints "part_emitter_stream :: particle system does not exist!"
// or "part_emitter_stream :: specified emitter does not exist".
void ParticleSystem_Emitter_Stream(int32_t system, int32_t emitter, int32_t type, int32_t number);
// `number` particles at random points of the region now (a negative n: one with chance 1 in -n).
void ParticleSystem_Emitter_Burst(int32_t system, int32_t emitter, int32_t type, int32_t number);

// ---- Update and drawing -----------------------------------------------------------------------

// One step of every system with automatic update, in slot order.
void ParticleSystem_UpdateAll();
// One step: life (ageing, death and step spawning, removal of the dead), motion, size, colour and
// alpha, then the streams. A type spawning its own kind every step raises "Error: a particle cannot
// spawn another of the same type". Particles born in this step's life stage age with it but spawn
// nothing until the next step, so spawning cycles stay bounded.
void ParticleSystem_Update(int32_t system);
// Draws the system in its order whatever its automatic-draw flag, at the current drawing depth.
// The pass starts in normal blending and switches to additive and back as the types ask; it
// ends at a particle with no life left, a sprite without frames or a shape outside 0-13, and
// leaves blending normal.
void ParticleSystem_Draw(int32_t system);
// The same, only with automatic draw on (a particle layer element's drawing).
void ParticleSystem_AutoDraw(int32_t system);
// The legacy depth walk over systems with automatic draw: the largest depth, the largest depth
// below `depth` (kNoParticleSystemDepth for none), and drawing every system within 0.01 of a depth.
float ParticleSystem_LargestDepth();
float ParticleSystem_NextDepth(float depth);
void ParticleSystem_DrawDepth(float depth);

// ---- Rooms and the engine -----------------------------------------------------------------------

// Newer layout. Room end: every system leaves the room's layers; systems not persistent are
// destroyed, the others remember their layer's name (a named layer that is not dynamic). Room
// start: every system without an element gets one, on the layer of its remembered name
// (made at the system's depth when missing), else at its depth.
void ParticleSystem_RemoveAllFromLayers();
void ParticleSystem_AddAllToLayers();
// Makes the particle textures and the cursor texture (start-up, graphics ready).
void Part_CreateTextures();
// Binds the data file's embedded shape images (after the embedded images are read).
void Part_SetupEmbeddedImages();
// Start-up: no types, no systems. Shut-down: every system, type and the particle textures go.
void INITIALIZE_Particle_Main();
void FINALIZE_Particle_Main();

// ---- Built-in effects (Particle_Effects.cpp) ----------------------------------------------------

// Effect kinds 0-11: explosion, ring, ellipse, firework, smoke, smoke up, star, spark, flare,
// cloud, rain, snow; sizes 0 small, 2 large, anything else medium. The effect is made in the
// system below the instances (`below`) or the one above, both made on first use with the effect
// types; another kind makes nothing. Rain and snow need a running room.
void Effect_Create(bool below, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Removes every particle of both effect systems.
void Effect_Clear();
// The effect systems (-1 until made).
int32_t Effect_SystemBelow();
int32_t Effect_SystemAbove();
// The factor effects scale speeds and lives by so they look the same above 30 steps a second.
float Effect_SpeedFactor();
// Forget the effect types and systems when their table is emptied, so a later effect makes them
// again rather than using a handle the table gives to someone else.
void Effect_ForgetTypes();
void Effect_ForgetSystems();

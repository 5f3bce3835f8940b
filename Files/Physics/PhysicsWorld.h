#pragma once
// A room's physics world: the physics library's world with the settings the room and the
// built-ins give it, the bodies of the room's instances, their joints, our liquid particles, the
// contacts of the last update with the data scripts read while their collision events run, and
// the 32 collision categories through which the object types' collision events decide which
// bodies collide at all. A room owns at most one world (CRoom::m_pPhysicsWorld).
//
// Units: world positions are metres and instance positions pixels; m_scale is metres per pixel.
// Body angles are radians counter-clockwise (y up); image angles are degrees with y down, so
// image angle = body angle × -57.2957763671875.
//
// Script values that reach the library are checked first (PhysicsBox2D.h): a refused call makes
// or changes nothing and answers -1 (or false). Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;
class CInstance;
class CPhysicsFixture;
class CPhysicsObject;
class CPhysicsDebugRender;
class CRunnerContactListener;
class CRunnerContactFilter;
class IBuffer;
class LiquidParticles;

constexpr int32_t kContactManifoldLimit = 8; // manifolds one fixture pair keeps per update
constexpr int32_t kCollisionCategoryCount = 32;

// One contact manifold as the collision queries read it: the world manifold's normal (a unit
// vector) and its points (metres).
struct ContactManifold
{
    int32_t pointCount = 0;
    float normalX = 0, normalY = 0;
    float pointX[2] = {}, pointY[2] = {};
};

// The contacts of one fixture pair during one update: one manifold per sub-step that solved it
// (or the one of a sensor's begin). A fixture destroyed before dispatch is cleared to null.
struct ContactEntry
{
    int32_t manifoldCount = 0;
    b2Fixture* fixtureA = nullptr;
    b2Fixture* fixtureB = nullptr;
    ContactManifold manifolds[kContactManifoldLimit];
};

// The entry whose collision events are running, with its two instances.
struct ValidCollision
{
    ContactEntry entry;
    CInstance* instanceA = nullptr;
    CInstance* instanceB = nullptr;
};

// A collision category slot: the object whose bodies (and its children's) use it, -1 when free.
struct CollisionCategory
{
    int32_t objectIndex = -1;
    uint64_t category = 0;
    uint64_t mask = 0;
};

class CPhysicsWorld
{
public:
    // A world with gravity (0, 10) m/s², 10 iterations, `scale` metres per pixel and
    // `updateSpeed` sub-steps per second. Refuse a scale that is not a positive finite number
    // before constructing (ScaleAcceptable).
    CPhysicsWorld(float scale, int32_t updateSpeed);
    // A world with another's settings only (iterations, update speed, scale, gravity): no
    // bodies, joints or particles.
    explicit CPhysicsWorld(const CPhysicsWorld& other);
    // Destroys the particle groups, the bodies of the instances (clearing their references), the
    // joints and the library world.
    ~CPhysicsWorld();
    CPhysicsWorld& operator=(const CPhysicsWorld&) = delete;

    // Whether `scale` can make a world (a finite number above 0); refusals are reported.
    static bool ScaleAcceptable(float scale);

    // Debug mode: from now on a refused physics call raises the relaxed-assertion error ("%ls
    // %s": the check's text and the trace text) instead of printing a line. Empties the trace.
    static void SetDebugMode();
    // In debug mode, keeps the first 511 characters of `text` to follow the next check's text.
    static void SetTraceMsg(const char* text);
    // Nothing when `condition` holds; otherwise, in debug mode, the relaxed-assertion error.
    static void quixal_b2relassert(bool condition, const wchar_t* message);
    // Set by SetDebugMode: refusals raise the relaxed-assertion error.
    static bool ms_relaxedAssertions;
    // The trace text that follows a refusal's text.
    static char ms_debugTraceMsg[512];

    // m/s². A non-zero gravity wakes every dynamic body. Refused unless both are finite.
    void SetGravity(float x, float y);
    void GetGravity(float& x, float& y) const;

    // The step's movement phase at `frameRate` game steps per second: paths (when asked), then,
    // unless paused, the bodies of removed instances go, the sub-steps run (with the liquid
    // particles after each), forces are cleared, bodies move their instances and the collision
    // events of the update's contacts run. Nothing at a frame rate of 0 or less.
    void Update(int32_t frameRate, bool advancePaths);
    void UpdatePaths();
    void PreProcess();
    void TransferPhysicalPositions();
    void DispatchContactEvents();
    // `offset` (pixels, in the body's frame) rotated by `angle` radians; (0, 0) stays.
    static void ApplyVisualOffset(float angle, float offsetX, float offsetY, float& outX, float& outY);

    // Contacts. Pushes a library contact's manifold onto the stack (during the library step).
    void RegisterContactResult(b2Contact* contact);
    // Clears `fixture` from every pending entry; called before a fixture is destroyed.
    void InvalidateFixture(const b2Fixture* fixture);
    // The collision whose events are running when `instance` is one of its two, else null.
    const ValidCollision* GetValidCollisionData(const CInstance* instance) const;
    int32_t GetCurrentContactPointCount(const CInstance* instance) const;
    // Point n of the running collision (pixels) / the normal of the manifold holding it; false
    // when there is none.
    bool GetCurrentContactPosition(const CInstance* instance, int32_t n, float& x, float& y) const;
    bool GetCurrentContactNormal(const CInstance* instance, int32_t n, float& x, float& y) const;
    int32_t PendingContactCount() const { return int32_t(m_contacts.size()); }

    // Collision categories.
    int32_t GetCollisionCategory(int32_t objectIndex) const;
    // The object's slot, else the first free one; all 32 taken: the runtime error naming the
    // object and -1.
    int32_t AssignCollisionCategory(int32_t objectIndex);
    int32_t FindBaseObjectForCollisions(int32_t objectIndex, int32_t partners) const;
    // The slot for bodies of `objectIndex` with the masks of its partners' slots widened both
    // ways; -1 when the object takes part in no collision pair. `failed` (optional) is set when
    // no slot was left (the error was raised).
    int32_t BuildCollisionBits(int32_t objectIndex, bool* failed = nullptr);
    // Resets every fixture of every body with a slot to its slot's words (only when some slot
    // changed since the last reset).
    void UpdateInstantiatedShapesCollisionBits();
    const CollisionCategory& Category(int32_t slot) const { return m_categories[slot]; }

    // Bodies. Binds `fixture` to `instance`: a new body at the instance's position less the
    // rotated offset (pixels), or one more fixture on its body. The fixture index in the body,
    // or -1 (errors raised as runtime errors, refusals reported).
    int32_t CreateBody(CPhysicsFixture* fixture, CInstance* instance, float offsetX, float offsetY);
    // Destroys the body (and its joints) and deletes the wrapper.
    void DestroyBody(CPhysicsObject* body);
    // Whether some fixture of a's body placed at (x, y) metres and `angle` radians overlaps some
    // fixture of b's body where it is.
    bool TestOverlap(CInstance* a, CInstance* b, float x, float y, float angle) const;
    // Every body of the world, with its instance's reference cleared.
    void DestroyBodies();
    void DestroyJoints();
    // The bodies of the world (for the body walks of the module).
    b2Body* FirstBody() const;

    // Joints: wake both bodies, make the joint and answer its id, or -1 (refused). Lengths and
    // positions are metres, angles radians, as the built-ins convert them.
    int32_t CreateDistanceJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                                bool collide);
    int32_t CreateRopeJoint(CPhysicsObject* a, CPhysicsObject* b, float x1, float y1, float x2, float y2,
                            float maxLength, bool collide);
    int32_t CreateRevoluteJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float lower,
                                float upper, bool limit, float maxMotorTorque, float motorSpeed, bool motor,
                                bool collide);
    int32_t CreatePrismaticJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX,
                                 float axisY, float lower, float upper, bool limit, float maxMotorForce,
                                 float motorSpeed, bool motor, bool collide);
    int32_t CreatePulleyJoint(CPhysicsObject* a, CPhysicsObject* b, float groundX1, float groundY1,
                              float groundX2, float groundY2, float localX1, float localY1, float localX2,
                              float localY2, float ratio, bool collide);
    int32_t CreateWheelJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float axisX, float axisY,
                             bool motor, float maxMotorTorque, float motorSpeed, float frequency,
                             float dampingRatio, bool collide);
    // -1 unless both joints are revolute or prismatic joints of this world.
    int32_t CreateGearJoint(CPhysicsObject* a, CPhysicsObject* b, int32_t joint1, int32_t joint2,
                            float ratio);
    // `referenceAngle` in degrees (image sense): stored as × -0.017453294 radians.
    int32_t CreateWeldJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float referenceAngle,
                            float frequency, float dampingRatio, bool collide);
    int32_t CreateFrictionJoint(CPhysicsObject* a, CPhysicsObject* b, float x, float y, float maxForce,
                                float maxTorque, bool collide);
    // Deletes the joint (the gear joints on it first); nothing for an unknown id or a joint of
    // another world.
    void DeleteJoint(int32_t id);

    // Liquid particles (positions and lengths in pixels, converted with the scale).
    LiquidParticles& Particles() { return *m_particles; }
    const LiquidParticles& Particles() const { return *m_particles; }
    int32_t CreateParticle(uint32_t flags, float x, float y, float xSpeed, float ySpeed, uint32_t colour,
                           float alpha, int32_t category);
    void DeleteParticle(int32_t index);
    void BeginParticleGroup(uint32_t particleFlags, uint32_t groupFlags, float x, float y, float angle,
                            float xSpeed, float ySpeed, float angularSpeed, uint32_t colour, float alpha,
                            float strength, int32_t category);
    void ParticleGroupCircle(float radius);
    void ParticleGroupBox(float halfWidth, float halfHeight);
    void ParticleGroupPoly();
    void ParticleGroupAddPoint(float x, float y);
    // The new group's id, or -1 when the pending shape cannot hold particles.
    int32_t EndParticleGroup();
    void JoinParticleGroups(int32_t a, int32_t b);
    void DeleteParticleGroup(int32_t group);
    int32_t DeleteParticleCircleRegion(float x, float y, float radius);
    int32_t DeleteParticleBoxRegion(float x, float y, float halfWidth, float halfHeight);
    // `points` are x, y pairs in pixels; at most the first 8 are used.
    int32_t DeleteParticlePolyRegion(const float* points, int32_t count);
    // Flags of one particle (an index outside the buffers is ignored) or of every particle whose
    // category is `category` (0: every particle).
    void SetParticleFlags(int32_t index, uint32_t flags);
    void SetParticleCategoryFlags(int32_t category, uint32_t flags);
    // Group queries: 0 for a slot that names no group. Positions and velocities in pixels,
    // angles in degrees (not negated).
    void SetParticleGroupFlags(int32_t group, uint32_t flags);
    uint32_t GetParticleGroupFlags(int32_t group) const;
    int32_t GetParticleGroupCount(int32_t group) const;
    float GetParticleGroupMass(int32_t group) const;
    float GetParticleGroupInertia(int32_t group) const;
    float GetParticleGroupCentreX(int32_t group) const;
    float GetParticleGroupCentreY(int32_t group) const;
    float GetParticleGroupVelocityX(int32_t group) const;
    float GetParticleGroupVelocityY(int32_t group) const;
    float GetParticleGroupOmega(int32_t group) const;
    float GetParticleGroupX(int32_t group) const;
    float GetParticleGroupY(int32_t group) const;
    float GetParticleGroupAngle(int32_t group) const;
    // The data records of particles [first, end) written at the buffer's position, which is then
    // restored; nothing unless 0 <= first < count, first <= end <= count.
    void GetParticleData(IBuffer* buffer, uint32_t flags, int32_t first, int32_t end) const;
    void GetParticleData(IBuffer* buffer, uint32_t flags) const;
    void GetParticleDataParticle(int32_t index, IBuffer* buffer, uint32_t flags) const;
    void GetParticleDataGroup(int32_t group, IBuffer* buffer, uint32_t flags) const;
    // Draws the selected particles as quads of the sprite frame: at their natural size with
    // their own colours, or scaled, rotated (`angle` radians) and in one colour.
    void DrawParticles(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subImage) const;
    void DrawParticlesExt(uint32_t typeMask, int32_t category, int32_t sprite, int32_t subImage, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha) const;

    // Draws the world through the library's debug drawing: script flags 1 shapes, 2 joints, 4
    // centres of mass, 8 bounding boxes, 64 contact pairs (16 and 32 draw nothing).
    void DebugRender(uint32_t flags);

    b2World* LibraryWorld() const { return m_world; }

    float m_scale;         // metres per pixel
    int32_t m_updateSpeed; // sub-steps per second
    int32_t m_iterations;  // velocity and position iterations per sub-step
    bool m_paused = false;

private:
    void Init();
    // Steps the library world and the particles by `seconds`.
    void SubStep(float seconds);

    // Pending contacts of this update, and the entry index of each fixture pair.
    struct PairKey
    {
        const b2Fixture* low;
        const b2Fixture* high;
        bool operator==(const PairKey&) const = default;
    };
    struct PairHash
    {
        size_t operator()(const PairKey& key) const;
    };
    std::vector<ContactEntry> m_contacts;
    std::unordered_map<PairKey, int32_t, PairHash> m_contactIndex;
    const ValidCollision* m_validCollision = nullptr;

    b2World* m_world = nullptr;
    std::unique_ptr<LiquidParticles> m_particles;
    std::unique_ptr<CPhysicsDebugRender> m_debugRender;
    std::unique_ptr<CRunnerContactListener> m_listener;
    std::unique_ptr<CRunnerContactFilter> m_filter;
    CollisionCategory m_categories[kCollisionCategoryCount];
    bool m_categoriesChanged = false;
};

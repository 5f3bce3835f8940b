#pragma once
// A world for physics tests: object types from packer-built OBJT (their collision events bound to
// the trace table, their collision pairs built), a running room holding a physics world of 0.1
// metres per pixel and 60 sub-steps per second, the debug console captured, and helpers that
// bind fixtures to new instances. Refusals print lines (not debug mode) unless a test says so.
#include <gtest/gtest.h>

#include <string>

#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Main.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Physics/PhysicsWorld.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/ObjectFile.h"
#include "support/Raised.h"
#include "support/ScopedOverride.h"

constexpr float kScale = 0.1f;

class PhysicsTestWorld : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        Path_Init();
        CPhysicsWorld::ms_debugTraceMsg[0] = '\0';
        world = new CPhysicsWorld(kScale, 60); // the room owns it
        Run_Room->m_pPhysicsWorld = world;
    }
    void TearDown() override
    {
        ObjectFileWorld::TearDown();
        Path_Init();
        Sprite_Init();
        GR_Texture_Init();
    }

    // Loads the types and builds their lists and collision pairs.
    void Objects(ObjectSlots objects)
    {
        // A type that uses physics makes the collision pairs be built.
        if (!objects.empty() && objects[0]) objects[0]->usesPhysics = true;
        ASSERT_TRUE(LoadObjects(objects));
        Create_Object_Lists();
    }

public:
    // A new instance of `object` at (x, y) pixels.
    CInstance* Place(int32_t object, float x, float y)
    {
        CInstance* instance = Spawn(object, m_nextId++);
        instance->SetPosition(x, y);
        return instance;
    }

    // Binds `fixture` to `instance` and gives the fixture back (also when binding raises); the
    // fixture index or -1.
    int32_t Bind(CInstance* instance, CPhysicsFixture* fixture, float offsetX = 0, float offsetY = 0)
    {
        struct GiveBack
        {
            int32_t id;
            ~GiveBack() { CPhysicsFixtureFactory::DestroyFixture(id); }
        } giveBack{fixture->m_id};
        return world->CreateBody(fixture, instance, offsetX, offsetY);
    }

    // A fixture of a box of half extents in pixels.
    static CPhysicsFixture* BoxFixture(float halfWidth, float halfHeight, float density)
    {
        CPhysicsFixture* fixture = CPhysicsFixtureFactory::CreateFixture();
        fixture->SetBoxShape(halfWidth * kScale, halfHeight * kScale);
        fixture->m_density = density;
        return fixture;
    }

    // An instance at (x, y) with a box body; density 0 makes it static.
    CInstance* Box(int32_t object, float x, float y, float halfWidth, float halfHeight, float density,
                   bool sensor = false)
    {
        CInstance* instance = Place(object, x, y);
        CPhysicsFixture* fixture = BoxFixture(halfWidth, halfHeight, density);
        fixture->m_sensor = sensor;
        Bind(instance, fixture);
        return instance;
    }

    // Body position in pixels.
    static float BodyX(const CInstance* instance)
    {
        float x, y;
        instance->m_pPhysicsObject->GetPosition(x, y);
        return x / kScale;
    }
    static float BodyY(const CInstance* instance)
    {
        float x, y;
        instance->m_pPhysicsObject->GetPosition(x, y);
        return y / kScale;
    }

    CaptureConsole debug;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &debug};
    ScopedOverride<bool> m_relaxed{CPhysicsWorld::ms_relaxedAssertions, false};
    CPhysicsWorld* world = nullptr;
    int32_t m_nextId = 100001;
};

// An object type with collision events with `others`, each bound to trace row `row`.
inline PackObject Colliding(const char* name, std::vector<int32_t> others, int32_t row, int32_t parent = -1)
{
    PackObject object = Obj(name, parent);
    for (int32_t other : others)
        object.events.push_back(Ev(EVENT_COLLISION, other, row));
    return object;
}

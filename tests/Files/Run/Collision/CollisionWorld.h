#pragma once
// A world for the collision tracking: object types from packer-built OBJT with their events bound
// to the trace table and their collision pairs flagged, run-time sprites in the sprite table, a
// running room, and the collision tree serving the collision hooks from an empty start.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "support/ObjectFile.h"
#include "support/ScopedOverride.h"
#include "support/SpritePictures.h"

// Every entry of the tree, sorted.
inline bool CollectInstance(CInstance* instance, void* context)
{
    static_cast<std::vector<CInstance*>*>(context)->push_back(instance);
    return true;
}

inline std::vector<CInstance*> TreeSearch(const tagQXRECT& box)
{
    std::vector<CInstance*> found;
    CollisionTree_Search(box, CollectInstance, &found);
    std::sort(found.begin(), found.end());
    return found;
}

inline std::vector<CInstance*> TreeEntries()
{
    return TreeSearch({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
}

// The running room's live instances whose boxes share a pixel with `box`, sorted: what a tree
// search must find when every instance is tracked.
inline std::vector<CInstance*> ScanRoom(const tagQXRECT& box)
{
    std::vector<CInstance*> found;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        const tagQXRECT& b = instance->m_bbox;
        if (instance->Marked() || instance->Deactivated()) continue;
        if (b.left <= box.right && box.left <= b.right && b.top <= box.bottom && box.top <= b.bottom)
            found.push_back(instance);
    }
    std::sort(found.begin(), found.end());
    return found;
}

class CollisionWorld : public ObjectFileWorld
{
protected:
    // The collision tree serves the tracking; tests that count its calls wrap it.
    ScopedOverride<CollisionHooks> m_collision{g_CollisionHooks, CollisionTree_Hooks()};

    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        Sprite_Init();
        g_fast_collision_add_all_objects = false;
        CleanCollisions();
    }
    void TearDown() override
    {
        ObjectFileWorld::TearDown();
        CleanCollisions();
        Sprite_Init();
        GR_Texture_Init();
    }

    // Loads the object types and flags their collision pairs, as preparation does.
    void Objects(const ObjectSlots& objects)
    {
        ASSERT_TRUE(LoadObjects(objects));
        Create_Object_Lists();
    }

    // A new instance of `object` in the running room, moved to (x, y).
    CInstance* Place(int32_t object, float x, float y)
    {
        CInstance* instance = Spawn(object, m_nextId++);
        instance->SetPosition(x, y);
        return instance;
    }

    int32_t m_nextId = 100001;
};

// An object type with a sprite and events.
inline PackObject Typed(const char* name, int32_t sprite, std::vector<PackEvent> events = {},
                        bool solid = false)
{
    PackObject object = Obj(name, -1, std::move(events));
    object.sprite = sprite;
    object.solid = solid;
    return object;
}

// The collision event with object type `other`, bound to trace row `row`.
inline PackEvent CollisionWith(int32_t other, int32_t row)
{
    return Ev(EVENT_COLLISION, other, row);
}

#pragma once
// A world for instance tests: the collector's object world, an object table, real sprites made
// through the sprite table, a running room, a path table with straight test paths, and
// collision hooks that record what instances tell the collision tracking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/Error.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "support/LinePath.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"

// What the collision hooks were told, in order.
struct CollisionCall
{
    char kind; // 'd' mark dirty, 'r' remove, 'u' update
    CInstance* instance;
    float x, y;         // the instance's position at the call
    tagQXRECT oldBox{}; // update only
};
inline std::vector<CollisionCall> g_collisionCalls;

inline void RecordDirty(CInstance* instance)
{
    g_collisionCalls.push_back({'d', instance, instance->m_x, instance->m_y});
}
inline void RecordRemove(CInstance* instance)
{
    g_collisionCalls.push_back({'r', instance, instance->m_x, instance->m_y});
}
inline void RecordUpdate(CInstance* instance, tagQXRECT& oldBox)
{
    g_collisionCalls.push_back({'u', instance, instance->m_x, instance->m_y, oldBox});
}

inline int CountCalls(char kind, const CInstance* instance)
{
    int count = 0;
    for (const CollisionCall& call : g_collisionCalls)
        if (call.kind == kind && call.instance == instance) ++count;
    return count;
}

// True when the object type's own list, respectively recursive list, holds the instance.
inline bool OnOwnList(const CObjectVT* type, const CInstance* instance)
{
    for (SLinkedListNode* node = type->m_Instances.m_pFirst; node; node = node->m_pNext)
        if (node->m_pObj == instance) return true;
    return false;
}
inline bool OnRecursiveList(const CObjectVT* type, const CInstance* instance)
{
    for (SLinkedListNode* node = type->m_InstancesRecursive.m_pFirst; node; node = node->m_pNext)
        if (node->m_pObj == instance) return true;
    return false;
}

class InstanceWorld : public ObjectWorld
{
protected:
    ScopedOverride<CollisionHooks> m_hooks{g_CollisionHooks};

    void SetUp() override
    {
        ObjectWorld::SetUp();
        Object_Init();
        Sprite_Init();
        Path_Init();
        g_isTarn = false;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        g_fast_collision_add_all_objects = false;
        g_collisionCalls.clear();
        g_CollisionHooks = CollisionHooks{RecordDirty, RecordRemove, RecordUpdate};
        g_ActiveListDirty = g_DeactiveListDirty = false;
        Run_Room = new CRoom();
    }
    void TearDown() override
    {
        delete Run_Room;
        Run_Room = nullptr;
        g_InstanceChangeArray.Clear();
        g_InstanceChangeDepth.Clear();
        g_InstanceActivateDeactive.Clear();
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        // Instances left to the collector leave their types' lists as they are freed, so the
        // types outlive the collection.
        ObjectWorld::TearDown();
        FINALIZE_Object_Main();
        Sprite_Init();
        Path_Init();
        g_collisionCalls.clear();
    }

    // A new object type; the table owns it.
    static CObjectVT* AddType(int32_t index, const char* name, int32_t sprite = -1, int32_t parent = -1)
    {
        auto* type = new CObjectVT(index);
        type->SetName(name);
        type->m_SpriteIndex = sprite;
        type->m_ParentIndex = parent;
        type->m_pParent = Object_GetType(parent);
        g_ObjectHash->Insert(uint32_t(index), type);
        if (index >= g_ObjectNumber) g_ObjectNumber = index + 1;
        return type;
    }

    // A sprite with the box (inclusive frame pixels), origin and frame count; returns its index.
    static int32_t AddSprite(tagQXRECT box, int32_t xOrigin, int32_t yOrigin, int32_t frames = 1,
                             bool precise = false)
    {
        int32_t index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_bbox = box;
        sprite->m_width = box.right + 1;
        sprite->m_height = box.bottom + 1;
        sprite->m_xOrigin = xOrigin;
        sprite->m_yOrigin = yOrigin;
        sprite->m_numFrames = frames;
        sprite->m_precise = precise;
        return index;
    }

    // A path of the table; returns its index.
    static int32_t AddPath(float x0, float y0, float x1, float y1) { return AddLinePath(x0, y0, x1, y1); }

    // A new instance in the running room.
    static CInstance* Spawn(int32_t objectIndex, int32_t id, float x = 0, float y = 0)
    {
        auto* instance = new CInstance(x, y, id, objectIndex, true);
        Run_Room->AddInstance(instance);
        return instance;
    }

    // The message a call raises, or "" when it raises nothing.
    template <typename Call> static std::string Raised(Call&& call)
    {
        try
        {
            call();
        }
        catch (const QXKSCException& e)
        {
            return e.Message() ? e.Message() : "(no text)";
        }
        return "";
    }
};

#pragma once
// A world for the instance commands: run-time sprites made first, then packer-built object types
// and rooms (room order 0, 1, 2), room 0 started as the running room with the collision tree
// serving the instances, the debug console captured.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_List.h"
#include "support/Raised.h"
#include "support/SpritePictures.h"

// A solid square of `size` pixels.
inline std::vector<std::string> Square(size_t size)
{
    return std::vector<std::string>(size, std::string(size, '#'));
}

class CommandWorld : public RoomWorld
{
protected:
    void SetUp() override
    {
        RoomWorld::SetUp();
        Sprite_Init();
        g_CollisionHooks = CollisionTree_Hooks(); // restored by RoomWorld
        CleanCollisions();
        g_fast_collision_add_all_objects = false;
        g_fSuppressErrors = false;
        // Instance ids start above 100000, as a data file's header sets them.
        Room_Set_maxid(100000);
        m_savedDebug = dbg_csol;
        dbg_csol = &debug;
    }
    void TearDown() override
    {
        dbg_csol = m_savedDebug;
        g_fSuppressErrors = false;
        Code_Error_Occured = false;
        RoomWorld::TearDown();
        CleanCollisions();
        g_fast_collision_add_all_objects = false;
        Room_Set_maxid(0);
        Sprite_Init();
        GR_Texture_Init();
    }

    // Loads the object types and three rooms ("first", "second", "third"; `firstRoom` is room 0)
    // and starts room 0.
    CRoom* StartWith(const ObjectSlots& objects, PackRoom firstRoom = {})
    {
        firstRoom.name = "first";
        PackRoom second, third;
        second.name = "second";
        third.name = "third";
        EXPECT_TRUE(Load(objects, {firstRoom, second, third}, {0, 1, 2}));
        return Start(0);
    }

    // The instances a list query appended, as ids.
    static std::set<int32_t> Ids(InstanceList& list)
    {
        std::set<int32_t> ids;
        for (const CInstance* instance : list)
            ids.insert(instance->m_ID);
        list.clear();
        return ids;
    }

    CaptureConsole debug;

private:
    tagIConsole* m_savedDebug = nullptr;
};

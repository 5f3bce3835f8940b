#pragma once
// A world for the game built-ins: the instance commands' world (run-time sprites, packer-built
// types, three rooms in order, room 0 running with the collision tree) with four types, and
// calls of the rows by script name with a self and other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Run/Command/CommandWorld.h"
#include "support/RowCall.h"

// Rows of the trace table the types' events run.
constexpr int32_t kRowPreCreate = 0, kRowCreate = 1, kRowDestroy = 2, kRowCleanUp = 3;

// Types: a thing (an 8-pixel square, with events), its child, a solid 16-pixel wall, and a
// ghost without sprite or mask.
constexpr int32_t kThing = 0, kChild = 1, kWall = 2, kGhost = 3;
constexpr int32_t kInstancesLayer = 10;

class GameWorld : public CommandWorld
{
protected:
    void SetUp() override
    {
        CommandWorld::SetUp();
        const int32_t small = AddRunTimeSprite({Square(8)});
        const int32_t big = AddRunTimeSprite({Square(16)});
        PackObject thing = Obj(
            "thing", -1,
            {Ev(14, 0, kRowPreCreate), Ev(0, 0, kRowCreate), Ev(1, 0, kRowDestroy), Ev(12, 0, kRowCleanUp)});
        thing.sprite = small;
        PackObject child = Obj("child", kThing);
        child.sprite = small;
        PackObject wall = Obj("wall");
        wall.sprite = big;
        wall.solid = true;
        PackRoom room;
        room.width = 640;
        room.height = 480;
        room.persistent = persistentFirstRoom;
        room.layers = std::vector<PackLayer>{InstanceLayer("Instances", kInstancesLayer, 0, {})};
        StartWith({thing, child, wall, Obj("ghost")}, room);
        g_trace.clear();
    }

    static CInstance* Make(int32_t object, float x = 0, float y = 0)
    {
        return Command_Create_Layer(object, x, y, kInstancesLayer, nullptr);
    }

    // The rows run by the trace table's events, in order.
    static std::vector<int32_t> Rows()
    {
        std::vector<int32_t> rows;
        for (const TraceEntry& entry : g_trace)
            rows.push_back(entry.row);
        return rows;
    }

    // A row's number result with `self` (and `other`) as the caller.
    static double NumWith(const char* name, const std::vector<TestValue>& args, CInstance* self,
                          CInstance* other = nullptr)
    {
        return NumberOf(CallRow(name, args, self, other));
    }
    static std::string ErrorWith(const char* name, const std::vector<TestValue>& args, CInstance* self,
                                 CInstance* other = nullptr)
    {
        return CallRow(name, args, self, other).error;
    }

    // The global object, as game-end scripts get it for self.
    static CInstance* GlobalSelf() { return AsInstance(g_pGlobal); }

    bool persistentFirstRoom = false;
};

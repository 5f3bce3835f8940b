// The room table, its names and the room order.
#include "support/CaptureConsole.h"

#include "RoomWorld.h"

namespace
{
// The layer list exists but is empty, so a caller can push layers through room.layers at once;
// without emplace() there would be no list to push to.
PackRoom Named(const std::string& name)
{
    PackRoom room;
    room.name = name;
    room.layers.emplace();
    return room;
}

class RoomTable : public RoomWorld
{
};
} // namespace

TEST_F(RoomTable, EmptySlotsAreCountedButNamelessAndNeverFound)
{
    // Three slots hold two rooms, as slot 1 is nullopt: Room_Number counts slots, CountRooms only
    // filled ones, and an index stays tied to its slot, so rm_c is found at 2, not 1.
    ASSERT_TRUE(Load({Obj("obj")}, {Named("rm_a"), std::nullopt, Named("rm_c")}, {0, 2}));
    EXPECT_EQ(Room_Number(), 3);
    EXPECT_EQ(CountRooms(), 2);
    EXPECT_FALSE(Room_Exists(1));
    EXPECT_EQ(Room_Data(1), nullptr);
    EXPECT_STREQ(Room_Name(1), "<undefined>");
    for (int32_t index : {-1, 3, 100})
    {
        EXPECT_FALSE(Room_Exists(index));
        EXPECT_STREQ(Room_Name(index), "<undefined>");
    }
    EXPECT_STREQ(Room_Name(2), "rm_c");
    EXPECT_EQ(Room_Find("rm_c"), 2);
    EXPECT_EQ(Room_Find("RM_C"), -1) << "room names compare exactly";
    // The placeholder that Room_Name gives for slot 1 must not work as a key, or a lookup by it
    // would land on an empty slot.
    EXPECT_EQ(Room_Find("<undefined>"), -1);
    EXPECT_EQ(Room_Find(nullptr), -1);
}

TEST_F(RoomTable, OrderWalks)
{
    struct Case
    {
        std::vector<int32_t> order;
        int32_t room;
        int32_t next, previous;
    };
    // Each row gives the order, the room asked about, then the expected next and previous. A walk
    // off either end, or from a room not in the order (9), gives the second entry, 5. With 1
    // listed twice in {1, 2, 1, 3}, its later position counts: next 3, previous 2. An order with
    // fewer than two entries gives -1 both ways.
    const Case cases[] = {
        {{3, 5, 7}, 3, 5, 5},    {{3, 5, 7}, 5, 7, 3}, {{3, 5, 7}, 7, 5, 5}, {{3, 5, 7}, 9, 5, 5},
        {{1, 2, 1, 3}, 1, 3, 2}, {{4}, 4, -1, -1},     {{}, 0, -1, -1},
    };
    for (const Case& c : cases)
    {
        // No rooms are loaded in this test, so the walks depend on the order list alone; each load
        // replaces the previous order.
        Room_LoadOrder(c.order.data(), int32_t(c.order.size()));
        SCOPED_TRACE(::testing::Message() << "order of " << c.order.size() << ", room " << c.room);
        EXPECT_EQ(Room_Next(c.room), c.next);
        EXPECT_EQ(Room_Previous(c.room), c.previous);
        EXPECT_EQ(Room_First(), c.order.empty() ? -1 : c.order.front());
        EXPECT_EQ(Room_Last(), c.order.empty() ? -1 : c.order.back());
    }
}

TEST_F(RoomTable, AddedAndDuplicatedRoomsAreNamedByIndexAndStayOutOfTheOrder)
{
    ASSERT_TRUE(Load({Obj("obj")}, {Named("a"), Named("b"), Named("c"), Named("d")}, {0, 1, 2, 3}));
    EXPECT_EQ(Room_Add(), 4);
    EXPECT_STREQ(Room_Name(4), "__newroom4");
    EXPECT_EQ(Room_Data(4)->m_speed, 30);
    EXPECT_EQ(Room_Duplicate(0), 5);
    EXPECT_STREQ(Room_Name(5), "__newroom5");
    EXPECT_EQ(Room_Duplicate(1000), -1);
    // Four loaded, one added and one duplicated make six; the refused duplicate of 1000 takes up
    // no slot.
    EXPECT_EQ(Room_Number(), 6);
    EXPECT_EQ(Room_OrderCount(), 4);
    EXPECT_EQ(Room_Next(3), 1) << "the last room's next is the second entry";
}

TEST_F(RoomTable, AssignCopiesTheSourceAndLeavesASelfAssignmentAlone)
{
    PackRoom wide = Named("wide");
    wide.width = 2000;
    wide.instances = {Placed(0, 100001)};
    wide.layers->push_back(InstanceLayer("Instances", 1, 0, {100001}));
    ASSERT_TRUE(Load({Obj("obj")}, {wide, Named("small")}, {0, 1}));
    EXPECT_TRUE(Room_Assign(0, 0));
    EXPECT_EQ(Room_Data(0)->m_width, 2000) << "a room assigned to itself keeps its content";
    EXPECT_EQ(Room_Data(0)->m_Active.m_Count, 0);

    EXPECT_TRUE(Room_Assign(1, 0));
    CRoom* assigned = Room_Data(1);
    EXPECT_EQ(assigned->m_width, 2000);
    // The assigned template builds its placements as live instances at once.
    ASSERT_EQ(assigned->m_Active.m_Count, 1);
    EXPECT_EQ(assigned->m_Active.m_pFirst->m_ID, 100001);
    EXPECT_FALSE(Room_Assign(1, 7));
    EXPECT_FALSE(Room_Assign(-1, 0));
}

// A room assigned from another keeps its stored instances and placement record, whatever the
// source does after: its list grows (the old block goes), it is cleared, or it is assigned over
// (the room it was is freed). The assigned room still grows its own list, and is still duplicated
// from its own record.
TEST_F(RoomTable, AnAssignedRoomKeepsWhatItWasGivenWhenTheSourceChangesOrGoes)
{
    PackRoom placed = Named("placed");
    placed.instances = {Placed(0, 100001)};
    placed.layers->push_back(InstanceLayer("Instances", 1, 0, {100001}));
    ASSERT_TRUE(Load({Obj("obj")}, {placed, Named("b"), Named("c"), Named("d")}, {0, 1, 2, 3}));
    // The placement record's speed word, which a duplicate takes from its source's record.
    constexpr int kSpeedWord = 4;
    const int32_t added = Room_Add();
    // 45 differs from the speed of 30 that an added room starts with, so finding it in a later
    // duplicate shows which record was copied.
    Wad_SetWord<int32_t>(Room_Data(added)->m_pWADRoom, kSpeedWord, 45);

    ASSERT_TRUE(Room_Assign(1, 0));
    ASSERT_TRUE(Room_Assign(2, 0));
    ASSERT_TRUE(Room_Assign(3, added));
    // From here the sources change, after the copies are taken: room 0 grows its list and is then
    // overwritten, room 2 is cleared, and the added room is overwritten from room 2. Rooms 1 and 3
    // are left alone for the checks.
    Room_Data(0)->AddInstanceToStorage(5, 5, 0);
    ASSERT_TRUE(Room_Assign(0, added));
    Room_Data(2)->ClearStorageInstances();
    ASSERT_TRUE(Room_Assign(added, 2));

    ASSERT_NE(Room_Data(1)->m_pStorageInstances, nullptr);
    EXPECT_EQ(Room_Data(1)->m_pStorageInstances->m_Count, 1);
    Room_Data(1)->AddInstanceToStorage(6, 6, 0);
    EXPECT_EQ(Room_Data(1)->m_pStorageInstances->m_Count, 2);
    const int32_t copy = Room_Duplicate(3);
    ASSERT_GE(copy, 0);
    EXPECT_EQ(Wad_IntWord(Room_Data(copy)->m_pWADRoom, kSpeedWord), 45);
}

TEST_F(RoomTable, PreparationRefusesAnEmptyOrderOrAnEntryNamingNoRoom)
{
    CaptureConsole debug;
    tagIConsole* saved = dbg_csol;
    dbg_csol = &debug;
    ASSERT_TRUE(Load({Obj("obj")}, {Named("a"), std::nullopt}, {0}));
    EXPECT_TRUE(Room_Prepare());
    // Slot 1 is empty and 9 lies past the two slots, so both entries are refused although entry 0
    // is good.
    for (std::vector<int32_t> order : {std::vector<int32_t>{}, {0, 1}, {0, 9}})
    {
        Room_LoadOrder(order.data(), int32_t(order.size()));
        EXPECT_FALSE(Room_Prepare());
    }
    EXPECT_NE(debug.text.find("room order entry 1 names no room (9)"), std::string::npos) << debug.text;
    EXPECT_NE(debug.text.find("the room order is empty"), std::string::npos);
    dbg_csol = saved;
}

// The timeline rows and the room asset rows over the packer-built game.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/WadReader.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "ResourceWorld.h"

using namespace ResourceFixtures;

namespace
{
// Calls the timeline and room rows by name on the packed game, then reads the engine's own
// timelines, rooms, stored records and cameras to see what each call changed. The helpers turn
// those objects into plain values: moments become "step:script" texts, array results become
// vectors, and the newest stored record becomes a pointer. The tests run in a fixed order of
// calls, since added timelines and rooms take the next index. The expected 1, 2 and 3 hold only
// while the world starts with one timeline and two rooms.
class TimelineRoomRows : public ResourceWorld
{
};

// Writes each moment as "step:script", or "step:e" when the entry is not a script, in the order
// the timeline holds them. A script with index 2 at step 30 gives "30:2". A missing timeline gives
// an empty list, because the loop condition tests the pointer first.
std::vector<std::string> Moments(int32_t index)
{
    std::vector<std::string> out;
    const CTimeLine* timeline = TimeLine_Data(index);
    for (int32_t i = 0; timeline && i < timeline->GetCount(); ++i)
    {
        const CEvent* entry = timeline->GetEvent(i);
        out.push_back(
            std::to_string(timeline->GetStep(i)) + ":" +
            (CTimeLine::IsScriptEntry(entry) ? std::to_string(CTimeLine::ScriptOfEntry(entry)) : "e"));
    }
    return out;
}

// Copies the array entries out. The error check does not stop the test, so a result that is no
// array returns {-999} before its pointer could be read as an array; no expectation here matches
// that value.
std::vector<double> Numbers(const RowCalled& called)
{
    std::vector<double> out;
    EXPECT_EQ(called.error, "");
    if (KIND_RValue(&called.value.v) != VALUE_ARRAY) return {-999};
    for (int32_t i = 0; i < Array_GetLength(called.value.v.pArray); ++i)
        out.push_back(Array_GetEntry(called.value.v.pArray, i)->val);
    return out;
}

// Adds append, so the last item is the newest record. A list that does not exist or is empty gives
// nullptr. The pointer is the list's own item, so fetch it again after each add and drop it before
// a clear.
const uint8_t* LastStored(const RoomRecordList* list)
{
    return list && list->m_Count > 0 ? list->m_pItems[list->m_Count - 1] : nullptr;
}
} // namespace

TEST_F(TimelineRoomRows, MomentsAreAddedReplacedAndCleared)
{
    EXPECT_EQ(Num("timeline_max_moment", {Real(0)}), 40);
    // Clearing a step that holds no moment leaves the moments at 10 and 40 as they were.
    Do("timeline_moment_clear", {Real(0), Real(25)});
    EXPECT_EQ(Moments(0), (std::vector<std::string>{"10:e", "40:e"})) << "no moment at 25";
    Do("timeline_moment_clear", {Real(0), Real(40)});
    EXPECT_EQ(Num("timeline_max_moment", {Real(0)}), 10);
    EXPECT_EQ(Num("timeline_size", {Real(0)}), 1);
    // With the last moment gone, the highest step reads 0. A timeline that does not exist answers
    // -1 instead, so callers can tell the two apart.
    Do("timeline_moment_clear", {Real(0), Real(10)});
    EXPECT_EQ(Num("timeline_max_moment", {Real(0)}), 0);
    EXPECT_EQ(Num("timeline_size", {Real(0)}), 0);

    // A step takes one moment: a second script replaces the first; others go in step order.
    Do("timeline_moment_add_script", {Real(0), Real(30), Real(100000 + kScriptTwo)});
    Do("timeline_moment_add_script", {Real(0), Real(30), Real(kScriptThree)});
    Do("timeline_moment_add_script", {Real(0), Real(50), Real(kScriptFirst)});
    // Added last but at the lowest step, so it has to come out first.
    Do("timeline_moment_add_script", {Real(0), Real(5), Real(kScriptFirst)});
    EXPECT_EQ(Moments(0), (std::vector<std::string>{"5:0", "30:2", "50:0"}));
    EXPECT_EQ(Num("timeline_size", {Real(0)}), 3);
    Do("timeline_clear", {Real(0)});
    EXPECT_EQ(Num("timeline_max_moment", {Real(0)}), 0);

    // The new timeline takes index 1, and its default name is built from that index.
    const double added = Num("timeline_add");
    EXPECT_EQ(added, 1);
    EXPECT_EQ(RowText("timeline_get_name", {Real(added)}), "__newtimeline1");
    EXPECT_EQ(Num("timeline_delete", {Real(added)}), 1);
    EXPECT_EQ(Num("timeline_exists", {Real(added)}), 0);

    // One index below the range, one taken from the current count and the largest int: a lookup
    // that tests only one end of the range fails on one of them.
    for (double missing : {-1.0, double(TimeLine_Number()), double(INT_MAX)})
    {
        SCOPED_TRACE(missing);
        EXPECT_EQ(Num("timeline_exists", {Real(missing)}), 0);
        EXPECT_EQ(RowText("timeline_name", {Real(missing)}), "<undefined>");
        EXPECT_EQ(Num("timeline_size", {Real(missing)}), -1);
        EXPECT_EQ(Num("timeline_max_moment", {Real(missing)}), -1);
        // Deleting is the one call here that raises an error for a missing timeline. The queries
        // answer 0, "<undefined>" or -1, and the clearing and adding rows do nothing.
        EXPECT_EQ(ErrorOfRow("timeline_delete", {Real(missing)}), "Trying to delete non-existing timeline.");
        Do("timeline_clear", {Real(missing)});
        Do("timeline_moment_clear", {Real(missing), Real(10)});
        Do("timeline_moment_add_script", {Real(missing), Real(10), Real(0)});
    }
}

TEST_F(TimelineRoomRows, RoomRowsIgnoreMissingRoomsAndSlots)
{
    for (double missing : {-1.0, double(Room_Number()), double(INT_MAX)})
    {
        SCOPED_TRACE(missing);
        const TestValue room = Real(missing);
        EXPECT_EQ(Num("room_exists", {room}), 0);
        EXPECT_EQ(RowText("room_get_name", {room}), "<undefined>");
        Do("room_set_width", {room, Real(10)});
        Do("room_set_caption", {room, Str("x")});
        Do("room_set_code", {room, Str("x")});
        Do("room_set_persistent", {room, Bool(1)});
        Do("room_set_background_colour", {room, Real(255), Bool(1)});
        Do("room_set_view_enabled", {room, Bool(1)});
        Do("room_set_viewport", {room, Real(0), Bool(1), Real(1), Real(2), Real(3), Real(4)});
        Do("room_set_camera", {room, Real(0), Real(5)});
        Do("room_instance_clear", {room});
        Do("room_tile_clear", {room});
        EXPECT_EQ(Num("room_get_camera", {room, Real(0)}), -1);
        // The result keeps its five entries even without a room: the visible flag, then the four
        // port numbers, all 0.
        EXPECT_EQ(Numbers(CallRow("room_get_viewport", {room, Real(0)})), (std::vector<double>(5, 0)));
        EXPECT_EQ(Num("room_instance_add", {room, Real(1), Real(2), Real(oP)}), -1);
        // The background exists here, so the call gets as far as the missing room and answers -1
        // instead of raising.
        EXPECT_EQ(Num("room_tile_add",
                      {room, Real(bgFloor), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}),
                  -1);
        EXPECT_EQ(Num("room_duplicate", {room}), -1);
        // Either side of the assignment may be the missing one; both give the same error.
        EXPECT_EQ(ErrorOfRow("room_assign", {room, Real(rmFirst)}), "Error assigning a room.");
        EXPECT_EQ(ErrorOfRow("room_assign", {Real(rmFirst), room}), "Error assigning a room.");
        // The background is checked first, with or without a room.
        EXPECT_EQ(ErrorOfRow("room_tile_add",
                             {room, Real(7), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}),
                  "Background does not exist.");
    }

    CRoom* second = Room_Data(rmSecond);
    // The scale starts at 2 so that the later check for 1 shows the row resetting it, not a value
    // that was already there.
    second->m_pBackgrounds[0]->xscale = second->m_pBackgrounds[0]->yscale = 2;
    // A copy, not a reference, so it still holds the old state when it is compared after the
    // calls.
    const CBackVT untouched = *second->m_pBackgrounds[1];
    // The background slots run from 0 to 7, so -1 and 8 lie just outside, and 1e10 does not fit an
    // int32_t. Slot 0 must stay hidden afterwards, which it would not if a bad slot were turned
    // into 0.
    for (double slot : {-1.0, 8.0, 1e10})
        Do("room_set_background", {Real(rmSecond), Real(slot), Bool(1), Bool(1), Real(bgFloor), Real(3),
                                   Real(4), Bool(0), Bool(0), Real(1), Real(2), Real(0.5)});
    EXPECT_FALSE(second->m_pBackgrounds[0]->visible);
    Do("room_set_background", {Real(rmSecond), Real(0), Bool(1), Bool(1), Real(bgFloor), Real(3), Real(4),
                               Bool(0), Bool(0), Real(1), Real(2), Real(0.5)});
    const CBackVT& slot = *second->m_pBackgrounds[0];
    EXPECT_TRUE(slot.visible && slot.foreground && !slot.htiled && !slot.vtiled);
    EXPECT_EQ(slot.index, bgFloor);
    EXPECT_EQ(slot.x, 3);
    EXPECT_EQ(slot.vspeed, 2);
    // 0.5 is exact in a float, so an exact comparison works here.
    EXPECT_EQ(slot.alpha, 0.5f);
    EXPECT_EQ(slot.xscale, 1);
    EXPECT_EQ(slot.yscale, 1);
    EXPECT_EQ(second->m_pBackgrounds[1]->visible, untouched.visible);

    // The views: the older layout's row leaves the angle and camera; the viewport rows.
    second->m_pViews[2]->angle = 30;
    // The 9 is only a stored number: the row that reads it back does not need a live camera with
    // that id.
    second->m_pViews[2]->cameraID = 9;
    // Sixteen arguments in all: room, view, visible flag and thirteen numbers. The first twelve
    // count up from 1, so each member must hold its own position in the list: xview 1, hview 4,
    // xport 5, hport 8, vspeed 12. A swapped pair would show at once.
    std::vector<TestValue> view = {Real(rmSecond), Real(2), Bool(1)};
    for (double v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 100})
        view.push_back(Real(v));
    EXPECT_EQ(CallFamilyRow("room_set_view", view).error, "");
    const CViewVT& set = *second->m_pViews[2];
    EXPECT_TRUE(set.visible);
    EXPECT_EQ(set.xview, 1);
    EXPECT_EQ(set.hview, 4);
    EXPECT_EQ(set.xport, 5);
    EXPECT_EQ(set.hport, 8);
    EXPECT_EQ(set.vspeed, 12);
    EXPECT_EQ(set.index, 100);
    EXPECT_EQ(set.angle, 30);
    EXPECT_EQ(Num("room_get_camera", {Real(rmSecond), Real(2)}), 9);
    // Hides the view and replaces the port numbers 5 to 8 set above, so the row below must read
    // back 0, 10, 20, 30, 40.
    Do("room_set_viewport", {Real(rmSecond), Real(2), Bool(0), Real(10), Real(20), Real(30), Real(40)});
    EXPECT_EQ(Numbers(CallRow("room_get_viewport", {Real(rmSecond), Real(2)})),
              (std::vector<double>{0, 10, 20, 30, 40}));
    EXPECT_EQ(Numbers(CallRow("room_get_viewport", {Real(rmSecond), Real(8)})), (std::vector<double>(5, 0)));
}

TEST_F(TimelineRoomRows, StoredInstancesAndTilesAreCutAndCleared)
{
    CRoom* second = Room_Data(rmSecond);
    // Coordinates as given and as stored. Fractions are cut toward zero, so 12.7 becomes 12 and
    // -3.5 becomes -3. NaN, infinity and values beyond int32_t all become INT32_MIN, also on the
    // positive side: 1e12 does not stop at INT32_MAX.
    struct Position
    {
        double x, y;
        int32_t storedX, storedY;
    } const positions[] = {
        {12.7, -3.5, 12, -3},
        {NAN, 1e12, INT32_MIN, INT32_MIN},
        {-1e12, INFINITY, INT32_MIN, INT32_MIN},
    };
    for (const Position& c : positions)
    {
        // Read before the add, because the add itself raises the highest id.
        const int32_t expected = Room_Get_maxid() + 1;
        EXPECT_EQ(Num("room_instance_add", {Real(rmSecond), Real(c.x), Real(c.y), Real(oP)}), expected);
        // The record is read as 32-bit words: 0 and 1 are the position, 2 the object and 3 the
        // instance id.
        const uint8_t* record = LastStored(second->m_pStorageInstances);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(Wad_IntWord(record, 0), c.storedX) << c.x;
        EXPECT_EQ(Wad_IntWord(record, 1), c.storedY) << c.y;
        EXPECT_EQ(Wad_IntWord(record, 2), oP);
        EXPECT_EQ(Wad_IntWord(record, 3), expected);
    }
    Do("room_instance_clear", {Real(rmSecond)});
    // Clearing empties the list but keeps it, so the pointer is still good to read the count from.
    EXPECT_EQ(second->m_pStorageInstances->m_Count, 0);

    const double tile = Num("room_tile_add", {Real(rmSecond), Real(bgFloor), Real(1), Real(2), Real(3),
                                              Real(4), Real(5), Real(6), Real(7)});
    // Here the highest id is read after the add, so it is the id the new tile was given.
    EXPECT_EQ(tile, Room_Get_maxtileid());
    // Without an alpha argument the tile is stored as opaque white.
    EXPECT_EQ(Wad_Word(LastStored(second->m_pStorageTiles), 11), 0xFFFFFFFFu);
    // The alpha goes into the top byte over white in the lower three. It is limited to 0..1,
    // multiplied by 255 and cut: 0.5 gives 127.5, stored as 0x7F. 3 counts as 1, while -1 and NaN
    // count as 0.
    struct Alpha
    {
        double alpha;
        uint32_t colour;
    } const alphas[] = {
        {0.5, 0x7FFFFFFF}, {3, 0xFFFFFFFF}, {-1, 0x00FFFFFF}, {NAN, 0x00FFFFFF}, {1, 0xFFFFFFFF}};
    for (const Alpha& c : alphas)
    {
        Do("room_tile_add_ext", {Real(rmSecond), Real(bgFloor), Real(0), Real(0), Real(8), Real(8), Real(0),
                                 Real(0), Real(0), Real(2), Real(3), Real(c.alpha)});
        const uint8_t* record = LastStored(second->m_pStorageTiles);
        EXPECT_EQ(Wad_Word(record, 11), c.colour) << c.alpha;
        EXPECT_EQ(Wad_FloatWord(record, 9), 2);
        EXPECT_EQ(Wad_FloatWord(record, 10), 3);
    }
    Do("room_tile_clear", {Real(rmSecond)});
    EXPECT_EQ(second->m_pStorageTiles->m_Count, 0);
}

TEST_F(TimelineRoomRows, RoomsAreAddedDuplicatedAndAssigned)
{
    // The world's two rooms hold 0 and 1, so the new one is 2, and its default name carries the
    // same number.
    const double added = Num("room_add");
    EXPECT_EQ(added, 2);
    EXPECT_EQ(RowText("room_get_name", {Real(added)}), "__newroom2");
    Do("room_set_caption", {Real(added), Str("Hello")});
    Do("room_set_code", {Real(added), Str("x = 1;")});
    Do("room_set_width", {Real(added), Real(320)});
    Do("room_set_background_color", {Real(added), Real(0x123456), Bool(0)});
    EXPECT_STREQ(Room_Data(int32_t(added))->m_pCaption, "Hello");
    EXPECT_STREQ(Room_Data(int32_t(added))->m_pCode, "x = 1;");
    EXPECT_EQ(Room_Data(int32_t(added))->m_colour, 0x123456u);
    EXPECT_FALSE(Room_Data(int32_t(added))->m_showColour);

    // The first argument is the room written to, the second the one copied from, so rmSecond takes
    // over the width 320 and the caption.
    Do("room_assign", {Real(rmSecond), Real(added)});
    EXPECT_EQ(Room_Data(rmSecond)->m_width, 320);
    EXPECT_STREQ(Room_Data(rmSecond)->m_pCaption, "Hello");

    // A camera a view of the copy names is kept past the end of the running room.
    CCamera* camera = g_CM.CreateCamera();
    Room_Data(rmSecond)->m_pViews[0]->cameraID = camera->GetID();
    const double copy = Num("room_duplicate", {Real(rmSecond)});
    EXPECT_EQ(copy, 3);
    const int32_t copied = Room_Data(int32_t(copy))->m_pViews[0]->cameraID;
    ASSERT_NE(g_CM.GetCamera(copied), nullptr);
    // The copy gets a camera of its own; sharing the id would tie both rooms to one camera.
    EXPECT_NE(copied, camera->GetID());
    Do("room_goto", {Real(rmSecond)});
    // The frames carry out the room change. The copy's camera is then looked up by id again, not
    // through a pointer kept from before.
    runner->Frames(2);
    EXPECT_NE(g_CM.GetCamera(copied), nullptr);
}

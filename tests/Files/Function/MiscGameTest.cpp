// The miscellaneous family in a running game: a child object's compiled Create event runs its
// parent's through the inherited-event entry, raises a user event, sets an alarm, prints debug
// messages with date rows and calls a native library whose registered callbacks post an
// asynchronous event; the trace, the console and the step the alarm rings on are checked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Event/Event_Types.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Room/RoomWorld.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Support/Date.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/Packer.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "support/ObjectFile.h"
#include "support/OneObjectGame.h"
#include "support/RowCall.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
constexpr int32_t kParent = 0, kChild = 1;
}

TEST(MiscGame, EventsAlarmsMessagesDatesAndANativeCallInAGame)
{
    TraceCodeTable code;
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    Pack_NoCode(file);
    Pack_Objects(file,
                 {Obj("oParent", -1,
                      {Ev(EVENT_CREATE, 0, 0), Ev(EVENT_OTHER, EVENT_OTHER_USER0, 2), Ev(EVENT_ALARM, 0, 3),
                       Ev(EVENT_OTHER, EVENT_OTHER_SOCIAL, 4)}),
                  Obj("oChild", kParent, {Ev(EVENT_CREATE, 0, 1)})},
                 17);
    PackRoom room;
    room.name = "rm_misc";
    room.instances = {Placed(kChild, 100001)};
    room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 1, 0, {100001})};
    Pack_Rooms(file, {room}, 17);

    int frame = 0;
    int alarmFrame = -1;
    double posted = -1;
    std::vector<std::string> asyncSeen;
    g_traceBodies[0] = [](CInstance*, CInstance*)
    { QXKSC_show_debug_message(QXRValue(Str("parent create").v)); };
    g_traceBodies[1] = [&](CInstance* self, CInstance* other)
    {
        QXKSC_event_inherited(self, other);
        Gate(self, "event_user", {Real(0)});
        Gate(self, "alarm_set", {Real(0), Real(2)});
        const double lib = Gate(self, "external_define",
                                {Str("native.so"), Str("f_add"), Real(0), Real(0), Real(2), Real(0), Real(0)})
                               .val;
        Gate(self, "show_debug_message",
             {Real(Gate(self, "external_call", {Real(lib), Real(40), Real(2)}).val)});
        Gate(self, "external_define",
             {Str("native.so"), Str("my_RegisterCallbacks_v2"), Real(0), Real(0), Real(4), Real(0), Real(0),
              Real(0), Real(0)});
        const double post =
            Gate(self, "external_define",
                 {Str("native.so"), Str("f_post"), Real(0), Real(0), Real(2), Real(0), Real(0)})
                .val;
        posted = Gate(self, "external_call", {Real(post), Real(7), Real(EVENT_OTHER_SOCIAL)}).val;
    };
    g_traceBodies[2] = [](CInstance* self, CInstance*)
    {
        g_DateTimezone = 1;
        const QXRValue date = Gate(self, "date_create_date", {Real(2024), Real(5), Real(6)});
        Gate(self, "show_debug_message", {Real(Gate(self, "date_get_year", {Real(date.val)}).val)});
        Gate(self, "show_debug_message", {Real(Gate(self, "date_get_weekday", {Real(date.val)}).val)});
    };
    g_traceBodies[3] = [&](CInstance* self, CInstance*)
    {
        alarmFrame = frame;
        Gate(self, "show_debug_message", {Str("ring")});
    };
    g_traceBodies[4] = [&](CInstance* self, CInstance*)
    {
        const double asyncLoad = g_HTTP_AsyncLoad;
        asyncSeen.push_back(
            std::to_string(int(Gate(self, "ds_map_find_value", {Real(asyncLoad), Str("id")}).val)));
        const QXRValue kind = Gate(self, "ds_map_find_value", {Real(asyncLoad), Str("kind")});
        asyncSeen.push_back(RValue_Text(&kind) ? RValue_Text(&kind) : "");
    };

    RunnerHarness runner(code.Record());
    std::filesystem::copy_file(QX_NATIVE_FIXTURE, runner.bundle.Path() + "/native.so");
    ASSERT_TRUE(runner.Start(file.Build())) << runner.debug.text;
    for (frame = 1; frame <= 5; ++frame)
        runner.Frames(1);
    g_DateTimezone = 0;

    // The child's Create runs first, its inherited call runs the parent's as the parent, then the
    // user event of the parent's object on the child.
    ASSERT_GE(g_trace.size(), 3u);
    EXPECT_EQ(g_trace[0], (TraceEntry{100001, kChild, EVENT_CREATE, 0, 1}));
    EXPECT_EQ(g_trace[1], (TraceEntry{100001, kParent, EVENT_CREATE, 0, 0}));
    EXPECT_EQ(g_trace[2], (TraceEntry{100001, kParent, EVENT_OTHER, EVENT_OTHER_USER0, 2}));
    // Set to 2 during the room's creation, the alarm counts down in the first two steps and rings
    // in the second.
    EXPECT_EQ(alarmFrame, 2);
    const std::string& console = runner.debug.text;
    const size_t parent = console.find("parent create\n");
    const size_t year = console.find("2024\n1\n"); // 2024-05-06 was a Monday
    const size_t sum = console.find("42\n");
    const size_t ring = console.find("ring\n");
    EXPECT_NE(parent, std::string::npos) << console;
    EXPECT_LT(parent, year);
    EXPECT_LT(year, sum);
    EXPECT_LT(sum, ring);
    EXPECT_EQ(ring, console.rfind("ring\n")); // once
    EXPECT_GE(posted, 0);
    EXPECT_EQ(asyncSeen, (std::vector<std::string>{"7", "native"}));
}

// A game that turned the collector off with gc_enable(false) still ends cleanly: its instances,
// dead once the room ends, are collected before their object types are freed (the end's collection
// used to honour the switch, and the instances were freed later through freed types).
TEST(MiscGame, AGameWithTheCollectorOffEnds)
{
    TraceCodeTable code;
    OneObjectGame game;
    game.object = Obj("oThing");
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    Do("gc_enable", {Real(0)});
    EXPECT_EQ(runner.Frames(1), 1);
    runner.End();
    g_fDoGC = true; // as the cases after this one expect
}

// A start takes the workshop-safe mode afresh: a game launched by qxg_player_run ran in it, and
// the game it returns to in the same process must get the native-call rows back.
TEST(MiscGame, AStartTakesTheWorkshopModeAfresh)
{
    g_SteamWorkshop = true; // as the launched game left it
    TraceCodeTable code;
    OneObjectGame game;
    game.object = Obj("oThing");
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(game.Build())) << runner.debug.text;
    EXPECT_GE(Function_Find("external_call"), 0);
    EXPECT_FALSE(g_SteamWorkshop);
}

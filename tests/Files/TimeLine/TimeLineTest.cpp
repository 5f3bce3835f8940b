// Timelines: moment edits and lookups, the timeline table, TMLN chunks written by the packer and
// read through the chunk table (damaged ones included), and timelines played by instances of a
// running packer-built game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/CodeBlock.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Types.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/TimeLine/TimeLine_Class.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Main.h"
#include "Tools/Packer/Objects.h"
#include "Tools/Packer/PackerTesting.h"
#include "Tools/Packer/Rooms.h"
#include "Tools/Packer/Timelines.h"
#include "support/GameDataWalk.h"
#include "support/RunnerHarness.h"
#include "support/TraceCodeTable.h"

namespace
{
// A moment as the tests compare it: its step and what it runs ("s<n>" a script, "e<row>" an event
// body, "e-" a body without code, "-" nothing).
std::string Entry(const CTimeLine& timeline, int32_t i)
{
    const CEvent* entry = timeline.GetEvent(i);
    if (!entry) return "-";
    // The script check comes before m_code is read, so an entry that stands for a script is never
    // treated as one with a compiled body.
    if (CTimeLine::IsScriptEntry(entry)) return "s" + std::to_string(CTimeLine::ScriptOfEntry(entry));
    return entry->m_code ? "e" + std::to_string(entry->m_code->m_CodeIndex) : "e-";
}

// Joins the moments with single spaces, so scripts at steps 2 and 8 give "2:s2 8:s8" and a
// timeline without moments gives an empty string.
std::string Moments(const CTimeLine& timeline)
{
    std::string out;
    for (int32_t i = 0; i < timeline.GetCount(); ++i)
        out += (i ? " " : "") + std::to_string(timeline.GetStep(i)) + ":" + Entry(timeline, i);
    return out;
}

// A timeline with script moments at `steps`, running script = step.
CTimeLine WithScripts(const std::vector<int32_t>& steps)
{
    CTimeLine timeline;
    // Using the step as the script number lets a test see which original moment survived an edit.
    // A repeated step would be dropped, since adding on a taken step changes nothing.
    for (int32_t step : steps)
        timeline.AddMomentScript(step, step);
    return timeline;
}

// Gives each test its own empty timeline table, so the indices and generated names it expects
// start from 0.
class TimeLineTable : public ::testing::Test
{
protected:
    void SetUp() override { TimeLine_Init(); }
    void TearDown() override { FINALIZE_Timeline_Main(); }
};
} // namespace

// Each case builds a timeline from its steps, applies one edit and compares the whole result as
// text, so a wrong order, a lost moment or a changed script all show up.
TEST(TimeLine, MomentEdits)
{
    const struct
    {
        const char* what;
        std::vector<int32_t> steps;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(CTimeLine&);
        const char* moments;
    } cases[] = {
        {"insert between", {2, 8}, [](CTimeLine& t) { t.AddMomentScript(5, 50); }, "2:s2 5:s50 8:s8"},
        {"insert first", {2, 8}, [](CTimeLine& t) { t.AddMomentScript(-1, 7); }, "-1:s7 2:s2 8:s8"},
        {"insert last", {2, 8}, [](CTimeLine& t) { t.AddMomentScript(9, 7); }, "2:s2 8:s8 9:s7"},
        {"add on a taken step", {2, 8}, [](CTimeLine& t) { t.AddMomentScript(8, 7); }, "2:s2 8:s8"},
        {"make replaces", {2, 8}, [](CTimeLine& t) { EXPECT_EQ(t.MakeMomentScript(8, 7), 1); }, "2:s2 8:s7"},
        {"make on a missing step",
         {2},
         [](CTimeLine& t) { EXPECT_EQ(t.MakeMomentScript(3, 7), -1); },
         "2:s2"},
        {"empty moment", {2}, [](CTimeLine& t) { t.AddMoment(1); }, "1:e- 2:s2"},
        {"empty moment on a taken step", {2}, [](CTimeLine& t) { t.AddMoment(2); }, "2:s2"},
        // Clearing removes the moment: the count and, for the last, the largest step go down.
        {"clear a missing step", {2, 5, 8}, [](CTimeLine& t) { t.DeleteMoment(6); }, "2:s2 5:s5 8:s8"},
        {"clear past the last", {2, 5, 8}, [](CTimeLine& t) { t.DeleteMoment(9); }, "2:s2 5:s5 8:s8"},
        {"clear the middle", {2, 5, 8}, [](CTimeLine& t) { t.DeleteMoment(5); }, "2:s2 8:s8"},
        {"clear the first", {2, 5, 8}, [](CTimeLine& t) { t.DeleteMoment(2); }, "5:s5 8:s8"},
        {"clear the last", {2, 5, 8}, [](CTimeLine& t) { t.DeleteMoment(8); }, "2:s2 5:s5"},
        {"clear twice", {2, 5}, [](CTimeLine& t) { t.DeleteMoment(2), t.DeleteMoment(5); }, ""},
        {"clear an empty timeline", {}, [](CTimeLine& t) { t.DeleteMoment(0); }, ""},
        {"clear all", {2, 5}, [](CTimeLine& t) { t.Clear(); }, ""},
    };
    for (const auto& c : cases)
    {
        CTimeLine timeline = WithScripts(c.steps);
        c.edit(timeline);
        EXPECT_EQ(Moments(timeline), c.moments) << c.what;
    }
    // By now the timeline of every case has been destroyed, so none of them still refers to an
    // event when the events are freed.
    Event_FreeAll();
}

TEST(TimeLine, Lookups)
{
    const CTimeLine timeline = WithScripts({2, 5, 8});
    const CTimeLine empty;
    const struct
    {
        double x;
        // larger is the index of the first step at or above x, or the moment count if there is
        // none. smaller is the index of the last step at or below x, or -1. With steps 2, 5, 8, x
        // = 7.99 gives 2 and 1, and x = 100 gives 3 and 2.
        int32_t larger, smaller;
    } cases[] = {{-3, 0, -1}, {2, 0, 0}, {2.5, 1, 0}, {5, 1, 1}, {7.99, 2, 1}, {8, 2, 2}, {100, 3, 2}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(timeline.FindLarger(c.x), c.larger) << c.x;
        EXPECT_EQ(timeline.FindSmaller(c.x), c.smaller) << c.x;
    }
    // With no moments the count is 0, so the "none" answer of FindLarger looks like a valid index
    // and has to be compared with the count before use.
    EXPECT_EQ(empty.FindLarger(0), 0);
    EXPECT_EQ(empty.FindSmaller(0), -1);
    // Find wants an exact step and returns its index: step 5 sits at index 1.
    EXPECT_EQ(timeline.Find(5), 1);
    EXPECT_EQ(timeline.Find(6), -1);
    // An index out of range reads as step 0, which is also a possible real step, so only the index
    // can tell the two apart.
    EXPECT_EQ(timeline.GetStep(3), 0);
    EXPECT_EQ(timeline.GetStep(-1), 0);
    EXPECT_EQ(timeline.GetEvent(3), nullptr);
}

TEST_F(TimeLineTable, AddDeleteAndNames)
{
    for (int i = 0; i < 3; ++i)
        TimeLine_Add();
    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_EQ(TimeLine_Add(), 4);
    EXPECT_STREQ(TimeLine_Name(3), "__newtimeline3");
    EXPECT_STREQ(TimeLine_Name(4), "__newtimeline4");
    // The pointer is kept to show that deleting another slot neither moves nor rebuilds this
    // timeline.
    CTimeLine* fourth = TimeLine_Data(4);

    // Deleting empties only its slot: later timelines keep their indices and names.
    EXPECT_TRUE(TimeLine_Delete(1));
    // The slot is already empty, so the second delete reports that it did nothing.
    EXPECT_FALSE(TimeLine_Delete(1));
    EXPECT_EQ(TimeLine_Data(4), fourth);
    EXPECT_STREQ(TimeLine_Name(4), "__newtimeline4");
    EXPECT_EQ(TimeLine_Find("__newtimeline4"), 4);
    EXPECT_EQ(TimeLine_Find("__newtimeline1"), -1);
    // TimeLine_Number counts slots, the empty one included, while CountTimelines counts only the
    // filled ones: 5 against 4.
    EXPECT_EQ(TimeLine_Number(), 5);
    EXPECT_EQ(CountTimelines(), 4);
    // A new timeline is named after the table size, empty slots included.
    EXPECT_EQ(TimeLine_Add(), 5);
    EXPECT_STREQ(TimeLine_Name(5), "__newtimeline5");

    // The table now has slots 0 to 5. Index 1 is the emptied slot, -1 and 6 lie just outside on
    // either side, and INT32_MIN is the most negative index there is.
    for (int32_t index : {1, -1, 6, INT32_MIN})
    {
        EXPECT_FALSE(TimeLine_Exists(index)) << index;
        EXPECT_EQ(TimeLine_Data(index), nullptr) << index;
        EXPECT_STREQ(TimeLine_Name(index), "<undefined>") << index;
        EXPECT_FALSE(TimeLine_Delete(index)) << index;
    }
    EXPECT_EQ(TimeLine_Find(nullptr), -1);
}

namespace
{
// Builds a game file in memory with the packer, loads it by walking its chunks and reads the
// resulting table back as text.
class TimeLineLoad : public GameDataWalk
{
protected:
    void TearDown() override
    {
        // The timelines go first, while the state set up by the base fixture is still in place.
        FINALIZE_Timeline_Main();
        GameDataWalk::TearDown();
    }

    // An entry without a value is written as an empty slot, so the timelines after it keep their
    // indices.
    static std::vector<uint8_t> File(const std::vector<std::optional<PackTimeline>>& timelines)
    {
        PackFile file;
        Pack_Header(file, PackHeader{});
        Pack_Timelines(file, timelines);
        return file.Build();
    }

    // The moments of every slot ("<empty>" for an empty slot), with names.
    static std::vector<std::string> Table()
    {
        // The name is followed by a space even when there are no moments, which is why "tl_empty "
        // is expected with a trailing space.
        std::vector<std::string> out;
        for (int32_t i = 0; i < TimeLine_Number(); ++i)
            out.push_back(TimeLine_Exists(i)
                              ? std::string(TimeLine_Name(i)) + " " + Moments(*TimeLine_Data(i))
                              : "<empty>");
        return out;
    }
};

// The packer's struct takes runs before row, and this helper swaps them so that runs can default
// to true. A missing row makes a body without code, and runs = false leaves nothing to run
// whatever the row says.
PackMoment Moment(int32_t step, std::optional<int32_t> row, bool runs = true)
{
    return PackMoment{step, runs, row};
}
} // namespace

TEST_F(TimeLineLoad, PackerWrittenTimelinesLoadThroughTheChunkTable)
{
    // Covers each kind of entry: row 3 reads back as "0:e3", a missing row as "4:e-", and the
    // moment that runs nothing as "9:-" although row 1 was given.
    std::vector<uint8_t> bytes = File(
        {PackTimeline{"tl_walk", {Moment(0, 3), Moment(4, std::nullopt), Moment(9, 1, false), Moment(12, 7)}},
         std::nullopt, PackTimeline{"tl_empty", {}}});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Table(), (std::vector<std::string>{"tl_walk 0:e3 4:e- 9:- 12:e7", "<empty>", "tl_empty "}));
    // The empty slot between the two timelines is counted, so this one has index 2.
    EXPECT_EQ(TimeLine_Find("tl_empty"), 2);

    // A second load replaces the table.
    bytes = File({PackTimeline{"tl_other", {Moment(1, 2)}}});
    ASSERT_TRUE(Walk(bytes)) << LoadGameData_Error();
    EXPECT_EQ(Table(), (std::vector<std::string>{"tl_other 1:e2"}));
}

// Each case overwrites one 32-bit value in a good file and expects the load to fail with a message
// that names both the chunk and the particular fault.
TEST_F(TimeLineLoad, DamagedChunksFailTheLoadNamingTheChunk)
{
    // Two moments are needed for the order check: raising the first step to 7 puts it after the
    // second, at 3.
    const std::vector<std::optional<PackTimeline>> good = {PackTimeline{"a", {Moment(1, 2), Moment(3, 4)}}};
    const std::vector<uint8_t> built = File(good);
    // The chunk's data starts with the slot count, followed by the offset of the first timeline's
    // record. In that record the name offset is at 0, the moment count at 4, the first step at 8
    // and the first body's offset at 12.
    const uint64_t payload = uint64_t(Pack_FindChunk(built, "TMLN"));
    uint32_t record = 0;
    std::memcpy(&record, built.data() + payload + 4, 4);
    const struct
    {
        const char* what;
        // Zero marks the one case whose target cannot be given as a fixed offset and is looked up
        // in the loop.
        uint64_t at;
        uint32_t value;
        const char* fault;
    } cases[] = {
        {"slot count beyond the bytes", payload, 0x40000000, "count beyond the bytes"},
        {"record outside the file", payload + 4, 0xFFFFFFF0, "offset past the end"},
        {"moment count beyond the file", record + 4, 0x10000000, "count beyond the bytes"},
        {"steps out of order", record + 8, 7, "moment steps not in ascending order"},
        {"code row outside the table", 0, kFakeCodeRows, "code index 8 not among"},
        {"name outside the file", record, 0xFFFFFF00, "past the end"},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps the damage from adding up.
        std::vector<uint8_t> bytes = built;
        if (c.at != 0)
        {
            Pack_PokeU32(bytes, c.at, c.value);
        }
        else
        {
            // The first moment's action record holds the row at byte 32.
            uint32_t body = 0, action = 0;
            // Follows the offsets as stored: the record leads to the body, the body to its action
            // record, and the row there is replaced by kFakeCodeRows. The expected message names
            // index 8, one past the last valid row, 7.
            std::memcpy(&body, bytes.data() + record + 12, 4);
            std::memcpy(&action, bytes.data() + body + 4, 4);
            Pack_PokeU32(bytes, action + 32, c.value);
        }
        EXPECT_FALSE(Walk(bytes)) << c.what;
        const std::string error = LoadGameData_Error();
        EXPECT_NE(error.find("chunk TMLN"), std::string::npos) << c.what << ": " << error;
        // Checking the fault text as well keeps a case from passing because the load failed for
        // some other reason.
        EXPECT_NE(error.find(c.fault), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(TimeLine_Number(), 0) << c.what; // nothing half-loaded stays
    }
}

namespace
{
// The timeline moments run since the last call, as "timeline:step:row".
std::vector<std::string> MomentsRun()
{
    std::vector<std::string> out;
    for (const TraceEntry& entry : g_trace)
        if (entry.type == EVENT_TIMELINE_MOMENT)
            out.push_back(std::to_string(entry.object) + ":" + std::to_string(entry.number) + ":" +
                          std::to_string(entry.row));
    // Clearing the whole trace makes the next call report only what ran in between. Entries of
    // other event types are dropped with it.
    g_trace.clear();
    return out;
}
} // namespace

// A game whose instance starts a timeline in its create event: the moments' compiled bodies run
// in the step's timeline phase, each once as the position passes its step. Deleting an earlier
// timeline leaves the later index playing the same timeline.
TEST(TimeLinePlay, AnInstanceStartedByItsCreateEventRunsTheMomentsBodies)
{
    TraceCodeTable code;
    // Each body has its own code row, so the last number of a trace entry tells which moment ran.
    constexpr int32_t kCreate = 0, kMomentA = 1, kMomentB = 2, kOtherTimeline = 3;
    PackFile file;
    PackHeader header;
    header.roomOrder = {0};
    Pack_Header(file, header);
    PackObject walker;
    walker.name = "obj_walker";
    walker.events = {PackEvent{EVENT_CREATE, 0, kCreate}};
    Pack_Objects(file, {walker});
    // tl_first is never started. It takes index 0 so that it can be deleted during play, and its
    // row 3 would appear in the trace if the wrong timeline were run.
    Pack_Timelines(file, {PackTimeline{"tl_first", {Moment(0, kOtherTimeline)}},
                          PackTimeline{"tl_walk", {Moment(1, kMomentA), Moment(3, kMomentB)}}});
    PackRoom room;
    room.name = "rm_start";
    PackPlacedInstance placed;
    placed.object = 0;
    placed.id = 100001;
    room.instances = {placed};
    Pack_Rooms(file, {room});

    // As compiled code does: through the built-in variables (the speed starts at 1).
    g_traceBodies[kCreate] = [](CInstance* self, CInstance*)
    {
        RValue value{};
        value.kind = VALUE_REAL;
        // The index is looked up when the create event runs, and the same value is then reused for
        // the running flag.
        value.val = TimeLine_Find("tl_walk");
        EXPECT_TRUE(Variable_SetValue_Direct(self, Variable_BuiltIn_Find("timeline_index"), ARRAY_INDEX_NONE,
                                             &value));
        value.val = 1;
        EXPECT_TRUE(Variable_SetValue_Direct(self, Variable_BuiltIn_Find("timeline_running"),
                                             ARRAY_INDEX_NONE, &value));
    };
    // The create body is put in place before this point, so it is there when the game starts and
    // the instance is created.
    RunnerHarness runner(code.Record());
    ASSERT_TRUE(runner.Start(file.Build())) << runner.debug.text;
    ASSERT_EQ(TimeLine_Find("tl_walk"), 1);
    // The result is thrown away on purpose: the call empties the trace so that the frames below
    // are counted from a clean start.
    MomentsRun();

    // At speed 1 the moment at step 1 runs in the second frame and the one at step 3 in the
    // fourth, so the first and third frames stay empty.
    const std::vector<std::vector<std::string>> perFrame = {{}, {"1:1:1"}, {}};
    for (const auto& expected : perFrame)
    {
        ASSERT_EQ(runner.Frames(1), 1);
        EXPECT_EQ(MomentsRun(), expected);
    }
    // Done between the third and fourth frames, with the instance still playing index 1. The next
    // frame must report "1:3:2", the second moment of tl_walk under its old index.
    EXPECT_TRUE(TimeLine_Delete(0));
    ASSERT_EQ(runner.Frames(1), 1);
    EXPECT_EQ(MomentsRun(), (std::vector<std::string>{"1:3:2"}));
    // Three more frames go past the last step, and no moment may run a second time.
    ASSERT_EQ(runner.Frames(3), 3);
    EXPECT_TRUE(MomentsRun().empty());
}

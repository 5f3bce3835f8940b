// Creating, destroying and changing instances, room and game requests, and the snapshot, through
// the commands the built-ins call: the events they run and in which order, the flags and lists
// they leave, and the errors they raise.
#include "CommandWorld.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script_Main.h"
#include "Platform/MemoryManager.h"
#include "support/ScopedOverride.h"

namespace
{
// Rows of the trace table.
constexpr int32_t kRowPreCreate = 0, kRowCreate = 1, kRowDestroy = 2, kRowCleanUp = 3;
// Row numbers are used both when events are bound in SetUp and as keys into g_traceBodies, so each
// event needs its own.
constexpr int32_t kRowOtherPreCreate = 4, kRowOtherCreate = 5;
// Slots in the list given to StartWith, in the same order.
constexpr int32_t kThing = 0, kOther = 1;

// Reduces the trace to its row numbers, for tests that care about which events ran and in what
// order but not about ids.
std::vector<int32_t> Rows()
{
    std::vector<int32_t> rows;
    for (const TraceEntry& entry : g_trace)
        rows.push_back(entry.row);
    return rows;
}

class InstanceCommandsTest : public CommandWorld
{
protected:
    void SetUp() override
    {
        CommandWorld::SetUp();
        // A 3 x 3 ring whose middle pixel is empty, so precise point tests can tell the hole from
        // the rim.
        m_ring = AddRunTimeSprite({{"###", "#.#", "###"}});
        PackRoom room;
        // Two layers with different depths: layer 10 at 0 and layer 11 at -100. The layer tests
        // read the depth to see where an instance went.
        room.layers = std::vector<PackLayer>{InstanceLayer("Instances", 10, 0, {}),
                                             InstanceLayer("Upper", 11, -100, {})};
        PackObject thing = Obj(
            "thing", -1,
            {Ev(14, 0, kRowPreCreate), Ev(0, 0, kRowCreate), Ev(1, 0, kRowDestroy), Ev(12, 0, kRowCleanUp)});
        thing.sprite = m_ring;
        // This type has no Destroy or Clean Up event, so an instance changed into it leaves no
        // rows when destroyed. The point test below counts on that.
        PackObject other = Obj("other", -1, {Ev(14, 0, kRowOtherPreCreate), Ev(0, 0, kRowOtherCreate)});
        other.sprite = m_ring;
        StartWith({thing, other}, room);
        // Starts each test with an empty trace, whatever starting the room recorded.
        g_trace.clear();
    }

    int32_t m_ring = -1;
};
} // namespace

TEST_F(InstanceCommandsTest, CreateRunsPreCreateThenCreateThenMarksCreated)
{
    // Starts as true, so the check below also fails if Pre-Create never runs the body.
    bool createdFlagInEvents = true;
    g_traceBodies[kRowPreCreate] = [&](CInstance* self, CInstance* other)
    {
        // Events run by creation see the new instance as both self and other.
        EXPECT_EQ(self, other);
        createdFlagInEvents = (self->m_InstFlags & INSTANCE_CREATED) != 0;
    };
    CInstance* made = Command_Create(kThing, 5, 6);
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(createdFlagInEvents);
    // An entry holds the instance id, its type, the event's type and number, and the row.
    // Pre-Create, event 14, has to come before Create, event 0.
    EXPECT_EQ(g_trace, (std::vector<TraceEntry>{{made->m_ID, kThing, 14, 0, kRowPreCreate},
                                                {made->m_ID, kThing, 0, 0, kRowCreate}}));
    EXPECT_TRUE(made->m_InstFlags & INSTANCE_CREATED);
    EXPECT_EQ(CInstance::Find(made->m_ID), made);
    EXPECT_TRUE(Run_Room->OnActiveList(made));
    EXPECT_EQ(made->m_x, 5);
    // Creating without naming a layer still puts the instance on one.
    EXPECT_TRUE(made->m_InstFlags & INSTANCE_ON_LAYER);

    EXPECT_EQ(Raised([] { Command_Create(7, 0, 0); }), "Creating instance for non-existing object: 7");
    // With errors suppressed the same request returns null instead of raising, so a caller must be
    // ready for null.
    g_fSuppressErrors = true;
    EXPECT_EQ(Command_Create(7, 0, 0), nullptr);
    g_fSuppressErrors = false;

    CRoom* running = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Command_Create(kThing, 0, 0), nullptr) << "no running room";
    // Put back for whatever runs after this test's last check.
    Run_Room = running;
}

TEST_F(InstanceCommandsTest, CreateAtDepthRecordsTheOwningSequenceBeforeTheEvents)
{
    // Any object will do as the owner here; the test compares the pointer and the flags and never
    // plays a sequence.
    QXObjectBase* sequence = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    uint32_t flagsInPreCreate = 0;
    // Copies the flags while the event runs. Reading them after the call could not tell whether
    // they were set before the events or after.
    g_traceBodies[kRowPreCreate] = [&](CInstance* self, CInstance*) { flagsInPreCreate = self->m_InstFlags; };
    CInstance* made = Command_Create_Depth(kThing, 0, 0, -50, sequence);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_depth, -50);
    EXPECT_EQ(made->m_pOwningSequence, sequence);
    // Both bits must be set, so the masked flags are compared with the full pair and not merely
    // tested for being nonzero.
    EXPECT_EQ(flagsInPreCreate & (INSTANCE_SEQUENCE_OWNED | INSTANCE_IN_SEQUENCE),
              INSTANCE_SEQUENCE_OWNED | INSTANCE_IN_SEQUENCE);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowPreCreate, kRowCreate}));

    // Without an owner neither flag may be set, and the owner pointer stays null.
    CInstance* plain = Command_Create_Depth(kOther, 0, 0, 3, nullptr);
    EXPECT_FALSE(plain->m_InstFlags & (INSTANCE_SEQUENCE_OWNED | INSTANCE_IN_SEQUENCE));
    EXPECT_EQ(plain->m_pOwningSequence, nullptr);
}

// A missing layer id only writes a debug line; a missing layer name raises the error. Names are
// compared without regard to case.
TEST_F(InstanceCommandsTest, CreateOnALayerByIdOrName)
{
    CInstance* byId = Command_Create_Layer(kThing, 1, 2, 11, nullptr);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(byId->m_LayerID, 11);
    // The depth is taken from the layer, as the caller gave none.
    EXPECT_EQ(byId->m_depth, -100);
    EXPECT_TRUE(byId->m_InstFlags & INSTANCE_CREATED);

    CInstance* byName = Command_Create_Layer(kOther, 1, 2, "uPPer", nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byName->m_LayerID, 11);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowPreCreate, kRowCreate, kRowOtherPreCreate, kRowOtherCreate}));

    g_trace.clear();
    // Starts as a valid instance, so the null seen below must come from the command.
    CInstance* missing = byId;
    // An empty text from Raised means that no error was raised.
    EXPECT_EQ(Raised([&] { missing = Command_Create_Layer(kThing, 0, 0, 99, nullptr); }), "");
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(debug.text, "Specified layer does not exist\n");
    EXPECT_EQ(Raised([] { Command_Create_Layer(kThing, 0, 0, "nowhere", nullptr); }),
              "instance_create_layer :: specified layer \"nowhere\" does not exist");
    EXPECT_EQ(Raised([] { Command_Create_Layer(9, 0, 0, 11, nullptr); }),
              "Creating instance for non-existing object: 9");
    // None of the three failed requests got as far as running an event.
    EXPECT_TRUE(g_trace.empty());
}

// Destroy and Clean Up run once, also when the Destroy event destroys the instance again; the
// instance is only marked, and leaves the room after the step.
TEST_F(InstanceCommandsTest, DestroyRunsItsEventsOnceAndOnlyMarks)
{
    CInstance* made = Command_Create(kThing, 0, 0);
    g_trace.clear();
    // Destroys the instance again from inside its own Destroy event. The command has to note that
    // destruction has begun before it runs the event, or this would never end.
    g_traceBodies[kRowDestroy] = [](CInstance* self, CInstance*) { Command_Destroy(self); };
    // The count is shared by all instances, so the test compares against its value from before.
    const int32_t marked = CInstance::ms_markedCount;
    Command_Destroy(made);
    Command_Destroy(made);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp}));
    EXPECT_TRUE(made->Marked());
    // Three calls in total, one of them nested, may count the instance as marked once.
    EXPECT_EQ(CInstance::ms_markedCount, marked + 1);
    // Still listed, but no longer counted by the instance number: code that walks the active list
    // must check the mark itself.
    EXPECT_TRUE(Run_Room->OnActiveList(made));
    EXPECT_EQ(Command_InstanceNumber(kThing), 0);
}

struct ChangeCase
{
    const char* what;
    int32_t into;
    bool runEvents;
    // Sets the destroyed flag by hand before the change, to stand for an instance whose Destroy
    // event already ran.
    bool destroyedBefore;
    bool result;
    std::vector<int32_t> rows;
    // A change that raises must leave the instance with its old type.
    int32_t objectAfter;
    const char* error;
};

TEST_F(InstanceCommandsTest, ChangeRunsTheEventsItIsAskedFor)
{
    // With events on, the old type's Destroy and Clean Up come first and the new type's Pre-Create
    // and Create follow. If the instance is already flagged as destroyed, the first pair is
    // skipped. Changing into its own type succeeds but runs nothing, even when events are asked
    // for.
    const std::vector<ChangeCase> cases = {
        {"into its own type", kThing, true, false, true, {}, kThing, ""},
        {"without events", kOther, false, false, true, {}, kOther, ""},
        {"with events",
         kOther,
         true,
         false,
         true,
         {kRowDestroy, kRowCleanUp, kRowOtherPreCreate, kRowOtherCreate},
         kOther,
         ""},
        {"with events after its destroy ran",
         kOther,
         true,
         true,
         true,
         {kRowOtherPreCreate, kRowOtherCreate},
         kOther,
         ""},
        {"into a missing type",
         9,
         true,
         false,
         false,
         {},
         kThing,
         "Asking to change into non-existing object: 9"},
    };
    for (const ChangeCase& c : cases)
    {
        CInstance* made = Command_Create(kThing, 0, 0);
        if (c.destroyedBefore) made->m_InstFlags |= INSTANCE_DESTROYED;
        g_trace.clear();
        // Starts as the opposite of the expected answer, so a result the command never delivered
        // cannot pass.
        bool result = !c.result;
        EXPECT_EQ(Raised([&] { result = Command_Change(made, c.into, c.runEvents); }), c.error) << c.what;
        // The returned value is compared just for the cases that expect no error.
        if (!*c.error)
        {
            EXPECT_EQ(result, c.result) << c.what;
        }
        EXPECT_EQ(Rows(), c.rows) << c.what;
        EXPECT_EQ(made->m_ObjectIndex, c.objectAfter) << c.what;
    }
    EXPECT_EQ(Raised([] { Command_Change(nullptr, kOther, false); }), "not an instance");
}

// The point tests are precise: the hole in the middle of the ring holds nothing.
TEST_F(InstanceCommandsTest, DestroyChangeAndMeetAtAPoint)
{
    // At (0, 0) the ring has its hole at (1, 1), so (2, 2) is its solid lower right corner. The
    // ring at (2, 0) covers the same point with its lower left corner.
    CInstance* left = Command_Create(kThing, 0, 0);
    CInstance* right = Command_Create(kThing, 2, 0);
    CInstance* far = Command_Create(kOther, 40, 0);
    CInstance* hollow = Command_Create(kThing, 1, 1); // its hole is at (2, 2)
    g_trace.clear();

    EXPECT_TRUE(Command_ObjectAt(2, 2, kThing));
    // The one instance of that type stands at x 40, well away from the point.
    EXPECT_FALSE(Command_ObjectAt(2, 2, kOther));

    // Two rings hold the point, and both must change: the command does not stop at the first hit.
    Command_ChangeAt(2, 2, kOther, false);
    EXPECT_EQ(left->m_ObjectIndex, kOther);
    EXPECT_EQ(right->m_ObjectIndex, kOther);
    EXPECT_EQ(hollow->m_ObjectIndex, kThing) << "the point lies in its hole";
    EXPECT_TRUE(g_trace.empty());
    EXPECT_EQ(Raised([] { Command_ChangeAt(2, 2, 9, false); }),
              "Asking to change into non-existing object: 9");

    // This point lies on the rim of all three rings: the right edge of the first, the left edge of
    // the second and the top edge of the hollow one. So the hollow one goes too this time.
    Command_DestroyAt(2, 1);
    EXPECT_TRUE(left->Marked());
    EXPECT_TRUE(right->Marked());
    EXPECT_TRUE(hollow->Marked());
    EXPECT_FALSE(far->Marked());
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp}))
        << "only the instance still of type thing has events";
}

TEST_F(InstanceCommandsTest, SetSpriteNeedsAnExistingSprite)
{
    CInstance* made = Command_Create(kThing, 0, 0);
    const int32_t square = AddRunTimeSprite({Square(4)});
    Command_SetSprite(made, square);
    EXPECT_EQ(made->m_SpriteIndex, square);
    // The error leaves the sprite as it was, which the last check confirms.
    EXPECT_EQ(Raised([&] { Command_SetSprite(made, 42); }), "Setting instance to non-existing sprite: 42");
    EXPECT_EQ(made->m_SpriteIndex, square);
}

struct RoomCase
{
    const char* what;
    int32_t current;
    // A plain function pointer, so the table can hold the commands themselves beside small lambdas
    // that capture nothing.
    void (*command)();
    int32_t request;
    // A 5 afterwards means the command left the transition alone, and 0 means it reset it.
    int32_t transition; // Transition_Kind after (it starts at 5)
    const char* error;
};

// The order is 0, 1, 2. A request past either end, or naming no room, stops the game (-400).
TEST_F(InstanceCommandsTest, RoomCommandsSetTheRequestOrStop)
{
    // Going to a missing room resets the transition even though the request becomes a stop, while
    // stepping past either end leaves it at 5.
    const std::vector<RoomCase> cases = {
        {"goto", 0, [] { Command_GotoRoom(2); }, 2, 0, ""},
        {"goto a missing room", 0, [] { Command_GotoRoom(9); }, ROOM_STOP, 0, "Unexisting room number: 9"},
        {"next", 0, Command_NextRoom, 1, 0, ""},
        {"next after the last", 2, Command_NextRoom, ROOM_STOP, 5,
         "Moving to next room after the last room."},
        {"previous", 1, Command_PreviousRoom, 0, 0, ""},
        {"previous before the first", 0, Command_PreviousRoom, ROOM_STOP, 5,
         "Moving to previous room before the first room."},
        {"restart the room", 1, Command_CurrentRoom, 1, 0, ""},
    };
    for (const RoomCase& c : cases)
    {
        // All three globals are set afresh for each case, since the previous command changed them.
        Current_Room = c.current;
        New_Room = -1;
        Transition_Kind = 5;
        EXPECT_EQ(Raised(c.command), c.error) << c.what;
        EXPECT_EQ(New_Room, c.request) << c.what;
        EXPECT_EQ(Transition_Kind, c.transition) << c.what;
    }
    g_fSuppressErrors = true;
    New_Room = -1;
    // Suppressing the error does not rescue the request: the command reports failure and the game
    // is still told to stop.
    EXPECT_FALSE(Command_GotoRoom(9));
    EXPECT_EQ(New_Room, ROOM_STOP);
    EXPECT_TRUE(Command_GotoRoom(1));
    // Clears the last request and the current room, which are globals that outlive the test.
    New_Room = -1;
    Current_Room = 0;
}

namespace
{
// A game-end script: records its self and other (the global object, which is no instance) and
// whether the game end was under way.
struct GameEndRun
{
    QXObjectBase* self;
    QXObjectBase* other;
    bool inEndGame;
};
// Global because the script is called through a plain function pointer and has nowhere else to put
// its findings.
std::vector<GameEndRun> g_gameEndRuns;

QXRValue& GameEndScript(CInstance* self, CInstance* other, QXRValue& result, int, QXRValue**)
{
    g_gameEndRuns.push_back({AsObject(self), AsObject(other), g_InEndGame});
    return result;
}
} // namespace

// The game-end scripts run once, with the global object as self and other.
TEST_F(InstanceCommandsTest, GameEndRunsItsScriptsOnce)
{
    // One compiled function is enough, as both script entries below refer to it.
    CompiledCodeEntry rows[1] = {{"ksc_Script_on_end", GameEndScript, nullptr}};
    SLLVMVars vars{};
    vars.nCodeEntries = 1;
    vars.pKSCFuncs = rows;
    // Puts the real table back when the test ends, since this one points at locals.
    ScopedOverride compiled(g_pLLVMVars, &vars);
    auto* scripts =
        static_cast<int32_t*>(MemoryManager::Alloc(2 * sizeof(int32_t), __FILE__, __LINE__, true));
    // Both entries name script 0, so a single game end calls the function twice. That is why the
    // test expects 2 runs.
    scripts[0] = scripts[1] = 0;
    g_pGameEndScripts = scripts;
    g_numGameEndScripts = 2;
    g_gameEndRuns.clear();

    // While the debugger restarts the game, ending it must neither request a room nor use up the
    // scripts; the next call still has to run them.
    g_DebuggerRestartingGame = true;
    Command_EndGame();
    EXPECT_EQ(New_Room, -1) << "a debugger restart is under way";
    EXPECT_TRUE(g_gameEndRuns.empty());
    g_DebuggerRestartingGame = false;

    Command_EndGame();
    ASSERT_EQ(g_gameEndRuns.size(), 2u);
    for (const GameEndRun& run : g_gameEndRuns)
    {
        EXPECT_EQ(run.self, g_pGlobal);
        EXPECT_EQ(run.other, g_pGlobal);
        // The flag is up while the scripts run and is down again once the command returns.
        EXPECT_TRUE(run.inEndGame);
    }
    EXPECT_FALSE(g_InEndGame);
    EXPECT_EQ(New_Room, ROOM_END_GAME);
    // Cleared so that the second call has to make the request anew. The scripts do not run again,
    // but the game still ends.
    New_Room = -1;
    Command_EndGame();
    EXPECT_EQ(g_gameEndRuns.size(), 2u) << "the scripts ran once";
    EXPECT_EQ(New_Room, ROOM_END_GAME);

    Command_RestartGame();
    EXPECT_EQ(New_Room, ROOM_RESTART_GAME);
    New_Room = -1;
    // Freed by the same manager that allocated it. The pointer and the count are cleared with it,
    // so no later game end reads freed memory.
    MemoryManager::Free(scripts);
    g_pGameEndScripts = nullptr;
    g_numGameEndScripts = 0;
}

TEST_F(InstanceCommandsTest, SnapshotNeedsAName)
{
    EXPECT_EQ(Raised([] { Command_ScreenShot(""); }), "Trying to save screen to empty image file name.");
    // A null name is treated like an empty one and raises the same error.
    EXPECT_EQ(Raised([] { Command_ScreenShot(nullptr); }), "Trying to save screen to empty image file name.");
    EXPECT_EQ(Raised([] { Command_ScreenShot("shot.png"); }), "") << "no pixels to grab: nothing is written";
}

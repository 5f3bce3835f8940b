// The instance rows: creating on a layer, copying, destroying with and without the Destroy event,
// and the queries (exists, number, find, id_get) over targets, live instances only; callers that
// are not instances; ids of a parked persistent room.
#include <climits>

#include "Files/Run/Run_Room.h"
#include "Files/Code/VariableNames.h"
#include "Files/Variable/Variable_Cells.h"
#include "GameWorld.h"

namespace
{
class InstanceRows : public GameWorld
{
};

class ParkedRoomRows : public GameWorld
{
protected:
    void SetUp() override
    {
        persistentFirstRoom = true;
        GameWorld::SetUp();
    }
};
} // namespace

// noone, objects with a child type, ids, self and other; instances marked or deactivated are
// not counted or found; out-of-range and negative indices give noone.
TEST_F(InstanceRows, QueriesCountAndFindLiveInstancesOnly)
{
    CInstance* a = Make(kThing);
    CInstance* b = Make(kThing);
    CInstance* c = Make(kChild);
    CInstance* wall = Make(kWall);
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        double expected;
    };
    const std::vector<Case> cases = {
        {"instance_exists", {Real(-4)}, 0},
        {"instance_number", {Real(-4)}, 0},
        {"instance_find", {Real(-4), Real(0)}, -4},
        {"instance_exists", {Real(kThing)}, 1},
        {"instance_number", {Real(kThing)}, 3},
        {"instance_number", {Real(kChild)}, 1},
        {"instance_number", {Real(-3)}, 4},
        {"instance_number", {Real(-1)}, 1},
        {"instance_number", {Real(-2)}, 1},
        {"instance_find", {Real(kThing), Real(0)}, double(a->m_ID)},
        {"instance_find", {Real(kThing), Real(2)}, double(c->m_ID)},
        {"instance_find", {Real(kThing), Real(3)}, -4},
        {"instance_find", {Real(kThing), Real(INT_MAX)}, -4},
        {"instance_find", {Real(kThing), Real(-1)}, -4},
        {"instance_exists", {Real(c->m_ID)}, 1},
        {"instance_id_get", {Real(0)}, double(a->m_ID)},
        {"instance_id_get", {Real(3)}, double(wall->m_ID)},
        {"instance_id_get", {Real(4)}, -4},
        {"instance_id_get", {Real(1e9)}, -4},
        {"instance_id_get", {Real(-1)}, -4},
        {"instance_exists", {Real(-5)}, 0},
        {"instance_number", {Real(-5)}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumWith(c.row, c.args, a, b), c.expected) << c.row << " " << c.args[0].v.val;

    // The first instance marked, the second deactivated: neither is live, both still listed.
    DoDestroy(a, false);
    b->SetDeactivated(true);
    g_InstanceActivateDeactive.AddUnique(b);
    EXPECT_EQ(NumWith("instance_number", {Real(kThing)}, nullptr), 1);
    EXPECT_EQ(NumWith("instance_find", {Real(kThing), Real(0)}, nullptr), c->m_ID);
    EXPECT_EQ(NumWith("instance_find", {Real(kThing), Real(-1)}, nullptr), -4)
        << "the first visited is not live";
    EXPECT_EQ(NumWith("instance_exists", {Real(a->m_ID)}, nullptr), 0);
    EXPECT_EQ(NumWith("instance_number", {Real(-1)}, a), 0);
    EXPECT_EQ(NumWith("instance_id_get", {Real(1)}, nullptr), b->m_ID) << "entries not yet moved count";
    EXPECT_EQ(QXKSC_instance_number(nullptr, nullptr, kThing), 1);
    EXPECT_FALSE(QXKSC_instance_exists(nullptr, nullptr, a->m_ID));
    EXPECT_TRUE(QXKSC_instance_exists(nullptr, nullptr, c->m_ID));
}

// Creating on a layer by name or id; a missing id gives noone and one line, a missing name the
// error; the older layout registers instance_create, the newer one does not.
TEST_F(InstanceRows, CreateForms)
{
    const double byName =
        NumberOf(CallRow("instance_create_layer", {Real(3), Real(4), Str("instances"), Real(kThing)}));
    CInstance* made = CInstance::Find(int32_t(byName));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_LayerID, kInstancesLayer);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowPreCreate, kRowCreate}));
    debug.text.clear();
    EXPECT_EQ(NumberOf(CallRow("instance_create_layer", {Real(0), Real(0), Real(99), Real(kThing)})), -4);
    EXPECT_EQ(debug.text, "Specified layer does not exist\n");
    EXPECT_EQ(ErrorOfRow("instance_create_layer", {Real(0), Real(0), Str("nowhere"), Real(kThing)}),
              "instance_create_layer :: specified layer \"nowhere\" does not exist");
    EXPECT_EQ(ErrorOfRow("instance_create_depth", {Real(0), Real(0), Real(5), Real(9)}),
              "Creating instance for non-existing object: 9");
    const double atDepth = Num("instance_create_depth", {Real(1), Real(2), Real(-7), Real(kWall)});
    EXPECT_EQ(CInstance::Find(int32_t(atDepth))->m_depth, -7);
    // The object is read first: its conversion error names argument 4.
    EXPECT_NE(ErrorOfRow("instance_create_depth", {Str("x"), Real(0), Real(0), Str("o")}).find("argument 4"),
              std::string::npos);

    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    RowId("instance_exists");
    EXPECT_EQ(Function_Find("instance_create"), -1) << "the newer layout";
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    g_isTarn = false;
    const double older = Num("instance_create", {Real(5), Real(6), Real(kWall)});
    EXPECT_EQ(CInstance::Find(int32_t(older))->m_x, 5);
    EXPECT_EQ(QXKSC_instance_create(1, 1, kWall), older + 1);
    CRoom* running = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Num("instance_create", {Real(5), Real(6), Real(kWall)}), -1) << "no room";
    Run_Room = running;
    FINALIZE_Code_Function();
    g_KSCFunctionsRegistered = false;
    g_isTarn = true;
}

// No argument destroys the caller with its Destroy event; (target, false) runs only Clean Up,
// marks and counts without the destroyed flag; twice runs Destroy once; the caller counts itself
// in its own Destroy event. Objects destroy all their live instances.
TEST_F(InstanceRows, DestroyForms)
{
    CInstance* a = Make(kThing);
    g_trace.clear();
    double countInDestroy = -1;
    g_traceBodies[kRowDestroy] = [&](CInstance* self, CInstance*)
    {
        countInDestroy = NumWith("instance_number", {Real(-1)}, self);
        CallRow("instance_destroy", {}, self);
    };
    const int32_t marked = CInstance::ms_markedCount;
    EXPECT_EQ(ErrorWith("instance_destroy", {}, a), "");
    EXPECT_EQ(ErrorWith("instance_destroy", {}, a), "");
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp}));
    EXPECT_EQ(countInDestroy, 1);
    EXPECT_EQ(NumWith("instance_exists", {Real(-1)}, a), 0);
    EXPECT_EQ(CInstance::ms_markedCount, marked + 1);

    CInstance* b = Make(kThing);
    g_trace.clear();
    EXPECT_EQ(ErrorWith("instance_destroy", {Real(b->m_ID), Bool(0)}, nullptr), "");
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowCleanUp}));
    EXPECT_TRUE(b->Marked());
    EXPECT_FALSE(b->m_InstFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(CInstance::ms_markedCount, marked + 2);

    // The flag is read before the target.
    EXPECT_NE(ErrorWith("instance_destroy", {Str("t"), Str("x")}, nullptr).find("argument 2"),
              std::string::npos);

    CInstance* c = Make(kThing);
    CInstance* d = Make(kChild);
    CInstance* e = Make(kWall);
    g_trace.clear();
    QXRValue target(kThing);
    QXRValue* args[] = {&target};
    QXKSC_instance_destroy(nullptr, nullptr, 1, args);
    EXPECT_TRUE(c->Marked() && d->Marked());
    EXPECT_FALSE(e->Marked());
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp, kRowDestroy, kRowCleanUp}))
        << "the child inherits its parent's events";
    EXPECT_EQ(Num("instance_number", {Real(-3)}), 1);
}

// The global object (a game-end script's self) and a struct are not instances: self and other
// are absent, and destroying or changing them raises "not an instance".
TEST_F(InstanceRows, CallersThatAreNotInstances)
{
    CInstance* global = GlobalSelf();
    Make(kThing);
    EXPECT_EQ(ErrorWith("instance_destroy", {}, global), "not an instance");
    EXPECT_EQ(ErrorWith("instance_destroy", {Real(-2)}, nullptr, global), "not an instance");
    EXPECT_EQ(ErrorWith("instance_change", {Real(kWall), Bool(1)}, global), "not an instance");
    EXPECT_EQ(ErrorWith("instance_change", {Real(kWall), Bool(1)}, nullptr), "not an instance");
    EXPECT_EQ(NumWith("instance_exists", {Real(-1)}, global), 0);
    EXPECT_EQ(NumWith("instance_number", {Real(-1)}, global), 0);
    EXPECT_EQ(NumWith("instance_copy", {Bool(0)}, global), -1);
    EXPECT_FALSE(QXKSC_instance_exists(global, global, -2));
    EXPECT_EQ(ErrorWith("instance_destroy", {Real(-5)}, global), "") << "-5 denotes nothing";
    EXPECT_EQ(Num("instance_number", {Real(kThing)}), 1);
}

// A copy takes a fresh id, the caller's position, variables and layer, and starts live whatever
// the caller's state; with events it runs Pre Create and Create.
TEST_F(InstanceRows, CopyStartsLive)
{
    CInstance* original = Make(kThing, 12, 34);
    RValue* cell = Variable_MakeCell(AsObject(original), kScriptVariableIdBase);
    FREE_RValue(cell);
    cell->val = 42;
    cell->kind = VALUE_REAL;
    DoDestroy(original, true);
    original->SetDeactivated(true);
    g_trace.clear();
    const double id = NumWith("instance_copy", {Bool(0)}, original);
    CInstance* copy = CInstance::Find(int32_t(id));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(id, Room_Get_maxid());
    EXPECT_EQ(copy->m_x, 12);
    EXPECT_EQ(copy->m_y, 34);
    EXPECT_EQ(copy->m_LayerID, kInstancesLayer);
    EXPECT_EQ(Variable_MakeCell(AsObject(copy), kScriptVariableIdBase)->val, 42);
    EXPECT_TRUE(copy->m_InstFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(copy->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DESTROYED), 0u);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(NumWith("instance_exists", {Real(id)}, nullptr), 1);
    EXPECT_EQ(NumWith("instance_number", {Real(kThing)}, nullptr), 1);
    EXPECT_EQ(NumWith("place_meeting", {Real(12), Real(34), Real(id)}, Make(kWall, 12, 34)), 1)
        << "in the collision tree";

    const double withEvents = NumWith("instance_copy", {Bool(1)}, copy);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowPreCreate, kRowCreate}));
    EXPECT_TRUE(CInstance::Find(int32_t(withEvents))->m_InstFlags & INSTANCE_CREATED);
}

TEST_F(InstanceRows, ChangeAndPositionRows)
{
    CInstance* a = Make(kThing, 100, 100);
    g_trace.clear();
    EXPECT_EQ(ErrorWith("instance_change", {Real(kWall), Bool(1)}, a), "");
    EXPECT_EQ(a->m_ObjectIndex, kWall);
    EXPECT_EQ(Rows(), (std::vector<int32_t>{kRowDestroy, kRowCleanUp}));
    EXPECT_EQ(Num("instance_number", {Real(kWall)}), 1) << "found through the change list";
    QXKSC_instance_change(a, kGhost, false);
    EXPECT_EQ(a->m_ObjectIndex, kGhost);

    CInstance* b = Make(kWall, 200, 200);
    Do("position_change", {Real(203), Real(203), Real(kThing), Bool(0)});
    EXPECT_EQ(b->m_ObjectIndex, kThing);
    Do("position_destroy", {Real(203), Real(203)});
    EXPECT_TRUE(b->Marked());
}

// Leaving a persistent room parks its active and deactivated instances: their ids are unknown
// to every row until the room runs again.
TEST_F(ParkedRoomRows, IdsOfAParkedRoomAreUnknownUntilItResumes)
{
    CInstance* active = Make(kThing);
    CInstance* asleep = Make(kThing);
    asleep->SetDeactivated(true);
    g_InstanceActivateDeactive.AddUnique(asleep);
    UpdateActiveLists();
    ASSERT_TRUE(asleep->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST);

    SwitchRoom(1);
    ASSERT_EQ(Current_Room, 1);
    for (CInstance* parked : {active, asleep})
    {
        const double id = parked->m_ID;
        EXPECT_EQ(CInstance::Find(parked->m_ID), nullptr);
        EXPECT_EQ(Num("instance_exists", {Real(id)}), 0);
        EXPECT_EQ(Num("instance_number", {Real(id)}), 0);
        Do("instance_activate_object", {Real(id)});
        Do("instance_destroy", {Real(id)});
    }
    EXPECT_EQ(Num("instance_find", {Real(kThing), Real(0)}), -4);
    EXPECT_TRUE(asleep->Deactivated()) << "not woken in another room";
    EXPECT_FALSE(active->Marked() || asleep->Marked());

    SwitchRoom(0);
    EXPECT_EQ(CInstance::Find(active->m_ID), active);
    EXPECT_EQ(CInstance::Find(asleep->m_ID), asleep);
    EXPECT_EQ(Num("instance_exists", {Real(active->m_ID)}), 1);
    Do("instance_activate_object", {Real(asleep->m_ID)});
    EXPECT_FALSE(asleep->Deactivated());
    EXPECT_EQ(Num("instance_number", {Real(kThing)}), 2);
}

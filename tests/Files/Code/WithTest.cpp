// With-iteration: the targets a value denotes, the order of the visits, and self and other put
// back after the block, also when its body throws.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Code/With.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Platform/MemoryManager.h"
#include "ValueTestSupport.h"
#include "support/ObjectWorld.h"

namespace
{
// Object types (oParent, its child oChild, and oOther) and a running room.
class With : public ObjectWorld
{
protected:
    static constexpr int32_t kParent = 0, kChild = 1, kOther = 2;
    CInstance* self = nullptr;
    CInstance* other = nullptr;

    // The order matters: AddType inserts into the object hash, which must exist by then, and Spawn
    // adds to Run_Room. The parent type is registered before its child because AddType looks the
    // parent up on the spot.
    void SetUp() override
    {
        ObjectWorld::SetUp();
        Object_Init();
        AddType(kParent, -1);
        AddType(kChild, kParent);
        AddType(kOther, -1);
        Run_Room = new CRoom();
        self = Spawn(kOther, 100000);
        // A struct rather than a room instance, so walking the room does not count it. The global
        // variable keeps it reachable for the collector.
        other = AsInstance(NewStruct());
        Store(g_pGlobal, "keepOther", AsObject(other));
    }
    // The change and activation lists are global, so they are emptied here; otherwise pointers to
    // this test's instances would reach the next test.
    void TearDown() override
    {
        delete Run_Room;
        Run_Room = nullptr;
        g_InstanceChangeArray.Clear();
        g_InstanceActivateDeactive.Clear();
        ObjectWorld::TearDown();
        FINALIZE_Object_Main();
    }

    // A parent of -1 means none; any other parent must have been added already, since its pointer
    // is fetched once and stored.
    static void AddType(int32_t index, int32_t parent)
    {
        auto* type = new CObjectVT(index);
        type->m_ParentIndex = parent;
        type->m_pParent = Object_GetType(parent);
        g_ObjectHash->Insert(uint32_t(index), type);
        ++g_ObjectNumber;
    }

    // Needs a running room. The order of the calls becomes the order of the room's instances,
    // which the checks on visiting order rely on.
    static CInstance* Spawn(int32_t objectIndex, int32_t id)
    {
        auto* instance = new CInstance(0, 0, id, objectIndex, true);
        Run_Room->AddInstance(instance);
        return instance;
    }

    // The selves the body saw, each with the other it saw being the block's starting self.
    std::vector<CInstance*> Visits(const RValue& target, int32_t* count = nullptr)
    {
        // Copied first because the block changes the self member while it runs.
        CInstance* const startSelf = self;
        std::vector<CInstance*> seen;
        {
            WithBlock with(self, other, target);
            // Read before the first Next, so it is the number of targets found, not the number
            // visited so far.
            if (count) *count = with.Count();
            while (with.Next())
            {
                EXPECT_EQ(other, startSelf);
                seen.push_back(self);
            }
        }
        return seen;
    }
    std::vector<CInstance*> Visits(double target, int32_t* count = nullptr)
    {
        return Visits(Real(target).v, count);
    }
};

TEST_F(With, SingleTargetsRunOnceAndRestoreSelfAndOther)
{
    CInstance* const startSelf = self;
    CInstance* const startOther = other;
    QXObjectBase* structure = NewStruct();
    Store(g_pGlobal, "keepStruct", structure);
    CInstance* live = Spawn(kParent, 100001);
    CInstance* marked = Spawn(kParent, 100002);
    // The flags are set after Spawn, so both instances are in the room under valid ids and it is
    // the flag alone that rules them out.
    marked->m_InstFlags |= INSTANCE_MARKED;
    CInstance* deactivated = Spawn(kParent, 100003);
    deactivated->m_InstFlags |= INSTANCE_DEACTIVATED;

    struct Case
    {
        const char* name;
        TestValue target;
        int32_t count;
        CInstance* visited;
    } cases[] = {
        {"struct", TestValue(), 1, AsInstance(structure)},
        {"self", Real(-1), 1, startSelf},
        {"self as -6", Int32(-6), 1, startSelf},
        {"other", Int64(-2), 1, startOther},
        {"instance id", Str("100001"), 1, live},
        {"marked instance id", Real(100002), 0, nullptr},
        {"deactivated instance id", Real(100003), 0, nullptr},
        {"missing instance id", Real(100009), 0, nullptr},
        {"empty object value", TestValue(), 0, nullptr},
    };
    // These two rows are filled in by position, so adding or moving rows above them means changing
    // the indices. They start as undefined, which holds nothing that would need releasing.
    cases[0].target.v = ObjectValueOf(structure);
    cases[8].target.v = ObjectValueOf(nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // No case expects -99, so a count that was never written shows up as a failure.
        int32_t count = -99;
        std::vector<CInstance*> seen = Visits(c.target.v, &count);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(seen, c.visited ? std::vector<CInstance*>{c.visited} : std::vector<CInstance*>{});
        EXPECT_EQ(self, startSelf);
        EXPECT_EQ(other, startOther);
    }
}

TEST_F(With, NestedBlocksEachRestoreTheirOwn)
{
    QXObjectBase* outer = NewStruct();
    QXObjectBase* inner = NewStruct();
    Store(g_pGlobal, "outer", outer);
    Store(g_pGlobal, "inner", inner);
    CInstance* const startSelf = self;
    CInstance* const startOther = other;
    int innerRuns = 0;
    // Each block lives in its loop's init statement, so it is destroyed when that loop ends. With
    // S and O as the starting self and other, the pair goes from (S, O) to (outer, S) to (inner,
    // outer), then back to (outer, S) and finally (S, O).
    for (WithBlock a(self, other, ObjectValueOf(outer)); a.Next();)
    {
        for (WithBlock b(self, other, ObjectValueOf(inner)); b.Next();)
        {
            EXPECT_EQ(AsObject(self), inner);
            EXPECT_EQ(AsObject(other), outer);
            ++innerRuns;
        }
        EXPECT_EQ(AsObject(self), outer);
        EXPECT_EQ(other, startSelf);
    }
    EXPECT_EQ(innerRuns, 1);
    EXPECT_EQ(self, startSelf);
    EXPECT_EQ(other, startOther);
}

TEST_F(With, TargetsThatDenoteNothingOrCannotBeTargets)
{
    Spawn(kParent, 100001);
    CInstance* const startSelf = self;
    CInstance* const startOther = other;
    // A count of -1 and a count of 0 both give no visits and raise no error, but the two results
    // are kept distinct. 57 is neither a registered type index nor the id of a spawned instance.
    const struct
    {
        double target;
        int32_t count;
    } nothing[] = {{-4, -1}, {-5, -1}, {-7, -1}, {-8, 0}, {-9, 0}, {-10, 0}, {57, 0}};
    for (const auto& c : nothing)
    {
        SCOPED_TRACE(c.target);
        int32_t count = -99;
        EXPECT_TRUE(Visits(c.target, &count).empty());
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(self, startSelf);
        EXPECT_EQ(other, startOther);
    }

    TestValue array = Kind(VALUE_ARRAY);
    TestValue undefined = Kind(VALUE_UNDEFINED);
    // These kinds raise an error instead of counting as empty. If a constructor throws, its
    // object's destructor does not run, so self and other must still be right without it. The text
    // starts empty, so a missing error fails the comparison too.
    for (const RValue* target : {&array.v, &undefined.v})
    {
        std::string raised;
        try
        {
            Visits(*target);
        }
        catch (const QXKSCException& e)
        {
            raised = e.Message();
        }
        EXPECT_EQ(raised, "invalid with reference");
        EXPECT_EQ(self, startSelf);
        EXPECT_EQ(other, startOther);
    }
}

TEST_F(With, ABodyThatThrowsFreesTheListAndRestores)
{
    for (int32_t id = 100001; id <= 100003; ++id)
        Spawn(kParent, id);
    CInstance* const startSelf = self;
    CInstance* const startOther = other;
    // Taken after the spawns, so only memory obtained by the block and its body can make a
    // difference.
    const int64_t heapBefore = MemoryManager::m_InUse;
    int runs = 0;
    EXPECT_THROW(
        {
            for (WithBlock with(self, other, int32_t(kParent)); with.Next();)
                if (++runs == 2) throw std::runtime_error("body failed");
        },
        std::runtime_error);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(MemoryManager::m_InUse, heapBefore) << "the target list was not freed";
    EXPECT_EQ(self, startSelf);
    EXPECT_EQ(other, startOther);
}

TEST_F(With, InstancesOfAnObjectAreVisitedOnceEachLastFirst)
{
    CInstance* first = Spawn(kParent, 100001);
    CInstance* second = Spawn(kChild, 100002); // through its parent's list
    CInstance* third = Spawn(kParent, 100003);
    Spawn(kParent, 100004)->m_InstFlags |= INSTANCE_MARKED;
    Spawn(kOther, 100005);

    // A pending type change to exactly the index counts once; a child's change under its own
    // index does not.
    CInstance* changed = Spawn(kOther, 100006);
    // The instance was built as kOther and only its index is overwritten, so it is the entry in
    // the change array that lets it be found as a kParent.
    changed->m_ObjectIndex = kParent;
    g_InstanceChangeArray.AddUnique(changed);
    g_InstanceChangeArray.AddUnique(third);
    CInstance* changedChild = Spawn(kOther, 100007);
    changedChild->m_ObjectIndex = kChild;
    g_InstanceChangeArray.AddUnique(changedChild);

    std::vector<CInstance*> seen;
    CInstance* created = nullptr;
    int32_t count = 0;
    {
        WithBlock with(self, other, Real(kParent).v);
        // The target value is a temporary that is gone after this statement, so the loop below
        // runs without it.
        count = with.Count();
        while (with.Next())
        {
            seen.push_back(self);
            // The changes below happen once, during the visit to third, while changed, second and
            // first are still pending.
            if (created) continue;
            created = Spawn(kParent, 100010); // not visited
            // Targets are fixed at the start: one deactivated and one marked for removal in the
            // body are still visited when their turn comes.
            first->SetDeactivated(true);
            second->m_InstFlags |= INSTANCE_MARKED;
        }
    }
    // Undone before the walk over the whole room, which would otherwise leave these two out and
    // change its count.
    first->SetDeactivated(false);
    second->m_InstFlags &= ~INSTANCE_MARKED;
    EXPECT_EQ(count, 4);
    // The collection ends up as first, second, changed, third, because third is met again in the
    // change array; it is then walked backwards. 100004 is marked, 100005 has another type and
    // 100007 changed only to the child index, so four remain.
    EXPECT_EQ(seen, (std::vector<CInstance*>{third, changed, second, first}))
        << "an instance met twice moves to the end of the collection";

    // All instances of the room, last of the active list first, the marked one left out.
    std::vector<CInstance*> all = Visits(-3, &count);
    // The starting self, 100001 to 100003, 100005 to 100007 and 100010 make eight.
    EXPECT_EQ(count, 8);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), created);
    EXPECT_EQ(all.back(), self);

    delete Run_Room;
    Run_Room = nullptr;
    EXPECT_TRUE(Visits(-3, &count).empty());
    EXPECT_EQ(count, 0) << "no running room";
    Run_Room = new CRoom();
}
} // namespace

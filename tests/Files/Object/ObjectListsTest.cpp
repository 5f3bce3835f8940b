// The target walk over instances and the per-event object lists with the collision pairs.
#include <gtest/gtest.h>

#include <functional>

#include "Files/Instance/ObjectBase.h"
#include "support/ObjectFile.h"

namespace
{
constexpr int32_t P = 0, Q = 1, Z = 2;

class TargetWalk : public ObjectFileWorld
{
protected:
    void SetUp() override
    {
        ObjectFileWorld::SetUp();
        ASSERT_TRUE(LoadObjects({Obj("P"), Obj("Q", P), Obj("Z")}));
    }

    static std::vector<CInstance*> Walk(int32_t target, bool includeDeactivated = false,
                                        CInstance* self = nullptr, CInstance* other = nullptr)
    {
        std::vector<CInstance*> out;
        for (WithObjIterator it(target, self, other, includeDeactivated); *it; it.Next())
            out.push_back(*it);
        return out;
    }
};

using Instances = std::vector<CInstance*>;
} // namespace

// An object target walks the type's recursive list in the order instances were added, then the
// instances changed to exactly that type, then pending activations of exactly that type, then
// (when asked) deactivated instances of the type or a descendant.
TEST_F(TargetWalk, ObjectTargetsInOrder)
{
    CInstance* p1 = Spawn(P, 100001, 5);
    CInstance* q1 = Spawn(Q, 100002, 1);
    CInstance* p2 = Spawn(P, 100003, 3);
    EXPECT_EQ(Walk(P), (Instances{p1, q1, p2}));
    EXPECT_EQ(Walk(Q), (Instances{q1}));
    EXPECT_EQ(Walk(Z), Instances{});
    EXPECT_EQ(Walk(99), Instances{});
    EXPECT_EQ(Walk(-4), Instances{});

    // p2 changed to Q in this step: still on P's lists, and found for Q through the change list.
    p2->m_ObjectIndex = Q;
    g_InstanceChangeArray.AddUnique(p2);
    EXPECT_EQ(Walk(Q), (Instances{q1, p2}));
    EXPECT_EQ(Walk(P), (Instances{p1, q1, p2}));

    // A pending activation of exactly Q; it does not count for P.
    auto* waking = new CInstance(0, 0, 100004, Q, false);
    g_InstanceActivateDeactive.AddUnique(waking);
    EXPECT_EQ(Walk(Q), (Instances{q1, p2, waking}));
    EXPECT_EQ(Walk(P), (Instances{p1, q1, p2}));
    g_InstanceActivateDeactive.Clear();
    delete waking;

    // A deactivated Q, off the type lists and on the room's deactivated list.
    CInstance* sleeper = Spawn(Q, 100005);
    Run_Room->RemoveDeadInstance(sleeper);
    sleeper->m_pObject->RemoveInstance(sleeper);
    sleeper->m_InstFlags |= INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVE_LIST;
    Run_Room->m_Deactive = {sleeper, sleeper, 1};
    EXPECT_EQ(Walk(P), (Instances{p1, q1, p2}));
    EXPECT_EQ(Walk(P, true), (Instances{p1, q1, p2, sleeper}));
    EXPECT_EQ(Walk(Q, true), (Instances{q1, p2, sleeper}));
    EXPECT_EQ(Walk(Z, true), Instances{});
    Run_Room->m_Deactive = {};
    CInstance::ms_ID2Instance->Delete(uint32_t(sleeper->m_ID), eDelete_Keep);
    delete sleeper;
}

// The other targets: self, other, every active instance by depth, the global object, an id
// (whatever the instance's flags), and targets that name nothing.
TEST_F(TargetWalk, OtherTargets)
{
    CInstance* a = Spawn(P, 100001, 5);
    CInstance* b = Spawn(Q, 100002, 1);
    CInstance* c = Spawn(Z, 100003, 3);
    EXPECT_EQ(Walk(-1, false, a, b), Instances{a});
    EXPECT_EQ(Walk(-2, false, a, b), Instances{b});
    EXPECT_EQ(Walk(-3), (Instances{b, c, a}));
    EXPECT_EQ(Walk(-5), Instances{AsInstance(g_pGlobal)});
    a->m_InstFlags |= INSTANCE_MARKED | INSTANCE_DEACTIVATED;
    EXPECT_EQ(Walk(100001), Instances{a});
    a->m_InstFlags &= ~(INSTANCE_MARKED | INSTANCE_DEACTIVATED);
    EXPECT_EQ(Walk(100099), Instances{});
    EXPECT_EQ(Walk(-1), Instances{});

    CRoom* room = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Walk(-3), Instances{});
    Run_Room = room;
}

// A walk over an object with a long pending activation list (long enough that the walk sorts it
// by object): the pending instances of exactly that object in list order, the same as reading
// every entry in turn, also when the list or the instances' types change before or during the
// walk.
TEST_F(TargetWalk, LongPendingActivationListInListOrder)
{
    constexpr int32_t kPending = 600, kSpare = 500;
    constexpr int32_t kKinds[] = {P, Q, Z};
    std::vector<CInstance*> made;
    auto fill = [&]
    {
        for (int32_t i = 0; i < kPending; ++i)
        {
            made.push_back(new CInstance(0, 0, 200000 + i, kKinds[i % 3], false));
            g_InstanceActivateDeactive.AddUnique(made.back());
        }
        // Unlisted ones for the changes to list (making an instance writes its type).
        for (int32_t i = 0; i < kSpare; ++i)
            made.push_back(new CInstance(0, 0, 300000 + i, kKinds[i % 3], false));
    };
    auto empty = [&]
    {
        g_InstanceActivateDeactive.Clear();
        g_InstanceChangeArray.Clear();
        g_InstanceChangeDepth.Clear();
        for (CInstance* instance : made)
            delete instance;
        made.clear();
    };
    // Slot 399 holds a P, 401 a Z, 402 a P (P, Q, Z in turn).
    const struct
    {
        const char* name;
        int32_t after; // visits before the change; -1: before the walk, once P's walk was recorded
        std::function<void()> change;
    } cases[] = {
        {"nothing changes", 3, [] {}},
        {"a later P leaves the list", 3, [&] { g_InstanceActivateDeactive.Remove(made[399]); }},
        {"a later Z becomes P", 3, [&] { made[401]->ChangeObjectIndex(P); }},
        {"a later P becomes Q", 3, [&] { made[402]->ChangeObjectIndex(Q); }},
        {"a P is appended", 3, [&] { g_InstanceActivateDeactive.AddUnique(made[kPending]); }},
        {"the list is refilled backwards", 3,
         [&]
         {
             g_InstanceActivateDeactive.Clear();
             for (int32_t i = kPending - 1; i >= 10; --i)
                 g_InstanceActivateDeactive.AddUnique(made[size_t(i)]);
         }},
        {"a Z becomes P between walks", -1,
         [&]
         {
             made[401]->ChangeObjectIndex(P);
             g_InstanceChangeArray.Clear(); // as after the step's type changes
         }},
        {"many appended between walks", -1,
         [&]
         {
             for (int32_t i = 0; i < 300; ++i)
                 g_InstanceActivateDeactive.AddUnique(made[size_t(kPending + i)]);
         }},
        {"holes then compaction between walks", -1,
         [&]
         {
             for (int32_t i = 0; i < kPending; i += 2)
                 g_InstanceActivateDeactive.Remove(made[size_t(i)]);
             size_t spare = kPending;
             while (g_InstanceActivateDeactive.m_Used < g_InstanceActivateDeactive.m_Capacity &&
                    spare + 1 < made.size())
                 g_InstanceActivateDeactive.AddUnique(made[spare++]);
             EXPECT_EQ(g_InstanceActivateDeactive.m_Used, g_InstanceActivateDeactive.m_Capacity);
             g_InstanceActivateDeactive.AddUnique(made[spare]); // compacts
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Expected: every entry read in turn, with the change made at the same visit.
        fill();
        if (c.after < 0) c.change();
        std::vector<int32_t> expected; // ids: the instances are made anew for the walk
        const PendingInstanceList& list = g_InstanceActivateDeactive;
        for (int32_t i = 0; i < list.m_Used; ++i)
        {
            if (!list.m_pItems[i] || list.m_pItems[i]->m_ObjectIndex != P) continue;
            expected.push_back(list.m_pItems[i]->m_ID);
            if (int32_t(expected.size()) == c.after) c.change();
        }
        empty();

        fill();
        EXPECT_EQ(Walk(P).size(), size_t(kPending / 3));
        if (c.after < 0) c.change();
        std::vector<int32_t> seen;
        for (WithObjIterator it(P, nullptr, nullptr, false); *it; it.Next())
        {
            seen.push_back((*it)->m_ID);
            if (int32_t(seen.size()) == c.after) c.change();
        }
        EXPECT_EQ(seen, expected);
        empty();
    }
}

namespace
{
class EventLists : public ObjectFileWorld
{
protected:
    static std::vector<int32_t> Listed(int32_t type, int32_t subtype)
    {
        const int32_t* items = nullptr;
        const int32_t count = Object_EventList(type, subtype, &items);
        return std::vector<int32_t>(items, items + count);
    }
    static uint32_t PairFlag(int32_t index)
    {
        return Object_GetType(index)->m_Flags & OBJECT_TYPE_COLLISION_PAIR;
    }
};
} // namespace

// Each listed (type, subtype) holds the indices with the event, own or inherited, ascending;
// subtypes past the built ranges, collision, trigger and clean-up events are not listed. Key
// events are listed for every key code up to 255.
TEST_F(EventLists, ListsCoverTheBuiltRanges)
{
    ASSERT_TRUE(
        LoadObjects({Obj("A", -1,
                         {Ev(3, 0, 0), Ev(2, 12, 0), Ev(2, 13, 0), Ev(8, 77, 0), Ev(8, 78, 0), Ev(11, 0, 0),
                          Ev(12, 0, 0), Ev(4, 2, 0), Ev(14, 0, 0), Ev(14, 1, 0), Ev(7, 4, std::nullopt),
                          Ev(5, 128, 0), Ev(5, 129, 0), Ev(10, 255, 0), Ev(6, 129, 0)}),
                     std::nullopt, Obj("C", -1, {Ev(3, 16, 1), Ev(3, 17, 1), Ev(3, 0, 1)}), Obj("B", 0)}));
    Create_Object_Lists();
    using Indices = std::vector<int32_t>;
    struct Case
    {
        int32_t type, subtype;
        Indices listed;
    };
    for (const Case& c :
         {Case{3, 0, {0, 2, 3}}, Case{2, 12, {0, 3}},   Case{2, 13, {}},    Case{8, 77, {0, 3}},
          Case{8, 78, {}},       Case{11, 0, {}},       Case{12, 0, {}},    Case{4, 2, {}},
          Case{14, 0, {0, 3}},   Case{14, 1, {}},       Case{7, 4, {0, 3}}, Case{5, 128, {0, 3}},
          Case{5, 129, {0, 3}},  Case{10, 255, {0, 3}}, Case{6, 129, {}},   Case{3, 16, {2}},
          Case{3, 17, {}},       Case{-1, 0, {}},       Case{15, 0, {}},    Case{3, 256, {}},
          Case{3, -1, {}}})
        EXPECT_EQ(Listed(c.type, c.subtype), c.listed) << c.type << ", " << c.subtype;

    // A rebuild follows changes to the tables.
    Object_GetType(3)->ClearParentEvents();
    Create_Object_Lists();
    EXPECT_EQ(Listed(3, 0), (Indices{0, 2}));
}

// Pairs are built only with physics or classification bit 57; a pair is listed once, in the
// order found first; without pairs both types are still marked.
TEST_F(EventLists, CollisionPairs)
{
    struct Case
    {
        const char* what;
        std::vector<PackEvent> aEvents, bEvents;
        bool physics;
        uint64_t classifications;
        std::vector<std::pair<int32_t, int32_t>> pairs;
        bool bMarked;
    };
    const uint64_t bit57 = 1ull << 57;
    const Case cases[] = {
        {"only B with A", {}, {Ev(4, 0, 0)}, false, ~0ull, {{1, 0}}, true},
        {"both ways", {Ev(4, 1, 0)}, {Ev(4, 0, 0)}, false, bit57, {{0, 1}}, true},
        {"self", {Ev(4, 0, 0)}, {}, false, bit57, {{0, 0}}, false},
        {"neither physics nor bit 57", {Ev(4, 1, 0)}, {}, false, ~bit57, {}, true},
        {"physics without bit 57", {Ev(4, 1, 0)}, {}, true, 0, {{0, 1}}, true},
    };
    const uint64_t saved = g_FunctionClassifications;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PackObject third = Obj("C");
        third.usesPhysics = c.physics;
        ASSERT_TRUE(LoadObjects({Obj("A", -1, c.aEvents), Obj("B", -1, c.bEvents), third}));
        g_FunctionClassifications = c.classifications;
        Create_Object_Lists();
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (int32_t k = 0; k < obj_col_numb; ++k)
        {
            pairs.emplace_back(obj_col_pairs[k].m_First, obj_col_pairs[k].m_Second);
            EXPECT_EQ(obj_col_pairs[k].m_pFirst, Object_GetType(obj_col_pairs[k].m_First));
            EXPECT_EQ(obj_col_pairs[k].m_pSecond, Object_GetType(obj_col_pairs[k].m_Second));
            EXPECT_EQ(obj_col_pairs[k].m_Active, 1);
        }
        EXPECT_EQ(pairs, c.pairs);
        EXPECT_TRUE(PairFlag(0));
        EXPECT_EQ(PairFlag(1) != 0, c.bMarked);
        EXPECT_FALSE(PairFlag(2));
    }
    g_FunctionClassifications = saved;
}

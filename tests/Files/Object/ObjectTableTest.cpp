// Inheritance and collision widening over P <- Q <- R (R's parent Q, Q's parent P) with a type X
// that collides with them, ancestry, and deleting a type from the middle of the hierarchy.
#include <gtest/gtest.h>

#include <vector>

#include "Files/Event/Event_Class.h"
#include "Files/Room/Room_Layers.h"
#include "support/ObjectFile.h"

namespace
{
constexpr int32_t P = 0, Q = 1, R = 2, X = 3, Y = 4;

class ObjectTable : public ObjectFileWorld
{
protected:
    // P: step, begin step and end step; Q: its own begin step; R: its own step. X collides with
    // P (and, with `xHasQ`, with Q); Y is X's child.
    void Load(bool xHasQ)
    {
        std::vector<PackEvent> xEvents = {Ev(4, P, 6)};
        if (xHasQ) xEvents.push_back(Ev(4, Q, 7));
        ASSERT_TRUE(
            LoadObjects({Obj("P", -1, {Ev(3, 0, 0), Ev(3, 1, 1), Ev(3, 2, 2)}), Obj("Q", P, {Ev(3, 1, 3)}),
                         Obj("R", Q, {Ev(3, 0, 4)}), Obj("X", -1, xEvents), Obj("Y", X)}));
    }
    static CObjectVT* T(int32_t index) { return Object_GetType(index); }
    // The instances of a list in its order, checked against its count and back links.
    static std::vector<CInstance*> Listed(const SLinkedList& list)
    {
        std::vector<CInstance*> out;
        const SLinkedListNode* previous = nullptr;
        for (const SLinkedListNode* node = list.m_pFirst; node; previous = node, node = node->m_pNext)
        {
            EXPECT_EQ(node->m_pPrev, previous);
            out.push_back(node->m_pObj);
        }
        EXPECT_EQ(list.m_pLast, previous);
        EXPECT_EQ(int32_t(out.size()), list.m_Count);
        return out;
    }
};
} // namespace

// Own events win; missing ones come from the nearest ancestor that has them, as the same CEvent.
TEST_F(ObjectTable, OwnAndInheritedEvents)
{
    Load(false);
    CEvent* pStep = T(P)->GetEventDirect(3, 0);
    ASSERT_NE(pStep, nullptr);

    EXPECT_EQ(T(Q)->GetEventRecursive(3, 0), pStep); // inherited: the same event
    EXPECT_EQ(T(Q)->GetEventDirect(3, 0), nullptr);  // ... but not Q's own
    EXPECT_NE(T(R)->GetEventRecursive(3, 0), pStep); // R's own step wins
    EXPECT_EQ(T(R)->GetEventRecursive(3, 0), T(R)->GetEventDirect(3, 0));
    EXPECT_EQ(T(R)->GetEventRecursive(3, 1), T(Q)->GetEventDirect(3, 1)); // Q before P
    EXPECT_EQ(T(R)->GetEventRecursive(3, 2), T(P)->GetEventDirect(3, 2)); // then P
    EXPECT_EQ(T(R)->GetEventRecursive(3, 1)->m_OwnerObjectID, Q);
    EXPECT_EQ(T(P)->GetEventRecursive(3, 1)->m_OwnerObjectID, P);
    EXPECT_EQ(T(X)->GetEventRecursive(3, 0), nullptr);

    // Clearing the inherited entries leaves the own ones.
    T(R)->ClearParentEvents();
    EXPECT_NE(T(R)->GetEventRecursive(3, 0), nullptr);
    EXPECT_EQ(T(R)->GetEventRecursive(3, 1), nullptr);
    T(R)->CopyParentEvents();
    EXPECT_EQ(T(R)->GetEventRecursive(3, 1), T(Q)->GetEventDirect(3, 1));
}

// X's collision event with P answers Q and R as well; with X's own event for Q, Q and R take
// that one. X's child Y takes X's widened entries. Every expanded type carries 0x40.
TEST_F(ObjectTable, CollisionEventsWidenToDescendants)
{
    for (bool xHasQ : {false, true})
    {
        SCOPED_TRACE(xHasQ);
        Load(xHasQ);
        CEvent* withP = T(X)->GetEventDirect(4, P);
        CEvent* forQ = xHasQ ? T(X)->GetEventDirect(4, Q) : withP;
        ASSERT_NE(withP, nullptr);
        ASSERT_NE(forQ, nullptr);
        EXPECT_EQ(T(X)->GetEventRecursive(4, Q), forQ);
        EXPECT_EQ(T(X)->GetEventRecursive(4, R), forQ);
        EXPECT_EQ(T(X)->GetEventRecursive(4, X), nullptr);
        for (int32_t other : {P, Q, R})
            EXPECT_EQ(T(Y)->GetEventRecursive(4, other), T(X)->GetEventRecursive(4, other)) << other;
        for (int32_t type : {P, Q, R, X, Y})
            EXPECT_TRUE(T(type)->m_Flags & OBJECT_TYPE_COLLISIONS_EXPANDED) << type;
    }
}

TEST_F(ObjectTable, DescentFollowsTheParentIndices)
{
    Load(false);
    struct Case
    {
        int32_t type, ancestor;
        bool descends;
    };
    for (const Case& c : {Case{R, Q, true}, Case{R, P, true}, Case{Q, P, true}, Case{P, R, false},
                          Case{Q, Q, false}, Case{R, X, false}, Case{Y, X, true}, Case{R, -1, false}})
        EXPECT_EQ(T(c.type)->IsDecendentOf(c.ancestor), c.descends) << c.type << " of " << c.ancestor;

    // A loop made after loading is walked a bounded number of steps.
    T(P)->m_ParentIndex = R;
    EXPECT_FALSE(T(R)->IsDecendentOf(X));
    EXPECT_TRUE(T(P)->IsDecendentOf(Q));
    T(P)->m_ParentIndex = -1;
}

// The instance lists of a type and its ancestors; deleting Q unlinks it from P and R, takes its
// and R's instances off P's list, and leaves R its inherited events.
TEST_F(ObjectTable, DeletingATypeCutsItsLinks)
{
    Load(false);
    CInstance* p = Spawn(P, 100001);
    CInstance* q = Spawn(Q, 100002);
    CInstance* r = Spawn(R, 100003);
    EXPECT_EQ(T(P)->m_InstancesRecursive.m_Count, 3);
    EXPECT_EQ(T(Q)->m_InstancesRecursive.m_Count, 2);
    EXPECT_EQ(T(P)->m_Instances.m_Count, 1);
    CEvent* inherited = T(R)->GetEventRecursive(3, 1);

    Object_Delete(Q);
    EXPECT_EQ(T(Q), nullptr);
    EXPECT_EQ(T(P)->m_Children.FindCheckKey(Q), nullptr);
    EXPECT_EQ(T(R)->m_pParent, nullptr);
    EXPECT_EQ(T(R)->m_ParentIndex, -1);
    EXPECT_EQ(T(R)->GetEventRecursive(3, 1), inherited);
    EXPECT_EQ(inherited->m_OwnerObjectID, Q);
    ASSERT_EQ(T(P)->m_InstancesRecursive.m_Count, 1);
    EXPECT_EQ(T(P)->m_InstancesRecursive.m_pFirst->m_pObj, p);
    EXPECT_EQ(q->m_pObject, nullptr);
    EXPECT_EQ(r->m_pObject, T(R));

    // Later removals touch only the remaining types.
    T(R)->RemoveInstance(r);
    EXPECT_EQ(T(R)->m_InstancesRecursive.m_Count, 0);
}

// Instances that point at a type without being on its instance lists name no type once it is
// deleted, so that removing them later touches nothing freed: a helper instance made without
// joining the lists, a deactivated instance (off the lists until it is activated again), and an
// instance whose change from the type is not yet relinked (the type's lists still hold it).
TEST_F(ObjectTable, DeletingATypeForgetsItInInstancesOffItsLists)
{
    Load(false);
    CInstance* helper = new CInstance(0, 0, 0, X, false);
    CInstance* asleep = Spawn(X, 100001);
    asleep->SetDeactivated(true);
    Run_Room->UpdateActive();
    CInstance* changing = Spawn(X, 100002);
    changing->ChangeObjectIndex(P);
    ASSERT_EQ(helper->m_pObject, T(X));
    ASSERT_EQ(asleep->m_pObject, T(X));
    ASSERT_EQ(changing->m_pOldObject, T(X));
    ASSERT_EQ(T(X)->m_Instances.m_Count, 1);

    Object_Delete(X);
    EXPECT_EQ(helper->m_pObject, nullptr);
    EXPECT_EQ(asleep->m_pObject, nullptr);
    EXPECT_EQ(changing->m_pOldObject, nullptr);
    EXPECT_EQ(changing->m_pObject, T(P));

    // Activated again, the instance joins no type's lists.
    asleep->SetDeactivated(false);
    Run_Room->UpdateActive();
    EXPECT_EQ(asleep->m_pObject, nullptr);

    // The change is relinked onto P's lists alone; the helper is freed, the others with the room.
    changing->RelinkObjectTypes();
    EXPECT_EQ(T(P)->m_Instances.m_Count, 1);
    EXPECT_EQ(T(P)->m_InstancesRecursive.m_Count, 1);
    delete helper;
}

// Instances of R and Q leave their lists from the back, every other one: each removal reads only
// the instance's own nodes (one per list holding it; a search from the head would read the whole
// list), and every list keeps the others in the order they were added.
TEST_F(ObjectTable, RemovalReadsOnlyTheInstancesOwnNodes)
{
    Load(false);
    constexpr int32_t kCount = 3000;
    std::vector<CInstance*> made, kept, keptQ, keptR;
    for (int32_t i = 0; i < kCount; ++i)
        made.push_back(Spawn(i % 3 ? R : Q, 100001 + i));
    const int64_t read = g_InstanceListNodesRead;
    for (int32_t i = kCount - 1; i >= 0; --i)
        if (i % 2) made[i]->m_pObject->RemoveInstance(made[i]);
    // An instance of R has four nodes (its own list, the recursive lists of R, Q and P) and its
    // removal reads 4 + 3 + 2 + 1 of them.
    EXPECT_LE(g_InstanceListNodesRead - read, 10 * kCount / 2);
    for (int32_t i = 0; i < kCount; i += 2)
    {
        kept.push_back(made[i]);
        (i % 3 ? keptR : keptQ).push_back(made[i]);
    }
    EXPECT_EQ(Listed(T(P)->m_InstancesRecursive), kept);
    EXPECT_EQ(Listed(T(Q)->m_InstancesRecursive), kept);
    EXPECT_EQ(Listed(T(R)->m_InstancesRecursive), keptR);
    EXPECT_EQ(Listed(T(Q)->m_Instances), keptQ);
    EXPECT_EQ(Listed(T(R)->m_Instances), keptR);
    EXPECT_EQ(Listed(T(P)->m_Instances), std::vector<CInstance*>{});
}

// An instance listed twice loses its first node on each list first (its own node or an
// engine-heap one); when it goes away, no list keeps a node of it.
TEST_F(ObjectTable, TwiceListedInstanceLeavesNoNodeBehind)
{
    Load(false);
    CInstance* a = Spawn(R, 100001);
    CInstance* b = Spawn(R, 100002);
    T(R)->AddInstance(a);
    using Instances = std::vector<CInstance*>;
    EXPECT_EQ(Listed(T(R)->m_Instances), (Instances{a, b, a}));
    EXPECT_EQ(Listed(T(P)->m_InstancesRecursive), (Instances{a, b, a}));

    T(R)->RemoveInstance(a);
    EXPECT_EQ(Listed(T(R)->m_Instances), (Instances{b, a}));
    EXPECT_EQ(Listed(T(Q)->m_InstancesRecursive), (Instances{b, a}));

    // Listed twice again: the removal takes the earlier node, whichever block holds it.
    T(R)->AddInstance(a);
    const SLinkedListNode* newest = T(R)->m_Instances.m_pLast;
    T(R)->RemoveInstance(a);
    EXPECT_EQ(Listed(T(R)->m_Instances), (Instances{b, a}));
    EXPECT_EQ(T(R)->m_Instances.m_pLast, newest);

    T(R)->AddInstance(a);
    CLayerManager::RemoveInstance(Run_Room, a);
    Run_Room->RemoveDeadInstance(a);
    // Out of the id map too: a freed instance left there is what a later case's id finds.
    CInstance::ms_ID2Instance->Delete(uint32_t(a->m_ID), eDelete_Keep);
    delete a;
    for (const SLinkedList* list : {&T(R)->m_Instances, &T(R)->m_InstancesRecursive,
                                    &T(Q)->m_InstancesRecursive, &T(P)->m_InstancesRecursive})
        EXPECT_EQ(Listed(*list), Instances{b});
}

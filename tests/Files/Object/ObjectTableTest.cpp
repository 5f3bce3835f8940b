// Inheritance and collision widening over P <- Q <- R (R's parent Q, Q's parent P) with a type X
// that collides with them, ancestry, and deleting a type from the middle of the hierarchy.
#include <gtest/gtest.h>

#include "Files/Event/Event_Class.h"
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

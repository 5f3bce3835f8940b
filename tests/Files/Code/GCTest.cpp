// The generational collector as scenarios: switches, the policy on the test clock, generations,
// the write barrier, promotion and compaction, dispose methods; the context stack, the hand-over
// lists, the handled-instance set, partial marks and variable names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <cstddef>
#include <string>
#include <vector>

#include "Files/Code/Error.h"
#include "Files/Instance/Array.h"
#include "Files/Javascript/JS_Properties.h"
#include "Platform/MemoryLimit.h"
#include "Platform/MemoryManager.h"
#include "support/ObjectWorld.h"
#include "support/ScopedOverride.h"

namespace
{
using Collector = ObjectWorld;

// Registered objects in slot order.
std::vector<QXObjectBase*> LiveBySlot()
{
    // Freed objects leave null slots between live ones, so the walk goes over the whole capacity
    // and skips the gaps; stopping after the live count could miss objects in higher slots.
    std::vector<QXObjectBase*> live;
    for (int32_t i = 0; i < g_slotObjects.m_capacity; ++i)
        if (g_slotObjects.m_objects[i]) live.push_back(g_slotObjects.m_objects[i]);
    return live;
}

// What the dispose methods of a test saw.
int g_disposeCalls = 0;
// Holds a copy of the child's text, so a test can still compare it after the child has been freed.
std::string g_disposeSawChild;
// Null except while a test wants a dispose call to take time; RecordDispose moves the clock only
// when this is set.
TimingTestClock* g_clockToAdvance = nullptr;

// Looks up the child and its text while the collection is running, which shows whether the objects
// a dying struct reaches are still whole at that moment. A missing child leaves the recorded text
// unchanged, while a child without a string text sets it to empty.
void RecordDispose(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    ++g_disposeCalls;
    QXObjectBase* me = AsObject(self);
    RValue* child = me->FindValue("child");
    if (child && KIND_RValue(child) == VALUE_OBJECT)
    {
        RValue* text = child->pObj->FindValue("text");
        g_disposeSawChild = text && KIND_RValue(text) == VALUE_STRING ? RValue_Text(text) : "";
    }
    // The clock moves inside the dispose call, so the running collection measures these 600 us as
    // part of its own duration.
    if (g_clockToAdvance) g_clockToAdvance->now += 600;
}

// Makes new objects and stores them and the disposed struct itself in the global object.
void ResurrectingDispose(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    // The new objects are born during a collection and linked only from the global object, so they
    // live on only if the collector takes account of links made while disposing. "inner" hangs one
    // level deeper, to show that marking continues through "made".
    ++g_disposeCalls;
    QXObjectBase* made = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    made->Add("text", "made in dispose", 0);
    QXObjectBase* inner = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    inner->Add("text", "inner", 0);
    made->Add("inner", ObjectValueOf(inner), 0);
    g_pGlobal->Add("made", ObjectValueOf(made), 0);
    // Makes the struct reachable again after it was already found dead.
    g_pGlobal->Add("self", ObjectValueOf(AsObject(self)), 0);
}

// Counts before raising, so a test can tell that the method ran although it never returned
// normally.
void ThrowingDispose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    ++g_disposeCalls;
    QXError("dispose failed");
}

// A struct with a child holding a text and a dispose method running `routine`.
QXObjectBase* DisposableStruct(BuiltinRoutine routine, QXObjectBase** child = nullptr)
{
    // The returned struct is linked from nowhere, so it and the child are garbage at once, and the
    // next collection of generation 0 decides their fate. Callers that want it to live must store
    // it themselves.
    QXObjectBase* object = JS_NewPlainObject();
    QXObjectBase* kid = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    kid->Add("text", "child text", 0);
    object->Add("child", kid, 0);
    object->Add("payload", "kept", 0);
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_routine = routine;
    object->Add("dispose", method, 0);
    if (child) *child = kid;
    // Resetting here lets each use expect absolute counts, even when a test builds several structs
    // in a loop.
    g_disposeCalls = 0;
    g_disposeSawChild.clear();
    return object;
}
} // namespace

TEST_F(Collector, StepDoesNothingWhileOffAndOneForcedStepCollectsGenerationThree)
{
    g_fDoGC = false;
    int frame = g_GCframe;
    DoGenerationalGC(-1);
    EXPECT_EQ(g_GCframe, frame);
    EXPECT_FALSE(g_fDidGC);

    // The force flag overrides the disabled switch for a single step. That step takes its
    // generation from g_GenToCollect because -1 names none, then clears the flag, so the next step
    // with -1 is idle again.
    g_fForceSingleGC = true;
    g_GenToCollect = 3;
    DoGenerationalGC(-1);
    EXPECT_TRUE(g_fDidGC);
    EXPECT_EQ(g_LastGenCollected, 3);
    EXPECT_EQ(g_GCframe, frame + 1);
    EXPECT_FALSE(g_fForceSingleGC);

    DoGenerationalGC(-1);
    EXPECT_EQ(g_GCframe, frame + 1);
    DoGenerationalGC(7); // no such generation
    EXPECT_EQ(g_GCframe, frame + 1);
    g_fDoGC = true;
}

TEST_F(Collector, PolicyStaysOnGenerationZeroWhileCollectionsAreSmallAndShort)
{
    // Nothing in this test advances the clock, so duration cannot trigger an escalation and only
    // the number of touched objects counts.
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    for (int i = 0; i < 150; ++i)
        Store(g_pGlobal, ("m" + std::to_string(i)).c_str(), NewStruct());
    DoGenerationalGC(0);
    DoGenerationalGC(0);
    EXPECT_EQ(g_GCGens[0].m_touched, 151) << "the members and the container, through the barrier";
    EXPECT_EQ(g_GenToCollect, 0);

    // The earlier members are still alive and still barrier roots, so the next collection touches
    // all 250 members, which is above the limit of 200.
    for (int i = 150; i < 250; ++i)
        Store(g_pGlobal, ("m" + std::to_string(i)).c_str(), NewStruct());
    DoGenerationalGC(0);
    EXPECT_GT(g_GCGens[0].m_touched, 200);
    EXPECT_EQ(g_GenToCollect, 1) << "more than 200 touched and nothing freed: escalate";
}

TEST_F(Collector, PolicyEscalatesAfterACollectionLongerThanTheThreshold)
{
    TimingTestClock clock;
    Timing_SetTestClock(&clock);
    g_fIsJSProject = true;
    for (int i = 0; i < 10; ++i)
        Store(g_pGlobal, ("m" + std::to_string(i)).c_str(), NewStruct());
    // Baseline: ten live structs in no measured time must leave the choice at generation 0, so
    // that the later change can only come from the slow dispose.
    DoGenerationalGC(0);
    ASSERT_EQ(g_GenToCollect, 0);

    DisposableStruct(RecordDispose); // dead; its dispose takes 600 us of the test clock
    g_clockToAdvance = &clock;
    DoGenerationalGC(0);
    g_clockToAdvance = nullptr;
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_GCGens[0].m_duration, 600);
    // Rules out the other trigger: with the touched count within its limit, the 600 us alone cause
    // the escalation.
    EXPECT_LE(g_GCGens[0].m_touched, 200);
    EXPECT_EQ(g_GenToCollect, 1);
}

TEST_F(Collector, GenerationThreeObjectDiesOnlyInGenerationThreeCollections)
{
    // The only link to the old struct comes from a holder that is itself unreachable. The holder
    // goes in a young collection, yet the old struct stays, because a collection of a lower
    // generation leaves generation 3 objects alone even when nothing refers to them.
    QXObjectBase* old = NewStruct();
    old->m_generation = 3;
    QXObjectBase* holder = NewStruct();
    holder->Add("old", old, 0);
    for (int g : {0, 1, 2, 0, 1})
    {
        DoGenerationalGC(g);
        EXPECT_TRUE(Registered(old)) << "after a collection of generation " << g;
    }
    EXPECT_FALSE(Registered(holder));
    DoGenerationalGC(3);
    EXPECT_FALSE(Registered(old));
}

TEST_F(Collector, BarrierRootSurvivesYoungCollectionsUntilAnOlderOneFreesIt)
{
    // The generation is set before the object is stored, because the barrier judges a link by the
    // generations at the time it is made.
    QXObjectBase* old = NewStruct();
    old->m_generation = 2;
    Store(g_pGlobal, "old", old);
    QXObjectBase* child = NewStruct();
    Store(old, "child", child);
    EXPECT_TRUE(g_GCGens[0].IsRoot(child));
    EXPECT_TRUE(g_GCGens[1].IsRoot(old));
    // Overwriting the member does not take the child out of generation 0's root set. That stale
    // entry is now all that keeps it alive through the following young collections.
    old->Add("child", 0.0, 0); // the old object lets go

    for (int i = 0; i < 3; ++i)
        DoGenerationalGC(0);
    EXPECT_TRUE(Registered(child));
    // Collecting generation 1 does not honour the roots recorded for generation 0, so the child
    // dies. Its entry must leave the root set too, or the next young collection would start from a
    // freed object.
    DoGenerationalGC(1);
    EXPECT_FALSE(Registered(child));
    EXPECT_FALSE(g_GCGens[0].IsRoot(child));
    EXPECT_TRUE(Registered(old));
}

TEST_F(Collector, GenerationTwoAndThreeCollectionsPromote)
{
    QXObjectBase* young = NewStruct();
    QXObjectBase* middle = NewStruct();
    QXObjectBase* older = NewStruct();
    // Ages are assigned by hand to have one object in each of generations 0, 1 and 2 without
    // running the collections that would normally get them there.
    middle->m_generation = 1;
    older->m_generation = 2;
    Store(g_pGlobal, "young", young);
    Store(g_pGlobal, "middle", middle);
    Store(g_pGlobal, "older", older);

    DoGenerationalGC(0);
    DoGenerationalGC(1);
    EXPECT_EQ(young->m_generation, 0) << "collections of generations 0 and 1 never promote";

    // Only generation 0 survivors move up here: young goes from 0 to 1, while middle stays at 1
    // and older at 2.
    DoGenerationalGC(2);
    EXPECT_EQ(young->m_generation, 1);
    EXPECT_EQ(middle->m_generation, 1);
    EXPECT_EQ(older->m_generation, 2);

    QXObjectBase* late = NewStruct();
    Store(g_pGlobal, "late", late);
    // Now both lower generations move up one step: late from 0 to 1, young and middle from 1 to 2.
    // Generation 2 is not promoted, so older stays where it is.
    DoGenerationalGC(3);
    EXPECT_EQ(late->m_generation, 1);
    EXPECT_EQ(young->m_generation, 2);
    EXPECT_EQ(middle->m_generation, 2);
    EXPECT_EQ(older->m_generation, 2);
    EXPECT_EQ(g_pGlobal->m_generation, 3);

    // The promoted objects are still found through the barrier roots moved up with them.
    QXObjectBase* fresh = NewStruct();
    // The owner is in generation 2 by now and a young collection does not free or trace it as
    // young, so the new generation 0 object depends on the barrier having recorded this link.
    Store(young, "fresh", fresh);
    DoGenerationalGC(0);
    EXPECT_TRUE(Registered(fresh));
}

TEST_F(Collector, CompactionMovesTheLiveObjectsDownInOrder)
{
    std::vector<QXObjectBase*> made;
    for (int i = 0; i < 40; ++i)
    {
        // The index stored in each struct lets the test check later that its contents stayed with
        // it when the slots were rearranged.
        QXObjectBase* object = NewStruct();
        object->Add("index", i, 0);
        made.push_back(object);
        if (i % 3 == 0) Store(g_pGlobal, ("keep" + std::to_string(i)).c_str(), object);
    }
    // After the collection some of these pointers refer to freed objects. They are only compared
    // with the survivors and must not be dereferenced.
    std::vector<QXObjectBase*> before = LiveBySlot();
    DoGenerationalGC(2);
    std::vector<QXObjectBase*> after = LiveBySlot();

    std::vector<QXObjectBase*> expected;
    // Filtering the old list by the survivors gives the order they had before. Equality with the
    // new list then proves that compaction shifted them without reordering.
    for (QXObjectBase* object : before)
        if (std::find(after.begin(), after.end(), object) != after.end()) expected.push_back(object);
    EXPECT_EQ(after, expected) << "same relative order";
    // The kept indices are 0, 3, ..., 39, which makes 14 structs.
    EXPECT_EQ(after.size(), 2u + 14u) << "global object, container and every third struct";
    // The slots must be dense from 0, and each object's own m_slot must follow the move, since the
    // mark bitmaps and the slot table are indexed by it.
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i]->m_slot, int32_t(i));
    for (int i = 0; i < 40; i += 3)
        EXPECT_EQ(made[size_t(i)]->FindValue("index")->val, double(i));

    // Registration after the move skips the stale free-index entries.
    QXObjectBase* next = NewStruct();
    EXPECT_EQ(g_slotObjects.Get(next->m_slot), next);
    EXPECT_EQ(LiveBySlot().size(), after.size() + 1);
}

TEST_F(Collector, DeadStructWithDisposeSurvivesOnceWithItsContents)
{
    struct Row
    {
        const char* mode;
        bool multithreaded;
        bool scriptObjectProject;
        int calls; // dispose calls in the first collection
    };
    // The third row is the exception: with the collector thread on and no script-object project,
    // the dispose method is not called and the struct is freed in the first collection.
    const Row rows[] = {
        {"collector thread, script-object project", true, true, 1},
        {"main thread", false, false, 1},
        {"collector thread, other project", true, false, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mode);
        g_TargetMultithreadedGC = row.multithreaded;
        g_fIsJSProject = row.scriptObjectProject;
        QXObjectBase* child = nullptr;
        QXObjectBase* object = DisposableStruct(RecordDispose, &child);

        DoGenerationalGC(0);
        EXPECT_EQ(g_disposeCalls, row.calls);
        if (row.calls == 0)
        {
            EXPECT_FALSE(Registered(object));
            continue;
        }
        EXPECT_EQ(g_disposeSawChild, "child text") << "what it reaches is intact when it runs";
        ASSERT_TRUE(Registered(object));
        ASSERT_TRUE(Registered(child));
        EXPECT_STREQ(Text(object, "payload"), "kept");
        // The flag records that the method has run. It is what lets the next collection free the
        // struct instead of calling dispose again.
        EXPECT_NE(object->m_flags & OBJECT_FLAG_DISPOSED, 0u);

        // The struct is still unreachable, so this collection frees it together with the child
        // that had been kept alive for its sake.
        DoGenerationalGC(0);
        EXPECT_EQ(g_disposeCalls, row.calls) << "a dispose method runs once";
        EXPECT_FALSE(Registered(object));
        EXPECT_FALSE(Registered(child));
    }
}

TEST_F(Collector, DisposeThatMakesObjectsAndKeepsItselfLeavesThemAllAlive)
{
    for (bool multithreaded : {true, false})
    {
        SCOPED_TRACE(multithreaded ? "collector thread" : "main thread");
        g_TargetMultithreadedGC = multithreaded;
        g_fIsJSProject = true;
        QXObjectBase* child = nullptr;
        QXObjectBase* object = DisposableStruct(ResurrectingDispose, &child);
        DoGenerationalGC(0);
        ASSERT_EQ(g_disposeCalls, 1);

        // Every generation is collected, then the youngest twice more, so an object that was kept
        // only by luck or left out of a root set would be lost before the checks below.
        for (int g : {0, 1, 2, 3, 0, 0})
            DoGenerationalGC(g);
        EXPECT_EQ(g_disposeCalls, 1);
        ASSERT_EQ(Member(g_pGlobal, "self"), object);
        ASSERT_TRUE(Registered(object));
        EXPECT_STREQ(Text(object, "payload"), "kept");
        EXPECT_EQ(Member(object, "child"), child);
        EXPECT_STREQ(Text(child, "text"), "child text");
        QXObjectBase* made = Member(g_pGlobal, "made");
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(Registered(made));
        EXPECT_STREQ(Text(made, "text"), "made in dispose");
        QXObjectBase* inner = Member(made, "inner");
        ASSERT_TRUE(Registered(inner));
        EXPECT_STREQ(Text(inner, "text"), "inner");

        // Marking cleared the disposed flag: without its method it is simply freed next time.
        object->Add("dispose", 0.0, 0);
        // The global object held the last links to both. Generation 3 is collected afterwards
        // because the survivors were promoted by the loop above and a young collection would no
        // longer reach them.
        g_pGlobal->Add("self", 0.0, 0);
        g_pGlobal->Add("made", 0.0, 0);
        DoGenerationalGC(3);
        EXPECT_FALSE(Registered(made));
        EXPECT_FALSE(Registered(object));
        EXPECT_EQ(g_disposeCalls, 1);
    }
}

TEST_F(Collector, DisposeErrorLeavesTheCollectorConsistent)
{
    g_fIsJSProject = true;
    DisposableStruct(ThrowingDispose);
    // Ordinary garbage beside the failing struct, used to show that the error does not cut the
    // sweep short.
    QXObjectBase* garbage = NewStruct();
    EXPECT_THROW(DoGenerationalGC(0), QXKSCException);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_FALSE(Registered(garbage)) << "the sweep finished before the error went on";
    // A dispose method that raised counts as having run: the next collection neither calls it
    // again nor raises.
    DoGenerationalGC(0);
    EXPECT_EQ(g_disposeCalls, 1);
}

TEST_F(Collector, MarkAndSweepFreesWhatTheGlobalObjectDoesNotReach)
{
    QXObjectBase* kept = NewStruct();
    Store(g_pGlobal, "kept", kept);
    QXObjectBase* dead = NewStruct();
    dead->m_generation = 3;

    // One bit per slot, rounded up to whole 32-bit words: a capacity of 33 gives (33 + 31) / 32 =
    // 2 words.
    std::vector<uint32_t> bitmap(size_t((g_slotObjects.m_capacity + 31) / 32));
    EXPECT_TRUE(MarkAndSweep(bitmap.data(), nullptr, false));
    EXPECT_TRUE(IsBitSet(bitmap.data(), kept->m_slot));
    EXPECT_FALSE(IsBitSet(bitmap.data(), dead->m_slot));
    EXPECT_TRUE(Registered(dead)) << "with a bitmap given nothing is freed";

    // Without a bitmap from the caller the sweep follows the marking, and it ignores generations:
    // the generation 3 struct goes although no generation was named.
    EXPECT_TRUE(MarkAndSweep(nullptr, nullptr, false));
    EXPECT_FALSE(Registered(dead)) << "whatever its generation";
    EXPECT_TRUE(Registered(kept));
}

TEST_F(Collector, PartialMarksMarkOnlyWhatTheySay)
{
    QXObjectBase* object = NewStruct();
    QXObjectBase* child = NewStruct();
    QXObjectBase* arrayStandIn = NewStruct();
    // An array value is never followed by the partial marks: a stand-in pointer is enough.
    RValue* array = object->FindOrAllocValue("array");
    array->pObj = arrayStandIn;
    array->kind = VALUE_ARRAY;
    // The prototype is the one real object link here, so marking the children has exactly one
    // thing to find.
    object->m_prototype = child;
    std::vector<uint32_t> bitmap(size_t((g_slotObjects.m_capacity + 31) / 32));

    // Raising the counter starts a new marking pass. Within a pass the first call marks the object
    // and returns true; the second finds it marked and returns false.
    ++QXObjectBase::ms_currentCounter;
    EXPECT_TRUE(object->MarkThisOnly4GC(bitmap.data(), g_slotObjects.m_capacity));
    EXPECT_FALSE(object->MarkThisOnly4GC(bitmap.data(), g_slotObjects.m_capacity));
    EXPECT_TRUE(object->MarkOnlyChildren4GC(bitmap.data(), g_slotObjects.m_capacity));
    EXPECT_TRUE(IsBitSet(bitmap.data(), child->m_slot));
    EXPECT_FALSE(IsBitSet(bitmap.data(), arrayStandIn->m_slot)) << "array values are not marked";
    // The fake links are removed before the world is torn down; a value of array kind pointing at
    // a struct would otherwise be handled as a real array.
    object->m_prototype = nullptr;
    array->kind = VALUE_REAL;
}

TEST(SlotTraversal, FirstDivergence)
{
    SetCurrSlotTraversalMap(0);
    ResetSlotTraversalMap();
    for (int32_t slot : {1, 2, 3})
        AddToSlotTraversalMap(slot);
    SetCurrSlotTraversalMap(1);
    ResetSlotTraversalMap();
    for (int32_t slot : {1, 2})
        AddToSlotTraversalMap(slot);
    // The result is the position of the first difference, not a slot. Map 0 holds 1, 2, 3 and map
    // 1 holds 1, 2, so they part at position 2, where one has ended.
    EXPECT_EQ(GetFirstSlotTraversalDivergence(0, 1), 2);
    AddToSlotTraversalMap(3);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(0, 1), -1);
    ResetSlotTraversalMap();
    // Map 1 now holds only 9, which differs from the 1 at position 0.
    AddToSlotTraversalMap(9);
    EXPECT_EQ(GetFirstSlotTraversalDivergence(0, 1), 0);
}

TEST(ClassStats, CountsByNameAndNull)
{
    // The return value has two meanings: the number of records when a name is new, and that name's
    // count when it is known. The second and the last call both give 2 for different reasons. Null
    // is counted as a name of its own.
    CGCGeneration generation;
    EXPECT_EQ(generation.AddClassStat("Thing"), 1u); // new record: one record
    EXPECT_EQ(generation.AddClassStat(nullptr), 2u); // new record: two records
    EXPECT_EQ(generation.AddClassStat("Thing"), 2u); // count of "Thing"
    EXPECT_EQ(generation.AddClassStat(nullptr), 2u); // count of the null name
    generation.ResetClassStats();
    EXPECT_EQ(generation.m_numClassStats, 0u);
}

TEST(ContextStack, DisabledPushAndEmptyPopChangeNothing)
{
    int32_t depth = g_ContextStackTop;
    ScopedOverride collection(g_fGarbageCollection, false);
    // With collection switched off the push stores nothing, so the address of any local can stand
    // in for an object.
    PushContextStack(reinterpret_cast<QXObjectBase*>(&depth));
    EXPECT_EQ(g_ContextStackTop, depth);
    g_fGarbageCollection = true;
    {
        // Null is a valid entry and takes a place on the stack; leaving the block pops it.
        ContextStackScope scope(nullptr);
        EXPECT_EQ(g_ContextStackTop, depth + 1);
    }
    collection.Restore();
    // The empty-stack checks below only mean something from depth 0, so a leftover entry from an
    // earlier test stops the test here.
    ASSERT_EQ(g_ContextStackTop, 0);
    EXPECT_EQ(PopContextStack(), 0);
    EXPECT_EQ(GetContextStackTop(), nullptr);
}

TEST(HandOver, EmptyKickOffAndInvalidDeferredValue)
{
    int32_t build = g_ObjectGCbuildframe.load();
    // Starts from a nonzero time so that the reset to 0 is visible. With nothing to hand over, the
    // kick-off reports 0 and does not advance the build frame.
    g_GCThreadExecutionTime = 5;
    EXPECT_EQ(KickOffGCThread(), 0u);
    EXPECT_EQ(g_ObjectGCbuildframe.load(), build);
    EXPECT_EQ(g_GCThreadExecutionTime.load(), 0);

    RValue* cell = GetRValue();
    // An object kind with a null pointer is an invalid value. Draining the list must report it and
    // carry on, and still give the cell back to the free list.
    cell->v64 = 0;
    cell->flags = 3;
    cell->kind = VALUE_OBJECT;
    g_GCContext.AddRValToDecRef(cell, true);
    testing::internal::CaptureStdout();
    ResetObjectGCList();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Invalid rval found in decref list\n"), std::string::npos);
    EXPECT_EQ(g_pRValueFreeList, cell) << "the flagged cell was returned";
    EXPECT_EQ(g_GCContext.valueCount, 0);
}

namespace
{
// The handled set reaches an instance only through the link at g_HandledLinkOffset, so a struct
// with just a link is enough while that offset is overridden.
struct StandInInstance
{
    int id;
    HandledLink link;
};

CInstance* AsInstance(StandInInstance& standIn)
{
    return reinterpret_cast<CInstance*>(&standIn);
}
} // namespace

TEST(HandledInstances, MembersAreWrittenInOrder)
{
    // The stand-ins keep their link elsewhere than real instances do; later tests of this
    // executable iterate real instances.
    ScopedOverride linkOffset(g_HandledLinkOffset, offsetof(StandInInstance, link));
    StandInInstance a{1, {}}, b{2, {}}, c{3, {}};
    // A reset link points to itself, which is how an instance outside the set looks. It has to be
    // in this state before it is first added.
    for (StandInInstance* s : {&a, &b, &c})
        HandledLink_Reset(&s->link);

    // The query also inserts: it returns false for a newcomer and appends it. After these calls
    // the set is a, b, c, and asking for a again moves it behind c.
    EXPECT_FALSE(InstanceHandled(AsInstance(a)));
    EXPECT_FALSE(InstanceHandled(AsInstance(b)));
    HandleInstance(AsInstance(c));
    EXPECT_TRUE(InstanceHandled(AsInstance(a))) << "a member: moved to the end";
    EXPECT_EQ(CountInstances(), 3);
    testing::internal::CaptureStdout();
    CheckInstances(3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CheckInstances 3 is okay\n");

    CInstance* written[4] = {};
    CInstance* self = nullptr;
    // Writing the members out also empties the set. The return value points one past the last one
    // written, self receives the last member, and each link goes back to pointing at itself with
    // no owner.
    CInstance** end = IterateInstances(written, &self);
    ASSERT_EQ(end - written, 3);
    EXPECT_EQ(written[0], AsInstance(b));
    EXPECT_EQ(written[1], AsInstance(c));
    EXPECT_EQ(written[2], AsInstance(a));
    EXPECT_EQ(self, AsInstance(a));
    EXPECT_EQ(CountInstances(), 0);
    EXPECT_EQ(a.link.next, &a.link);
    EXPECT_EQ(a.link.owner, nullptr);

    HandleInstance(AsInstance(a));
    HandleInstance(AsInstance(b));
    // Clearing must unlink the members as well as reset the count, or b would keep pointing into a
    // set it no longer belongs to.
    ClearHandledContainer();
    EXPECT_EQ(CountInstances(), 0);
    EXPECT_EQ(b.link.previous, &b.link);
}

TEST(VariableNames, NewNamesTakeTheNextFreeSlot)
{
    // Empties the name table, so the slot numbers expected below do not depend on names added by
    // earlier tests.
    Code_Variable_Init(0, 0, 0);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "alpha"), -1);
    int32_t alpha = Code_Variable_FindAlloc_Slot_From_Name(nullptr, "alpha");
    // Slots are the table index plus 100000: alpha has index 0, beta 1 and name0 2, so name19 has
    // index 21 and slot 100021.
    EXPECT_EQ(alpha, 100000);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "alpha"), alpha);
    EXPECT_EQ(Code_Variable_FindAlloc_Slot_From_Name(nullptr, "beta"), 100001);
    for (int i = 0; i < 20; ++i)
        Code_Variable_FindAlloc_Slot_From_Name(nullptr, ("name" + std::to_string(i)).c_str());
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "name19"), 100021);
    EXPECT_EQ(Code_Variable_Find_Slot_From_Name(nullptr, "beta"), 100001);
    EXPECT_STREQ(g_VarNamesInstance.items[1], "beta");
}

namespace
{
// Engine-heap blocks in use: tracked blocks and size-class blocks.
int64_t HeapBlocksInUse()
{
    // Both kinds of block have to be summed, because a block missing from either count would
    // otherwise go unnoticed.
    int64_t blocks = MemoryManager::m_StandardCount;
    for (CBucketBase* bucket : std::initializer_list<CBucketBase*>{
             &_8byte, &_16byte, &_32byte, &_64byte, &_128byte, &_256byte, &_512byte, &_16Kbyte})
        blocks += bucket->m_usedCount;
    return blocks;
}

// One lifetime of an object world: objects of every kind holding strings and arrays, some
// collections, then the engine's shutdown.
void WorldLifetime()
{
    // The objects are spread over as many ownership routes as possible, since a reference dropped
    // or kept twice on any of them shows up in the block count after shutdown.
    ObjectWorld_Start(false);
    RValue text{};
    QXCreateString(&text, "a text every object holds");
    for (int i = 0; i < 200; ++i)
    {
        // Every second object is asked for slots, so both layouts are created and destroyed.
        QXObjectBase* object = QXObjectBase::Alloc(3, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, i % 2 == 0);
        object->Add("text", text, 0);
        object->Add("own", ("own " + std::to_string(i)).c_str(), 0);
        RValue array{};
        array.pArray = ARRAY_RefAlloc();
        array.kind = VALUE_ARRAY;
        SET_RValue_Array(&array, &text, 3);
        object->Add("array", array, 0);
        if (object->m_slots)
        {
            ContextStackScope context(object);
            COPY_RValue(&object->m_slots[0], &array);
            COPY_RValue(&object->m_slots[1], &text);
        }
        // Gives up the local reference only; the object's member, and its slot if it has any,
        // still hold the array.
        FREE_RValue(&array);
        auto* method = new CScriptRef(0, VALUE_UNSET);
        method->SetBoundSelf(text);
        object->Add("method", method, 0);
        // Multiples of 3 modulo 30 give only ten names, so later objects replace earlier ones and
        // turn them into garbage for the next collections.
        if (i % 3 == 0) g_pGlobal->Add(("keep" + std::to_string(i % 30)).c_str(), object, 0);
        if (i % 7 == 0) AddGlobalObject(object);
        if (i % 11 == 0) (new GCObjectContainer())->AddObject(object);
        // Ten collections in all: generation 3 at 0, 80 and 160, and at the other multiples of 20
        // whichever generation the policy has chosen.
        if (i % 20 == 0) DoGenerationalGC(i % 80 == 0 ? 3 : -1);
        // The collector thread setting is off for the second half, so one lifetime goes on to
        // collect on the main thread too. The collection at 100 comes just before the switch.
        if (i == 100) g_TargetMultithreadedGC = false;
    }
    // The shared string's local reference must go before the count is taken, or its block would
    // look like one the shutdown had missed.
    FREE_RValue(&text);
    ObjectWorld_Stop();
}
} // namespace

TEST(Shutdown, FreeAllObjectsFullCollectionAndResetReturnEveryBlock)
{
    WorldLifetime(); // grows the tables that are kept for reuse
    int64_t before = HeapBlocksInUse();
    WorldLifetime();
    EXPECT_EQ(HeapBlocksInUse(), before);
    EXPECT_EQ(g_slotObjects.m_count, 0);
}

TEST(CollectorThreadPacing, DeadlineAndWait)
{
    struct DeadlineRow
    {
        int64_t now, previous;
        bool pending;
        double fps;
        int64_t deadline;
    };
    // Times are in microseconds: a frame at 60 fps is 1000000 / 60 = 16666 after truncation, and
    // no deadline lies more than 40000 ahead.
    const DeadlineRow deadlines[] = {
        {1000, 0, false, 60.0, 1000 + 16666},  // idle: one frame ahead
        {1000, 0, false, 1.5, 1000 + 40000},   // below 2 fps counts as 1, capped at 40 ms
        {1000, 0, false, 10.0, 1000 + 40000},  // a 100 ms frame is capped too
        {5000, 2000, true, 60.0, 5000 + 3000}, // pending: the time since the previous pass
        {90000, 0, true, 60.0, 90000 + 16666}, // but at most a frame
        // Rates beyond any integer saturate: no frame at all, so the deadline is now.
        {1000, 0, false, 3.56e21, 1000},
        {1000, 0, false, std::numeric_limits<double>::infinity(), 1000},
        {1000, 0, false, std::nan(""), 1000 + 40000}, // not a number counts as 0, below 2
    };
    for (const DeadlineRow& row : deadlines)
        EXPECT_EQ(GCThread_Deadline(row.now, row.previous, row.pending, row.fps), row.deadline)
            << row.now << " " << row.fps;

    struct WaitRow
    {
        int64_t wait, remaining, next;
    };
    // The wait rises slowly and falls at once. From 1000 with 16000 left it gains 2% of the
    // difference, 300, giving 1300; from 10000 with 1000 left it becomes 70% of 1000, 700.
    const WaitRow waits[] = {
        {-1, 16000, 0},      // first pass with a deadline
        {0, 16000, 320},     // creeps 2% towards the time left
        {1000, 16000, 1300}, //
        {10000, 1000, 700},  // drops at once to 70% of a shorter time left
        {100, -500, 0},      // past the deadline: no sleep
    };
    for (const WaitRow& row : waits)
        EXPECT_EQ(GCThread_NextWait(row.wait, row.remaining), row.next) << row.wait << " " << row.remaining;
}

TEST_F(Collector, RunningRoomOffersItsDynamicRoots)
{
    QXObjectBase* layerScript = NewStruct();
    QXObjectBase* held = NewStruct();
    Store(layerScript, "held", held);
    // This global pointer is the only link to the script instance. It counts as a root only while
    // a room is running, which the second collection shows by freeing the instance with the
    // pointer still set.
    g_pLayerScriptInstance = layerScript;
    g_fRoomRunning = true;
    DoGenerationalGC(0);
    EXPECT_TRUE(Registered(layerScript));
    EXPECT_TRUE(Registered(held));
    g_fRoomRunning = false;
    DoGenerationalGC(0);
    EXPECT_FALSE(Registered(layerScript));
    // The object it pointed to has been freed, so the pointer must be cleared before another
    // running room offers it as a root.
    g_pLayerScriptInstance = nullptr;
}

TEST_F(Collector, SparseYoungRootSetsShrinkBeforeAnOlderCollection)
{
    QXObjectBase* old = NewStruct();
    old->m_generation = 2;
    Store(g_pGlobal, "old", old);
    for (int i = 0; i < 100; ++i)
        Store(old, ("m" + std::to_string(i)).c_str(), NewStruct());
    ASSERT_GE(g_GCGens[0].m_pRootSet->m_curSize, 256);
    // Dropping the members leaves their root set entries behind, so the set is still full when the
    // next collection decides whether to shrink it.
    for (int i = 0; i < 100; ++i)
        old->Add(("m" + std::to_string(i)).c_str(), 0.0, 0);
    DoGenerationalGC(1); // frees the members and takes them out of the root set
    EXPECT_LE(g_GCGens[0].m_pRootSet->m_numUsed, 1);
    EXPECT_GE(g_GCGens[0].m_pRootSet->m_curSize, 256) << "the shrink comes before the collection";
    // Only now does the shrink check see at most one entry in a table of 256 or more, and it
    // brings the table down to 8.
    DoGenerationalGC(1);
    EXPECT_EQ(g_GCGens[0].m_pRootSet->m_curSize, 8);
}

// The barrier records a link that is made already: when the young generation's root set cannot
// grow, an error raised there would leave the child to be freed while the old object still holds
// it, so the game ends instead, with the root set as it was.
TEST_F(Collector, ABarrierWhoseRootSetCannotGrowEndsTheGameInsteadOfRaising)
{
    // Two distinct exception types tell the two hooks apart: Raised would mean an ordinary script
    // error, GameEnded the fatal path the barrier has to take.
    struct Raised
    {
    };
    struct GameEnded
    {
    };
    ScopedOverride<MemoryHooks> hooks(g_MemoryHooks);
    g_MemoryHooks.allocFailed = [](const char*, bool) { throw Raised{}; };
    g_MemoryHooks.outOfMemory = [](const char*, bool) { throw GameEnded{}; };
    QXObjectBase* old = NewStruct();
    old->m_generation = 2;
    Store(g_pGlobal, "old", old);
    RootSet* roots = g_GCGens[0].m_pRootSet;
    // Fills the set until its use exceeds the growth threshold, so that the very next root has to
    // enlarge the table.
    while (roots->m_curSize < 256 || roots->m_numUsed <= roots->m_growThreshold)
        g_GCGens[0].AddRoot(NewStruct());
    const int32_t size = roots->m_curSize, used = roots->m_numUsed;
    // Created before the limit is set, so that the failing allocation can only be the root set's
    // own.
    QXObjectBase* child = NewStruct();
    {
        // The limit equals the table's present size in bytes, so any larger table is refused.
        ScopedOverride<uint64_t> limit(g_MemoryBlockLimit, uint64_t(size) * sizeof(RootSet::Element));
        EXPECT_THROW(DeterminePotentialRoot(old, child), GameEnded);
    }
    EXPECT_EQ(roots->m_curSize, size);
    EXPECT_EQ(roots->m_numUsed, used);
    EXPECT_FALSE(g_GCGens[0].IsRoot(child));
    // With the limit lifted the same call succeeds, which shows that the failed attempt left the
    // root set usable.
    DeterminePotentialRoot(old, child);
    EXPECT_TRUE(g_GCGens[0].IsRoot(child));
}

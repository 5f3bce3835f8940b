// Collector proxies: structs and arrays held only by a container live until the container
// lets them go; proxies are made, detached and kept as each container kind says; stores into
// an older proxy pass the write barrier.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Files/Instance/Array.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "support/ObjectWorld.h"

namespace
{
class DSProxy : public ObjectWorld
{
protected:
    // Runs generations 0 to 3 and then a full collection, so an object that is still registered
    // afterwards is held by something and not just too old for a young collection.
    static void CollectAll()
    {
        for (int g = 0; g < 4; ++g)
            DoGenerationalGC(g);
        DoFullGC();
    }
};

// A container kind holding one struct: `store` puts it in, `release` lets it go (clear or
// destroy), `proxy` reads the container's proxy.
struct Holder
{
    const char* label;
    std::function<void(const RValue*)> store;
    std::function<void()> release;
    // Gives null while the container has no proxy, and for the grid also once the grid is
    // destroyed.
    std::function<DS_GCProxy*()> proxy;
};

// Each holder owns its container through the shared pointers its functions capture.
std::vector<Holder> Holders()
{
    auto map = std::make_shared<CDS_Map>();
    auto keyMap = std::make_shared<CDS_Map>();
    auto list = std::make_shared<CDS_List>();
    auto stack = std::make_shared<CDS_Stack>();
    auto queue = std::make_shared<CDS_Queue>();
    auto priority = std::make_shared<CDS_Priority>();
    // The extra pointer level lets release destroy the grid while the other functions still share
    // the outer pointer. Clearing would not do, because a grid keeps its proxy across a clear.
    auto grid = std::make_shared<std::unique_ptr<CDS_Grid>>(std::make_unique<CDS_Grid>(2, 2));
    // A static is not captured by the lambdas but used directly, so its address stays valid after
    // this function returns.
    static TestValue one = Real(1);
    return {
        {"map value", [=](const RValue* v) { map->Set(&one.v, v, nullptr); }, [=] { map->Clear(); },
         [=] { return map->m_pProxy; }},
        {"map key", [=](const RValue* v) { keyMap->Add(v, &one.v); }, [=] { keyMap->Clear(); },
         [=] { return keyMap->m_pProxy; }},
        {"list", [=](const RValue* v) { list->Add(v); }, [=] { list->Clear(); },
         [=] { return list->m_pProxy; }},
        {"stack", [=](const RValue* v) { stack->Push(v); }, [=] { stack->Clear(); },
         [=] { return stack->m_pProxy; }},
        {"queue", [=](const RValue* v) { queue->Enqueue(v); }, [=] { queue->Clear(); },
         [=] { return queue->m_pProxy; }},
        {"priority value", [=](const RValue* v) { priority->Add(v, &one.v); }, [=] { priority->Clear(); },
         [=] { return priority->m_pProxy; }},
        {"grid", [=](const RValue* v) { (*grid)->Set(1, 1, v); }, [=] { grid->reset(); },
         [=] { return *grid ? (*grid)->m_pProxy : nullptr; }},
    };
}
} // namespace

TEST_F(DSProxy, AStructHeldOnlyByAContainerLivesUntilTheContainerLetsGo)
{
    for (Holder& holder : Holders())
    {
        SCOPED_TRACE(holder.label);
        QXObjectBase* held = NewStruct();
        held->Add("text", "held", 0);
        EXPECT_EQ(holder.proxy(), nullptr);
        // This local does not keep the struct alive: at the end of the round the struct goes
        // although the variable is still in scope.
        RValue value = ObjectValueOf(held);
        holder.store(&value);
        ASSERT_NE(holder.proxy(), nullptr);
        CollectAll();
        // Must stop the test on failure, because the next line reads the struct and would touch a
        // freed object.
        ASSERT_TRUE(Registered(held));
        EXPECT_STREQ(Text(held, "text"), "held");

        // Aged proxy: a young struct stored later is kept by the write barrier.
        holder.proxy()->m_generation = 2;
        QXObjectBase* young = NewStruct();
        RValue youngValue = ObjectValueOf(young);
        // For the grid this overwrites cell (1, 1), so the first struct is let go here already;
        // the last check of the round holds either way.
        holder.store(&youngValue);
        // Only generation 0 is collected. The proxy was set to generation 2, so the young struct
        // survives only if the store itself made it known to the collector.
        DoGenerationalGC(0);
        EXPECT_TRUE(Registered(young));

        holder.release();
        EXPECT_EQ(holder.proxy(), nullptr);
        CollectAll();
        EXPECT_FALSE(Registered(held));
    }
}

TEST_F(DSProxy, ListsMakeProxiesOnlyForCollectedValuesAndANewOneAfterAClear)
{
    CDS_List list;
    TestValue number = Real(1), text = Str("t");
    list.Add(&number.v);
    list.Add(&text.v);
    // Numbers and strings are not collected objects, so storing them needs no proxy; the struct
    // added next does.
    EXPECT_EQ(list.m_pProxy, nullptr);
    RValue value = ObjectValueOf(NewStruct());
    list.Add(&value);
    // Kept so that the proxy can still be read after the list has let go of it. No collection is
    // run between here and those reads.
    DS_GCProxy* first = list.m_pProxy;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_containerKind, DS_KIND_LIST);
    list.Clear();
    // Clear cuts the link from both sides: the proxy is marked detached and loses its container
    // pointer, so it can no longer lead to the list. The next struct added gives the list a proxy
    // again.
    EXPECT_EQ(first->m_containerKind, DS_KIND_DETACHED);
    EXPECT_EQ(first->m_pContainer, nullptr);
    list.Add(&value);
    EXPECT_NE(list.m_pProxy, nullptr);

    CDS_List copy;
    copy.Assign(&list);
    EXPECT_NE(copy.m_pProxy, nullptr) << "a copy from a list with a proxy makes one";
}

TEST_F(DSProxy, GridsKeepTheirProxyAcrossResizeAndClear)
{
    CDS_Grid grid(2, 2);
    RValue value = ObjectValueOf(NewStruct());
    grid.Set(0, 0, &value);
    DS_GCProxy* proxy = grid.m_pProxy;
    ASSERT_NE(proxy, nullptr);
    grid.Resize(3, 3);
    TestValue zero = Real(0);
    // Every cell becomes 0, so the struct is no longer in the grid, yet the proxy must stay the
    // same object. Lists behave differently and detach theirs on a clear.
    grid.Clear(&zero.v);
    grid.SetSize(1, 1);
    EXPECT_EQ(grid.m_pProxy, proxy);
    EXPECT_EQ(proxy->m_containerKind, DS_KIND_GRID);
}

TEST_F(DSProxy, AQueueKeepsDequeuedValuesAliveUntilTheirSlotsAreReused)
{
    CDS_Queue queue;
    QXObjectBase* held = NewStruct();
    RValue value = ObjectValueOf(held);
    queue.Enqueue(&value);
    // Dequeue moves the head on and hands back a pointer to the slot itself; the value is not
    // wiped.
    RValue* dequeued = queue.Dequeue();
    CollectAll();
    ASSERT_TRUE(Registered(held)) << "the dequeued slot still refers to it";
    EXPECT_EQ(dequeued->pObj, held);
    TestValue number = Real(1);
    // These two go into slots 1 and 2. Slot 0 is not written, so the struct in it stays reachable.
    queue.Enqueue(&number.v);
    queue.Enqueue(&number.v); // slot 0 lies before the head and still holds the struct
    CollectAll();
    EXPECT_TRUE(Registered(held));
    // Clear has to release the slots before the head as well, or the struct would outlive the
    // queue's contents.
    queue.Clear();
    CollectAll();
    EXPECT_FALSE(Registered(held));
}

TEST_F(DSProxy, ArraysReadFromATextLiveInTheContainer)
{
    // The text reads as version 0x12E (302), one element, kind 2 (array) with one element, then
    // kind 1 (string) of length 1 and the byte 61.
    CDS_List list;
    // One element: an array holding the string "a".
    ASSERT_TRUE(list.ReadFromString("2E010000"
                                    "01000000"
                                    "02000000"
                                    "01000000"
                                    "01000000"
                                    "01000000"
                                    "61",
                                    false));
    // Reading from a text has to make a proxy just as Add does, since the array it creates is a
    // collected object.
    ASSERT_NE(list.m_pProxy, nullptr);
    // Nothing but the list refers to the array, so it survives this only if the collector reaches
    // it through the proxy.
    CollectAll();
    RValue* array = list.GetValue(0);
    ASSERT_EQ(KIND_RValue(array), uint32_t(VALUE_ARRAY));
    EXPECT_TRUE(Registered(array->pArray));
    EXPECT_STREQ(RValue_Text(&array->pArray->m_Array[0]), "a");
    EXPECT_EQ(array->pArray->m_refCount, 1) << "the temporary read value let go of it";
}

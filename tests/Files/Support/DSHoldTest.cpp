// Containers held by a frame that runs script code: every change that frees or moves their
// storage or nodes is refused and changes nothing; writes in place are not refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Code/Hold.h"
#include "Files/Support/DSTestSupport.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"

namespace
{
// The error `change` raises while a frame that now runs script code holds `container`.
std::string ErrorWhileHeld(const void* container, const std::function<void()>& change)
{
    // Locals die in reverse order, so the boundary goes first and the scope, with the hold on the
    // container, goes last. By the time the returned text reaches the caller the container is free
    // again, so the rows of a table can run one after another. An empty result means that the
    // change raised nothing.
    NamedHoldScope scope("the walk");
    Hold_Take(container);
    HoldBoundary running;
    return ErrorOf(change);
}
} // namespace

// Works through two tables of changes on the same six containers. The refused rows come first, so
// the sizes checked between the tables still have to be those of the setup; the allowed rows then
// do change the contents.
TEST(DSHolds, ChangesThatFreeOrMoveAHeldContainerAreRefusedWritesInPlaceAreNot)
{
    FakeTables tables;
    RValue one, two;
    SetReal(&one, 1);
    SetReal(&two, 2);
    // The two grids differ in size so that a copy that slipped through would show: the width would
    // drop from 2 to 1.
    CDS_Grid grid(2, 2), otherGrid(1, 1);
    CDS_List list, otherList;
    CDS_Map map, otherMap;
    CDS_Stack stack, otherStack;
    CDS_Queue queue, otherQueue;
    CDS_Priority priority, otherPriority;
    // The list gets 1 then 2, so a descending sort that wrongly ran would put 2 at position 0,
    // where 1 is expected later.
    list.Add(&one);
    list.Add(&two);
    map.Add(&one, &one);
    stack.Push(&one);
    queue.Enqueue(&one);
    priority.Add(&one, &one);
    RValue result;
    SetReal(&result, 0);
    // These texts are written before anything is held and come from valid, mostly empty
    // containers. A read of them would succeed if it were not for the hold, so the error can only
    // come from the hold and not from a malformed text.
    const std::string gridText = Taken(otherGrid.WriteToString()),
                      listText = Taken(otherList.WriteToString()), mapText = Taken(otherMap.WriteToString()),
                      stackText = Taken(otherStack.WriteToString()),
                      queueText = Taken(otherQueue.WriteToString());

    // The container's address is kept apart from the change because the hold is taken on the
    // address, while the lambda reaches the same object by reference. The kind is the wording that
    // the error has to use for that container.
    const struct
    {
        const char* name;
        const void* container;
        const char* kind;
        std::function<void()> change;
    } refused[] = {
        {"grid size", &grid, "the grid", [&] { grid.SetSize(1, 1); }},
        {"grid resize", &grid, "the grid", [&] { grid.Resize(1, 1); }},
        {"grid clear", &grid, "the grid", [&] { grid.Clear(&two); }},
        {"grid copy", &grid, "the grid", [&] { grid.Assign(&otherGrid); }},
        {"grid shuffle", &grid, "the grid", [&] { grid.Shuffle(); }},
        {"grid sort", &grid, "the grid", [&] { grid.Sort(0, 1); }},
        {"grid read", &grid, "the grid", [&] { grid.ReadFromString(gridText.c_str(), false); }},
        {"list add", &list, "the list", [&] { list.Add(&one); }},
        {"list insert", &list, "the list", [&] { list.Insert(0, &one); }},
        {"list delete", &list, "the list", [&] { list.Delete(0); }},
        {"list set past the end", &list, "the list", [&] { list.Set(5, &one, nullptr); }},
        {"list sort", &list, "the list", [&] { list.Sort(false); }},
        {"list shuffle", &list, "the list", [&] { list.Shuffle(); }},
        {"list clear", &list, "the list", [&] { list.Clear(); }},
        {"list copy", &list, "the list", [&] { list.Assign(&otherList); }},
        {"list read", &list, "the list", [&] { list.ReadFromString(listText.c_str(), false); }},
        {"map delete", &map, "the map", [&] { map.Delete(&one); }},
        {"map clear", &map, "the map", [&] { map.Clear(); }},
        {"map copy", &map, "the map", [&] { map.Assign(&otherMap); }},
        {"map read", &map, "the map", [&] { map.ReadFromString(mapText.c_str(), false); }},
        {"stack push", &stack, "the stack", [&] { stack.Push(&one); }},
        {"stack clear", &stack, "the stack", [&] { stack.Clear(); }},
        {"stack copy", &stack, "the stack", [&] { stack.Assign(&otherStack); }},
        {"stack read", &stack, "the stack", [&] { stack.ReadFromString(stackText.c_str(), false); }},
        {"queue enqueue", &queue, "the queue", [&] { queue.Enqueue(&one); }},
        {"queue dequeue", &queue, "the queue", [&] { queue.Dequeue(); }},
        {"queue clear", &queue, "the queue", [&] { queue.Clear(); }},
        {"queue copy", &queue, "the queue", [&] { queue.Assign(&otherQueue); }},
        {"queue read", &queue, "the queue", [&] { queue.ReadFromString(queueText.c_str(), false); }},
        {"priority add", &priority, "the priority queue", [&] { priority.Add(&two, &two); }},
        {"priority delete", &priority, "the priority queue", [&] { priority.Delete(&one); }},
        {"priority delete min", &priority, "the priority queue", [&] { priority.DeleteMin(&result); }},
        {"priority delete max", &priority, "the priority queue", [&] { priority.DeleteMax(&result); }},
        {"priority clear", &priority, "the priority queue", [&] { priority.Clear(); }},
        {"priority copy", &priority, "the priority queue", [&] { priority.Assign(&otherPriority); }},
    };
    for (const auto& c : refused)
    {
        // Each row takes and releases its own hold, so a row doesn't depend on the one before it.
        const std::string error = ErrorWhileHeld(c.container, c.change);
        // Only a part of the error is compared, for example "the list is in use by the walk",
        // which ties together the kind of container and the name given to the scope.
        EXPECT_NE(error.find(std::string(c.kind) + " is in use by the walk"), std::string::npos)
            << c.name << ": " << error;
    }
    // Nothing may have leaked through: SetSize(1, 1) would leave a width of 1, a clear would leave
    // a size of 0, and an add would raise a size by one.
    EXPECT_EQ(grid.GetWidth(), 2);
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(Shown(list.GetValue(0)), "1");
    EXPECT_EQ(map.Size(), 1);
    EXPECT_EQ(stack.Size(), 1);
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(priority.Size(), 1);

    // No kind is needed here, since the expected error is empty. The list is set at index 1,
    // inside its two values, whereas the refused row used index 5 and would have had to grow the
    // list.
    const struct
    {
        const char* name;
        const void* container;
        std::function<void()> change;
    } allowed[] = {
        {"grid set", &grid, [&] { grid.Set(1, 1, &two); }},
        {"grid region", &grid, [&] { grid.Region_Operation(GRID_OP_ADD, 0, 0, 1, 1, &one); }},
        {"list set", &list, [&] { list.Set(1, &one, nullptr); }},
        {"list replace", &list, [&] { list.Replace(0, &two); }},
        {"map add", &map, [&] { map.Add(&two, &two); }},
        {"map set", &map, [&] { map.Set(&one, &two, nullptr); }},
        {"stack pop", &stack, [&] { stack.Pop(); }},
        {"priority change", &priority, [&] { priority.Change(&one, &two); }},
    };
    // The same helper holds the container as before, so what differs from the refused rows is only
    // the change itself.
    for (const auto& c : allowed)
        EXPECT_EQ(ErrorWhileHeld(c.container, c.change), "") << c.name;
    // The allowed calls must also have taken effect: the key 2 joined the key 1, and the replace
    // at position 0 turned 1 into 2.
    EXPECT_EQ(map.Size(), 2);
    EXPECT_EQ(Shown(list.GetValue(0)), "2");

    // Held by nothing once the scope has gone.
    EXPECT_EQ(ErrorOf([&] { list.Clear(); }), "");
    // The same clear that was refused above now empties the list.
    EXPECT_EQ(list.Size(), 0);
}

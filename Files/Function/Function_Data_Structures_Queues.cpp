// The ds_stack_*, ds_queue_* and ds_priority_* rows, the stack entries of compiled code and
// the queue entry points for engine code. A freed slot raises like any bad handle.
#include <cstdarg>

#include "Files/Code/OwnedValue.h"
#include "Files/Function/Function_Data_Structures_Rows.h"

namespace Function_Data_Structures
{
BUILTIN_ROUTINE(F_DsStackPush)
{
    if (argc < 2)
    {
        DS_NoSuchHandle();
        return;
    }
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    // Arguments are pushed from left to right, so the last one ends on top: after pushing 1, 2 and
    // 3, the next pop gives 3.
    for (int i = 1; i < argc; ++i)
        stack->Push(&args[i]);
}

BUILTIN_ROUTINE(F_DsStackPop)
{
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    // An empty stack gives null and leaves the result as it was. Otherwise the value is copied out
    // at once, so the script does not depend on the popped slot.
    if (const RValue* value = stack->Pop()) ReplaceWithCopy(result, value);
}

BUILTIN_ROUTINE(F_DsStackTop)
{
    CDS_Stack* stack = StackArgument(args);
    if (!stack) return;
    if (const RValue* value = stack->Top()) ReplaceWithCopy(result, value);
}

// With the handle alone it does nothing (unlike "ds_stack_push").
BUILTIN_ROUTINE(F_DsQueueEnqueue)
{
    if (argc < 2) return;
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    // The first value given is the first to enter the queue, so a call with (queue, 1, 2) enqueues
    // 1 ahead of 2.
    for (int i = 1; i < argc; ++i)
        queue->Enqueue(&args[i]);
}

BUILTIN_ROUTINE(F_DsQueueDequeue)
{
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    if (const RValue* value = queue->Dequeue()) ReplaceWithCopy(result, value);
}

template <bool Tail> BUILTIN_ROUTINE(F_DsQueueEnd)
{
    CDS_Queue* queue = QueueArgument(args);
    if (!queue) return;
    // Tail selects the end at compile time. The value is copied and not removed, and an empty
    // queue leaves the result alone.
    if (const RValue* value = Tail ? queue->Tail() : queue->Head()) ReplaceWithCopy(result, value);
}

BUILTIN_ROUTINE(F_DsPriorityAdd)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Add(&args[1], &args[2]);
}

BUILTIN_ROUTINE(F_DsPriorityChangePriority)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Change(&args[1], &args[2]);
}

BUILTIN_ROUTINE(F_DsPriorityFindPriority)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    // A value that is not found gives null, and the result then stays as it came in.
    if (const RValue* found = priority->Find(&args[1])) ReplaceWithCopy(result, found);
}

BUILTIN_ROUTINE(F_DsPriorityDeleteValue)
{
    if (CDS_Priority* priority = PriorityArgument(args)) priority->Delete(&args[1]);
}

// Empty: the real 0 (the find rows give undefined).
template <bool Max> BUILTIN_ROUTINE(F_DsPriorityDeleteEnd)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    // The delete methods write the result themselves, so there is no null test or copy here as
    // there is in F_DsPriorityFindEnd.
    if (Max)
        priority->DeleteMax(&result);
    else
        priority->DeleteMin(&result);
}

template <bool Max> BUILTIN_ROUTINE(F_DsPriorityFindEnd)
{
    CDS_Priority* priority = PriorityArgument(args);
    if (!priority) return;
    if (const RValue* value = Max ? priority->FindMax() : priority->FindMin()) ReplaceWithCopy(result, value);
}

// The forms the row table lists.
template DsRow F_DsQueueEnd<false>;
template DsRow F_DsQueueEnd<true>;
template DsRow F_DsPriorityDeleteEnd<false>;
template DsRow F_DsPriorityDeleteEnd<true>;
template DsRow F_DsPriorityFindEnd<false>;
template DsRow F_DsPriorityFindEnd<true>;
} // namespace Function_Data_Structures

using namespace Function_Data_Structures;

// ---------------------------------------------------------------------------------------------
// Direct entries of compiled code

int32_t QXKSC_ds_stack_create()
{
    return Place(thestacks, stacknumb, new CDS_Stack());
}

void QXKSC_ds_stack_push(int32_t argc, RValue** args)
{
    // Here args is an array of pointers, whereas the row gets an array of values, so args[0] is
    // already the address of the handle. The null test must come before that access.
    if (argc < 2 || !args)
    {
        DS_NoSuchHandle();
        return;
    }
    CDS_Stack* stack = StackArgument(args[0]);
    if (!stack) return;
    for (int32_t i = 1; i < argc; ++i)
        stack->Push(args[i]);
}

// Returns a pointer, not a copy: the value popped still lies in the stack's storage, so the caller
// should read it before using the stack again. Failed pops share one static value, so two of them
// give the same address.
RValue* QXKSC_ds_stack_pop(int32_t stack)
{
    // Handed out when there is nothing to pop; callers only read it.
    static RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    CDS_Stack* target = StackAt(stack);
    if (!target)
    {
        DS_NoSuchHandle();
        return &s_undefined;
    }
    RValue* value = target->Pop();
    if (value) return value;
    s_undefined = RValue{{0}, 0, VALUE_UNDEFINED}; // undo any write through an earlier pointer
    return &s_undefined;
}

// ---------------------------------------------------------------------------------------------
// Queue entry points for engine code

int32_t DsQueueCreate()
{
    OwnedValue result;
    // Creation goes through the common row, which leaves the handle as a real in the result; it is
    // cut back to an integer for the caller.
    F_DsCreateRow<CDS_Queue, thequeues, queuenumb>(result.v, nullptr, nullptr, 0, nullptr);
    return TruncToInt32(result.v.val);
}

namespace
{
// Enqueues one value through the row.
void EnqueueThroughRow(int32_t queue, const RValue* value)
{
    // Plain values are used, not OwnedValue, so leaving this function releases nothing: the
    // reference in args[1] still belongs to the caller. The count of 2 passes the row's argument
    // test.
    RValue args[2];
    args[0] = RValue{{0}, 0, VALUE_REAL};
    args[0].val = queue;
    args[1] = *value; // borrowed, as the gate passes arguments
    OwnedValue result;
    F_DsQueueEnqueue(result.v, nullptr, nullptr, 2, args);
}
} // namespace

// The count is of pairs, each a double followed by a text pointer; a text that is not null
// replaces the number. With count 2 and 1.5, nullptr, 0.0, "go" the queue gets 1.5 and then "go".
// Numbers must be passed as doubles, since a plain 3 would be read with the wrong type.
void DsQueueEnqueue(int32_t queue, int count, ...)
{
    va_list pairs;
    va_start(pairs, count);
    // A negative handle skips the loop but still reaches va_end, which has to match va_start.
    for (int i = 0; queue >= 0 && i < count; ++i)
    {
        const double real = va_arg(pairs, double);
        const char* text = va_arg(pairs, const char*);
        OwnedValue value(real);
        if (text) QXCreateString(&value.v, text);
        EnqueueThroughRow(queue, &value.v);
    }
    va_end(pairs);
}

void DsQueueEnqueuePtr(int32_t queue, int count, ...)
{
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; queue >= 0 && i < count; ++i)
    {
        const double real = va_arg(pairs, double);
        void* pointer = va_arg(pairs, void*);
        OwnedValue value(real);
        if (pointer)
        {
            // Kind and pointer must change together, because the kind decides which member is read
            // later. Only the address is stored; a null pointer leaves the real in place.
            value.v.kind = VALUE_PTR;
            value.v.ptr = pointer;
        }
        EnqueueThroughRow(queue, &value.v);
    }
    va_end(pairs);
}

void DsQueueDequeue(int32_t queue, RValue* out)
{
    if (queue < 0 || !out) return;
    OwnedValue handle{double(queue)};
    // The output must already hold a valid value, since it is released here. Without this step an
    // empty queue would leave the earlier value in place and look like a successful dequeue.
    FREE_RValue(out);
    F_DsQueueDequeue(*out, nullptr, nullptr, 1, &handle.v);
}

int32_t DsQueueSize(int32_t queue)
{
    if (queue < 0) return 0;
    OwnedValue handle{double(queue)}, result;
    QueueRows::Size(result.v, nullptr, nullptr, 1, &handle.v);
    // If the row wrote no real, as after a bad handle, the size is given as 0.
    return KIND_RValue(&result.v) == VALUE_REAL ? TruncToInt32(result.v.val) : 0;
}

void DsQueueClear(int32_t queue)
{
    if (queue < 0) return;
    // The second value only fills the result parameter that the row signature requires; it is not
    // read afterwards.
    OwnedValue handle{double(queue)}, result;
    QueueRows::Clear(result.v, nullptr, nullptr, 1, &handle.v);
}

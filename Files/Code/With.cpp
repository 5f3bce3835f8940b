#include "Files/Code/With.h"

#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Platform/MemoryManager.h"

namespace
{
bool Counts(const CInstance* instance)
{
    return !instance->Marked() && !instance->Deactivated();
}

void Start(SWithIterator* iterator, CInstance** self, CInstance** other)
{
    iterator->savedSelf = *self;
    iterator->savedOther = *other;
    iterator->list = nullptr;
    iterator->cursor = nullptr;
}

// One target: a list of the null entry alone, so the first step ends the block.
int32_t Single(SWithIterator* iterator, CInstance** self, CInstance** other, CInstance* target)
{
    if (!target) return 0;
    iterator->list = static_cast<CInstance**>(MemoryManager::Alloc(sizeof(CInstance*), __FILE__, __LINE__));
    if (!iterator->list) return 0; // the heap reported the failure
    iterator->list[0] = nullptr;
    iterator->cursor = iterator->list + 1;
    *self = target;
    *other = iterator->savedSelf;
    return 1;
}

// Puts every counting instance `target` walks into the handled set (each once: one met again
// moves to the end) and answers how many members the set has.
int CollectHandled(int32_t target)
{
    ClearHandledContainer();
    int count = 0;
    for (WithObjIterator walk(target, nullptr, nullptr, false); CInstance* instance = *walk; walk.Next())
        if (Counts(instance) && !InstanceHandled(instance)) ++count;
    return count;
}

// Empties the handled set of `count` members into the iterator's list: the null entry, then the
// members in order. The last member becomes self at once, so the steps visit the others from the
// last to the first.
int32_t TakeHandled(SWithIterator* iterator, CInstance** self, CInstance** other, int count)
{
    if (count == 0) return 0;
    iterator->list = static_cast<CInstance**>(
        MemoryManager::Alloc(uint64_t(count + 1) * sizeof(CInstance*), __FILE__, __LINE__));
    if (!iterator->list)
    {
        ClearHandledContainer(); // the heap reported the failure
        return 0;
    }
    iterator->list[0] = nullptr;
    IterateInstances(iterator->list + 1, self);
    iterator->cursor = iterator->list + count;
    *other = iterator->savedSelf;
    return count;
}

int32_t Several(SWithIterator* iterator, CInstance** self, CInstance** other, int32_t target)
{
    const int count = CollectHandled(target);
    return TakeHandled(iterator, self, other, count);
}
} // namespace

int32_t QXKSC_NewWithIterator(SWithIterator* iterator, CInstance** self, CInstance** other,
                              const RValue& target)
{
    Start(iterator, self, other);
    switch (KIND_RValue(&target))
    {
    case VALUE_OBJECT:
        return Single(iterator, self, other, AsInstance(target.pObj));
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        break;
    default:
        QXError("invalid with reference");
        return 0;
    }

    const int32_t number = INT32_RValue(&target);
    switch (number)
    {
    case -1:
    case -6:
        return Single(iterator, self, other, iterator->savedSelf);
    case -2:
        return Single(iterator, self, other, iterator->savedOther);
    case -3:
        return Several(iterator, self, other, -3);
    case -4:
    case -5:
    case -7:
        return -1;
    default:
        break;
    }
    if (number < 0) return 0; // -8, -9 and below denote nothing
    if (number < 100000) return QXKSC_NewWithIteratorEx(iterator, self, other, number);
    CInstance* instance = CInstance::Find(number);
    return instance && Counts(instance) ? Single(iterator, self, other, instance) : 0;
}

int32_t QXKSC_NewWithIteratorEx(SWithIterator* iterator, CInstance** self, CInstance** other,
                                int32_t objectIndex)
{
    Start(iterator, self, other);
    if (objectIndex < 0 || !Object_GetType(objectIndex)) return 0;
    return Several(iterator, self, other, objectIndex);
}

bool QXKSC_WithIteratorNext(SWithIterator* iterator, CInstance** self, CInstance**)
{
    if (!iterator->list || iterator->cursor <= iterator->list) return false;
    CInstance* next = *--iterator->cursor;
    if (!next) return false;
    *self = next;
    return true;
}

void QXKSC_DeleteWithIterator(SWithIterator* iterator, CInstance** self, CInstance** other)
{
    if (iterator->list)
    {
        MemoryManager::Free(iterator->list);
        iterator->list = nullptr;
        iterator->cursor = nullptr;
    }
    *self = iterator->savedSelf;
    *other = iterator->savedOther;
}

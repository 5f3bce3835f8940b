#pragma once
// ds_priority: an unordered bag of script values, each with a priority that is itself a
// script value; the lowest or highest priority is found by a linear scan.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// While a built-in that runs script code holds a priority queue (Hold_Refuses), Add, the deletes,
// Clear, Assign and ReadFromString raise "... the priority queue is in use by <row>" and change
// nothing: they move or free slots. Change writes in place and stays allowed.
class CDS_Priority
{
public:
    int32_t m_count = 0; // entries; entry i is (value slot i, priority slot i)
    int32_t m_valueCapacity = 0;
    RValue* m_pValues = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_pPriorities = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

    CDS_Priority() = default;
    // Clears (values released, storage freed, proxy detached).
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    // Appends copies of `value` and `priority` as the last entry.
    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value compares equal gets a copy of `priority`; none: nothing.
    void Change(const RValue* value, const RValue* priority);
    // The priority slot of the first entry whose value compares equal, or null.
    RValue* Find(const RValue* value);
    // Removes the first entry whose value compares equal; the last entry takes its place.
    void Delete(const RValue* value);
    // Remove the entry of lowest (highest) priority, the first of equal ones, and put a copy of
    // its value into `result` (released first); an empty container gives the real 0.
    void DeleteMin(RValue* result);
    void DeleteMax(RValue* result);
    // The value slot of the entry of lowest (highest) priority, or null when empty.
    RValue* FindMin();
    RValue* FindMax();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    // Releases every slot of both storages, frees them and detaches the proxy.
    void Clear();
    // Becomes a copy of `source` (null: Clear; itself: nothing).
    void Assign(const CDS_Priority* source);

    // The text form (version 502: count, all priorities, then all values) as a new engine-heap
    // text the caller frees with MemoryManager::Free.
    char* WriteToString() const;
    // Replaces the entries from a text of version 501 or 502 (`legacy`: oldest records). False,
    // with the container unchanged, for another version or a text whose counts cannot be.
    bool ReadFromString(const char* text, bool legacy);

private:
    // Clear without the hold check: destruction, and a read that has passed it.
    void ReleaseContents();
};

#pragma once
// ds_queue: a first-in, first-out container of script values.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// While a built-in that runs script code holds a queue (Hold_Refuses), Enqueue, Dequeue (which
// may move the values to the front), Clear, Assign and ReadFromString raise "... the queue is in
// use by <row>" and change nothing.
class CDS_Queue
{
public:
    int32_t m_end = 0;      // one past the slot of the last value
    int32_t m_head = 0;     // the slot of the first value; the values are slots head to end - 1
    int32_t m_capacity = 0; // slots in the storage
    RValue* m_pValues = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

    CDS_Queue() = default;
    // Clears, frees the storage and detaches the proxy.
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    // Stores a copy of `value` at the end, growing the storage by 16 slots when full.
    void Enqueue(const RValue* value);
    // Removes the first value and returns its slot, which keeps the value until a later
    // enqueue overwrites it or the queue is cleared; null when empty. Once the removed slot is
    // at least 16 and at least half the end, the remaining values move to the front.
    RValue* Dequeue();
    // The first and the last value's slots, null when empty. Valid until the queue changes.
    RValue* Head();
    RValue* Tail();
    bool Empty() const { return m_end == m_head; }
    int32_t Size() const { return m_end - m_head; }
    int32_t GetSize() const { return Size(); }
    // Releases every slot up to the capacity, leaving them undefined; end, head and capacity 0
    // with the storage block kept; proxy detached.
    void Clear();
    // Becomes a copy of `source`, every slot up to its capacity (null: Clear; itself: nothing).
    void Assign(const CDS_Queue* source);

    // The text form (version 202: end, head, capacity, then every slot up to the capacity) as a
    // new engine-heap text the caller frees with MemoryManager::Free.
    char* WriteToString() const;
    // Replaces the contents from a text of version 201 or 202 (`legacy`: oldest records). False,
    // with the queue unchanged, for another version or a text whose counts and positions cannot
    // be (0 <= head <= end <= capacity is required).
    bool ReadFromString(const char* text, bool legacy);

private:
    // Clear without the hold check: destruction, and a read that has passed it.
    void ReleaseContents();
};

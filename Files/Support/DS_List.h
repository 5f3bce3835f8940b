#pragma once
// ds_list: a growable array of script values addressed by position. Values may carry the
// container marks (a map or list handle the list owns); clearing the list destroys what they
// name.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// While a built-in that runs script code holds a list (Hold_Refuses), every change that frees or
// moves its storage (Add, Insert, Delete, a Set past the end, Sort, Shuffle, Clear, Assign,
// ReadFromString) raises "... the list is in use by <row>" and changes nothing; Set and Replace
// of a present value do not.
class CDS_List
{
public:
    int32_t m_count = 0;    // values in use, slots 0 to count - 1
    int32_t m_capacity = 0; // slots in the storage; slots past the count hold no references
    RValue* m_pValues = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

    CDS_List() = default;
    // Clears (destroying marked containers), frees the storage, detaches the proxy.
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    // Appends a copy of `value`. Growth: 16 slots below a capacity of 128, then an eighth.
    void Add(const RValue* value);
    // For 0 <= index <= count, moves the values from `index` up and stores a copy there;
    // other indexes do nothing.
    void Insert(int32_t index, const RValue* value);
    // Stores a copy of `value` at `index`, extending the list when index >= count (slots
    // skipped keep what the storage held: real 0, or undefined after a clear). `previous`
    // (may be null) is released and receives a copy of the slot's old value; returns it.
    // A negative index raises "DS_LIST index is negative (%d)\n" and stores nothing.
    RValue* Set(int32_t index, const RValue* value, RValue* previous);
    // For 0 <= index < count, the value is released fully and replaced by a copy of `value`.
    void Replace(int32_t index, const RValue* value);
    // For 0 <= index < count, releases the value and moves the later ones down.
    void Delete(int32_t index);
    // The first index whose value compares equal to `value` (container epsilon), or -1.
    int32_t Find(const RValue* value) const;
    // The slot at `index`, null outside 0 to count - 1. Valid until the list changes.
    RValue* GetValue(int32_t index);
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    // Stable sort by the container comparison, ascending or descending. Every value is kept
    // whatever the kinds compared.
    void Sort(bool ascending);
    // 8 x count random swaps from the engine generator; an empty list is left alone.
    void Shuffle();
    // Under the container lock: destroys the containers marked values name (skipping those a
    // walk is inside), releases every value, count 0, proxy detached; the storage stays.
    void Clear();
    // Becomes a copy of `source`, marks included (null: Clear; itself: nothing). Nested
    // containers are shared by handle, not copied.
    void Assign(const CDS_List* source);

    // The text form (version 302: count, then the values) as a new engine-heap text the caller
    // frees with MemoryManager::Free. Marks are not written.
    char* WriteToString() const;
    // Replaces the values from a text of version 301 or 302 (`legacy`: oldest records); the old
    // values are cleared as by Clear only once the text has been read. False, with the list
    // unchanged, for another version or a text whose counts cannot be.
    bool ReadFromString(const char* text, bool legacy);

private:
    // Clear without the hold check: destruction, and a read that has passed it.
    void ReleaseContents();
};

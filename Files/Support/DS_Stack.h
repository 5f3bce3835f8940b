#pragma once
// ds_stack: a last-in, first-out container of script values.
#include <cstdint>

#include "Files/Code/RValue.h"

class DS_GCProxy;

// While a built-in that runs script code holds a stack (Hold_Refuses), Push, Clear, Assign and
// ReadFromString raise "... the stack is in use by <row>" and change nothing: they may move or
// free the storage. Pop frees nothing.
class CDS_Stack
{
public:
    int32_t m_count = 0;    // values; slot 0 the bottom, slot count - 1 the top
    int32_t m_capacity = 0; // slots in the storage
    RValue* m_pValues = nullptr;
    DS_GCProxy* m_pProxy = nullptr;

    CDS_Stack() = default;
    // Clears (values released, storage freed, proxy detached).
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    // Stores a copy of `value` on top, growing the storage by 16 slots when full.
    void Push(const RValue* value);
    // Removes the top value and returns its slot, which keeps the value until a later push
    // overwrites it or the stack is cleared; null when empty.
    RValue* Pop();
    // The top slot, null when empty. Valid until the stack changes.
    RValue* Top();
    bool Empty() const { return m_count == 0; }
    int32_t Size() const { return m_count; }
    // Releases every value, frees the storage and detaches the proxy.
    void Clear();
    // Becomes a copy of `source` (null: Clear; itself: nothing).
    void Assign(const CDS_Stack* source);

    // The text form (version 102: count, then the values bottom first) as a new engine-heap text
    // the caller frees with MemoryManager::Free.
    char* WriteToString() const;
    // Replaces the values from a text of version 101 or 102 (`legacy`: oldest records). False,
    // with the stack unchanged, for another version or a text whose counts cannot be.
    bool ReadFromString(const char* text, bool legacy);

private:
    // Clear without the hold check: destruction, and a read that has passed it.
    void ReleaseContents();
};

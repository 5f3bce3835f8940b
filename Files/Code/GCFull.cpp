// Partial marks, the non-generational mark-and-sweep and the slot traversal maps.
#include <cstring>

#include "Files/Code/GC.h"
#include "Files/Code/GCList.h"
#include "Files/Instance/ObjectBase.h"
#include "Platform/MemoryManager.h"

// Keeps the cursor that MarkAndSweep advances between calls, and offers marks that stop at one
// object instead of following its references. It also records slot walks in two rows: select a
// row, reset it, append slots, then compare the rows.
bool g_GCmarking = true;
int32_t g_GCsweepStart = 0;
int32_t g_GCRangeStart = 0;
// Replaced by the slot capacity whenever a sweep starts at slot 0, before it is read.
int32_t g_GCRangeNum = 256;
int32_t g_GCWatermark = 0;

namespace
{
// Unlike GC_HoldsCollected, this rejects arrays.
bool HoldsObject(const RValue* value)
{
    uint32_t kind = KIND_RValue(value);
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR || kind == VALUE_ITERATOR) && value->pObj;
}

struct TraversalRow
{
    int32_t* slots = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};
TraversalRow g_slottraversalmap[2];
int g_currslottraversalmap = 0;
} // namespace

void RVALUE_GC_THISONLY(const RValue* value, uint32_t* bitmap, int32_t bitCount)
{
    if (HoldsObject(value)) value->pObj->MarkThisOnly4GC(bitmap, bitCount);
}

void RVALUE_GC_ADDROOT(const RValue* value, CGCGeneration* generation)
{
    // Forced, so the object's own generation does not matter.
    if (HoldsObject(value)) generation->AddDynamicRoot(value->pObj, true);
}

void MarkObjectAsCurrent(QXObjectBase* object)
{
    // Sweeps free only objects with an older counter, so this protects the object until the next
    // increment.
    if (object) object->m_markCounter = QXObjectBase::ms_currentCounter;
}

bool IsBitSet(const uint32_t* bitmap, int32_t index)
{
    // Index 37 reads bit 5 of word 1; the caller keeps the index in range.
    return (bitmap[index / 32] >> (index % 32)) & 1u;
}

void SetCurrSlotTraversalMap(int row)
{
    if (row == 0 || row == 1) g_currslottraversalmap = row;
}

void AddToSlotTraversalMap(int32_t slot)
{
    TraversalRow& row = g_slottraversalmap[g_currslottraversalmap];
    if (row.count >= row.capacity)
    {
        GC_GrowList(row.slots, row.capacity);
    }
    row.slots[row.count++] = slot;
}

void ResetSlotTraversalMap()
{
    g_slottraversalmap[g_currslottraversalmap].count = 0;
}

int32_t GetFirstSlotTraversalDivergence(int rowA, int rowB)
{
    if (rowA < 0 || rowA > 1 || rowB < 0 || rowB > 1) return -1;
    const TraversalRow& a = g_slottraversalmap[rowA];
    const TraversalRow& b = g_slottraversalmap[rowB];
    int32_t common = a.count < b.count ? a.count : b.count;
    for (int32_t i = 0; i < common; ++i)
        if (a.slots[i] != b.slots[i]) return i;
    // When one row is a prefix, the shorter length is the divergence: {3,5} against {3,5,8} gives
    // 2.
    return a.count == b.count ? -1 : common;
}

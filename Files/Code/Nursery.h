#pragma once
// The scratch text area (string nursery): texts the argument readers make from non-string
// values live here until the reset that passes them. The frame loop resets the whole area first
// thing every frame; a built-in call and a bytecode block give back only what was reserved since
// they began (NurseryMark / NurseryResetTo), so a nested call's end never takes a text that an
// outer call still reads. Main thread only.
#include <cstdint>

extern char* g_pStringNursery;       // start of the current block, null until first use
extern char* g_pCurrStringNursery;   // next free byte of the current block
extern int32_t g_nStringNurserySize; // bytes of the current block

// A point in the area: where the next reservation would go, in which block.
struct NurseryPoint
{
    char* block;     // the current block then (null before first use)
    int32_t retired; // superseded blocks then
    char* next;      // its next free byte then
};

// `n` bytes of scratch space, valid until a reset passes them; the caller never frees them.
// When the current block is full a larger one (3/2 of the old size, or of used + n when that
// is more) becomes current; the full one is kept until a reset passes every text in it.
char* NurseryAlloc(int32_t n);
// Makes the whole area free again: superseded blocks are freed, the current block is kept.
void NurseryReset();
// The point the area stands at now.
NurseryPoint NurseryMark();
// Gives back every reservation made since `mark` and keeps every one made before it: a
// superseded block that holds texts from before the mark stays until a reset passes it. Marks
// are given back innermost first. Inline: every built-in call gives its mark back.
void NurseryResetToSuperseded(const NurseryPoint& mark); // the mark's block is no longer current
inline void NurseryResetTo(const NurseryPoint& mark)
{
    if (mark.block == g_pStringNursery)
        g_pCurrStringNursery = mark.next;
    else
        NurseryResetToSuperseded(mark);
}
// Nothing to check in this layout.
void NurseryCheck();

#pragma once
// The scratch text area (string nursery): texts the argument readers make from non-string
// values live here until the next reset, which the frame loop runs first thing every frame.
// Main thread only.
#include <cstdint>

extern char* g_pStringNursery;       // start of the current block, null until first use
extern char* g_pCurrStringNursery;   // next free byte of the current block
extern int32_t g_nStringNurserySize; // bytes of the current block

// `n` bytes of scratch space, valid until the next NurseryReset; the caller never frees them.
// When the current block is full a larger one (3/2 of the old size, or of used + n when that
// is more) becomes current; the full one is kept until the reset, so every text handed out
// since the last reset stays valid.
char* NurseryAlloc(int32_t n);
// Makes the whole area free again: superseded blocks are freed, the current block is kept.
void NurseryReset();
// Nothing to check in this layout.
void NurseryCheck();

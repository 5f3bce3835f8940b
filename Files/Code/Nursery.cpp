#include "Files/Code/Nursery.h"

#include <cstdlib>

#include "Files/Code/QXAlloc.h"
#include "Platform/MemoryManager.h"

char* g_pStringNursery = nullptr;
char* g_pCurrStringNursery = nullptr;
int32_t g_nStringNurserySize = 0;

namespace
{
// Superseded blocks, oldest first, kept until a reset passes the texts in them. Each new block
// is at least 3/2 of the one before and below 2 GiB, so fewer than 64 are ever kept.
constexpr int kMaxRetiredBlocks = 64;
char* g_pRetiredNurseryBlocks[kMaxRetiredBlocks];
int g_nRetiredNurseryBlocks = 0;
} // namespace

char* NurseryAlloc(int32_t n)
{
    if (n < 0) n = 0;
    int64_t used = g_pCurrStringNursery - g_pStringNursery;
    if (used + n > g_nStringNurserySize)
    {
        int64_t size = static_cast<int64_t>(g_nStringNurserySize) * 3 / 2;
        if (size < used + n) size = (used + n) * 3 / 2;
        // A 2 GiB scratch area means a runaway caller; the heap cannot serve it either.
        if (size > INT32_MAX || g_nRetiredNurseryBlocks == kMaxRetiredBlocks)
            MemoryManager::Refused(uint64_t(size));
        // The new block first: when the heap's failure handler raises, the area is left as it was.
        char* block = static_cast<char*>(QXAlloc(static_cast<size_t>(size)));
        if (g_pStringNursery) g_pRetiredNurseryBlocks[g_nRetiredNurseryBlocks++] = g_pStringNursery;
        g_pStringNursery = block;
        g_pCurrStringNursery = g_pStringNursery;
        g_nStringNurserySize = static_cast<int32_t>(size);
    }
    char* reservation = g_pCurrStringNursery;
    g_pCurrStringNursery += n;
    return reservation;
}

void NurseryReset()
{
    for (int i = 0; i < g_nRetiredNurseryBlocks; ++i)
        QXFree(g_pRetiredNurseryBlocks[i]);
    g_nRetiredNurseryBlocks = 0;
    g_pCurrStringNursery = g_pStringNursery;
}

NurseryPoint NurseryMark()
{
    return {g_pStringNursery, g_nRetiredNurseryBlocks, g_pCurrStringNursery};
}

// NurseryResetTo where the mark's block is no longer the current one.
void NurseryResetToSuperseded(const NurseryPoint& mark)
{
    // The mark's block was superseded since: it went to the retired list at the mark's count and
    // keeps the texts before the mark. Blocks after it, and the current one, hold none.
    const int kept = mark.block ? mark.retired + 1 : 0;
    for (int i = kept; i < g_nRetiredNurseryBlocks; ++i)
        QXFree(g_pRetiredNurseryBlocks[i]);
    if (kept < g_nRetiredNurseryBlocks) g_nRetiredNurseryBlocks = kept;
    g_pCurrStringNursery = g_pStringNursery;
}

void NurseryCheck() {}

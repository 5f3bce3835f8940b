/*
 * Passes each tile call to an optional watcher; without one, nothing happens.
 */
#include "Files/Room/Null/Room_DrawTileNull.h"

void (*g_DrawTileTrace)(const DrawTileCall& call) = nullptr;

void Room_DrawTile(const DrawTileCall& call)
{
    if (g_DrawTileTrace) g_DrawTileTrace(call);
}

#pragma once
// The null tile output: draw_tile's tiles are drawn nowhere; a test may watch them. Main thread
// only.
#include "Files/Room/Room_LayerFunctions.h"

// Told of every tile draw_tile draws; null: nothing is recorded.
extern void (*g_DrawTileTrace)(const DrawTileCall& call);

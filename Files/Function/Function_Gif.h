#pragma once
// Animated GIF writing for scripts: "gif_open" starts an image of a fixed size, "gif_add_surface"
// appends a frame read from a surface (colours from a fixed 256-colour palette, or by default a
// palette learnt per frame by NeuQuant), and "gif_save" / "gif_save_buffer" encode the frames with
// giflib into the GIF's output buffer and write it to a save-area file or hand the buffer over.
// Main thread only (the surfaces are read through the renderer).
//
// While a GIF is open its output buffer, a grow buffer in the buffer table, holds one
// m_OtherUsers count, so "buffer_delete" of it raises instead of leaving the GIF writing nowhere.
#include <cstdint>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

class CInstance;
struct GifFileType;

// The open GIFs by handle (a null entry is free) and the table's capacity. The table doubles when
// full (to 1 from 0); a new GIF takes the first free handle.
extern GifFileType** g_Gifs;
extern int32_t g_GifCount;

// (width, height[, background colour 0xBBGGRR]): a new GIF's handle, or -1 when the size is not
// an image the runner may allocate (sides 1..16384, width × height × 4 within
// g_MaxDecompressedSize) or giflib cannot open. Fewer than 2 arguments raise "gif_open: must
// specify dimensions for gif".
BUILTIN_ROUTINE(F_Gif_Open);
// (handle, surface, delay[, x offset, y offset[, quantise]]): appends a frame of the GIF's size
// read from the surface at the offsets, shown for `delay` hundredths of a second (held to
// 0..65535). 0, or -1 for a handle naming no open GIF, a missing surface or no memory; a frame the
// surface cannot be read for is dropped with 0. A quantised frame of 502 pixels or fewer raises
// "Gif too small".
BUILTIN_ROUTINE(F_Gif_Add_Surface);
// (handle, file name): encodes the GIF, writes it to the save-area file (through a temporary file
// renamed into place), deletes its buffer and frees the handle. 0, or -1 for a handle naming no
// open GIF or a file that was not written.
BUILTIN_ROUTINE(F_Gif_Save);
// (handle): encodes the GIF into its buffer, frees the handle and returns the buffer's index,
// which then belongs to the script; -1 for a handle naming no open GIF.
BUILTIN_ROUTINE(F_Gif_Save_Buffer);

// At a game's end: closes every GIF still open (its giflib record freed, its buffer's user count
// given back; the buffer itself goes with the buffer table).
void Gif_EndGame();

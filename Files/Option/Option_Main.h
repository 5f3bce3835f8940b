#pragma once
// The game options of the data file's "OPTN" chunk: window and display switches, keys, the
// loading screen, error handling, and the user constants with two special entries, the sleep
// margin ("@@SleepMargin") and the initial drawing colour ("@@DrawColour").
//
// Two layouts; the sign of the first 32-bit word picks one.
// Legacy (first word 0 or more): one 32-bit field per option (a switch is on when not 0):
//   0 full screen, 4 interpolate, 8 new audio, 12 no border, 16 show cursor, 20 scale,
//   24 sizeable, 28 stay on top, 32 window colour, 36 change resolution, 40 colour depth,
//   44 resolution, 48 frequency, 52 no buttons, 56 vertex sync, 60 screen key, 64 help key,
//   68 quit key, 72 save key, 76 screenshot key, 80 close on escape, 84 priority, 88 freeze,
//   92 show progress, 104 load image offset, 108 load transparent, 112 load alpha,
//   116 scale progress, 124 write errors, 128 abort errors, 132 variable errors, 136 creation
//   event order, 140 constant count, 144 constants.
// Newer (first word negative): 4 layout version (only 2 is read), 8 a 64-bit set of switches
//   (bit 0 full screen, 1 interpolate, 2 new audio, 3 no border, 4 show cursor, 5 sizeable,
//   6 stay on top, 7 change resolution, 8 no buttons, 9 screen key, 10 help key, 11 quit key,
//   12 save key, 13 screenshot key, 14 close on escape, 15 freeze, 16 show progress, 17 load
//   transparent, 18 scale progress, 20 write errors, 21 abort errors, 22 variable errors,
//   23 creation event order, 24 front touch, 25 rear touch, 28 disable sandbox), then 16 scale,
//   20 window colour, 24 colour depth, 28 resolution, 32 frequency, 36 vertex sync, 40 priority,
//   52 load image offset, 56 load alpha, 60 constant count, 64 constants.
// Constants: pairs {name offset, value offset} of texts in the data file.
//
// Main thread: reset at each load, read once per data file.
#include <cstdint>

struct WadReader;
struct WadChunk;

extern bool option_fullscreen; // false whenever "-inawindow" was given
extern bool option_interpolate;
extern bool g_UseNewAudio; // kept by Option_Init
extern bool option_noborder;
extern bool option_showcursor;
extern int32_t option_scale;
extern bool option_sizeable;
extern bool option_stayontop;
extern int32_t option_windowcolor;
extern bool option_changeresolution;
extern int32_t option_colordepth;
extern int32_t option_resolution;
extern int32_t option_frequency;
extern bool option_nobuttons;
extern int32_t option_sync_vertex;
extern bool option_screenkey;
extern bool option_helpkey;
extern bool option_quitkey;
extern bool option_savekey;
extern bool option_screenshotkey;
extern bool option_closeesc;
extern int32_t option_priority;
extern bool option_freeze;
extern bool option_use_front_touch; // kept by Option_Init
extern bool option_use_rear_touch;  // kept by Option_Init
extern bool option_showprogress;
// The loading image inside the data file, or null; kept by Option_Init.
extern const uint8_t* option_WADloadimage;
extern bool option_loadtransparent;
extern int32_t option_loadalpha; // 1 when the file's value is not 0, else 0
extern bool option_scaleprogress;
extern bool option_writeerrors;
extern bool option_CreationEventOrder; // read from file version 5 on; kept by Option_Init
extern bool option_disablesandbox;     // kept by Option_Init
// The user constants without the two special entries: names and values are engine-heap copies
// owned here, in file order; null arrays while the count is 0.
extern int32_t option_const_numb;
extern char** option_const_name;
extern char** option_const_val;
// The drawing colour and the colour a game starts with ("@@DrawColour"); kept by Option_Init.
extern int32_t Draw_Color;
extern int32_t g_InitialDrawColor;
// The game's version from the constants "VersionMajor" and "VersionMinor"; kept by Option_Init.
extern int32_t g_GameVersionMajor;
extern int32_t g_GameVersionMinor;
// (option_displayerrors, option_aborterrors and option_variableerrors belong to the error and
// variable modules; the load sets the last two, Option_Init all three.)

// Sets every option to its default, frees the constants, and sets option_displayerrors to
// the opposite of "-noerrors".
void Option_Init();
// The "OPTN" reader: the switches and numbers of the layout the first word selects, then the
// constants in two passes: "@@SleepMargin" sets g_SleepMargin (decimal, atoi) and
// "@@DrawColour" sets Draw_Color and g_InitialDrawColor (strtoul with base 0), and neither is
// kept; every other pair is copied in order, "VersionMajor" and "VersionMinor" also setting
// the game's version (decimal). A newer-layout chunk whose layout version is not 2 changes
// nothing: one debug-console line names the chunk and the load goes on (true). Damage (a field
// outside the chunk, a count beyond the bytes, a text offset outside the file or a text without
// its NUL) fails the load with nothing changed.
bool Option_Load(WadReader& wad, const WadChunk& chunk);
// Frees the constants (count 0, null arrays).
void Option_Quit();

#pragma once
// The debug overlay: where each frame's time goes, drawn on top of the finished frame as a timing
// bar, a frames-per-second line, a version panel and a small menu in the built-in bitmap font.
// Any module brackets work with Push (colour, name) and Pop: each pair is one coloured span of the
// bar. The scene begin and end open and close the frame. Overlay coordinates are device pixels
// from the top left; colours are vertex colours 0xAABBGGRR. The panel opens by a sequence of taps
// on a 10 × 10 grid over the window region (cells in GraphicsPerf.cpp). Main thread only.
#include <cstdint>

struct Texture;

// One timed block of the frame: microseconds of the engine clock, the colour, the name (static
// text, borrowed).
struct TimingBlock
{
    int64_t start = 0, end = 0;
    uint32_t colour = 0;
    const char* name = nullptr;
};

constexpr int32_t kPerfBlocks = 1024;
extern TimingBlock TimingData[kPerfBlocks];
extern int32_t g_PerfCurrentBlock; // blocks used this frame

// Display flags.
constexpr uint32_t kPerfShowPanel = 0x1;
constexpr uint32_t kPerfShowTiming = 0x2;
constexpr uint32_t kPerfMenuUnlocked = 0x8;
constexpr uint32_t kPerfShowAudio = 0x10;
constexpr uint32_t kPerfShowAudioSync = 0x20;

extern bool g_BeginPerf;               // a frame is open
extern Texture* g_pDebugFont;          // the built-in font's texture (made by Init)
extern int32_t g_PerfPosX, g_PerfPosY; // last mouse position in overlay coordinates
extern int32_t g_PerfDebugCount;       // progress through a tap sequence
extern int64_t g_GLSleepTime;          // time room drawing spent in clears this frame (µs)
extern int32_t g_numTextureSwaps;      // texture switches this frame

// The audio debug views the overlay shows with flags 0x10 and 0x20 (installed by audio; null:
// nothing drawn).
struct GraphicsPerfAudioHooks
{
    void (*drawDebug)() = nullptr;
    void (*syncDrawDebug)() = nullptr;
};
extern GraphicsPerfAudioHooks g_PerfAudioHooks;

class GraphicsPerf
{
public:
    static uint32_t ms_DisplayFlags;
    static int64_t ms_Time;           // frame start
    static float ms_Resolution;       // microseconds across the bar's width (1/15 s)
    static int64_t ms_TimingOverflow; // time the last present took, added to the statistics
    static int32_t ms_frameCount;
    static int32_t ms_minFPS, ms_maxFPS, ms_avgFPS;
    static int32_t ms_heightFont; // line height of the built-in font

    // Resolution, no open block, no frame open, the font's line height.
    static void Init();
    static void Quit() {}
    // Opens the frame: no block open, the frame's clock and counters reset, "Total" pushed.
    static void BeginFrame();
    // Opens a timed block (a frame first when none is open); the 1025th of a frame is dropped.
    static void Push(uint32_t colour, const char* name);
    // Closes the innermost open block; nothing when none is open.
    static void Pop();
    // Closes the frame: statistics, fps_real (1,000,000 / the frame's duration, at least 1 µs),
    // taps, and the overlay drawn as the flags ask.
    static void EndFrame();
    // The overlay's drawing state (render states, matrices, font) and its undoing.
    static void BeginDebugDraw();
    static void EndDebugDraw();
    static void SetDebugFont();
    static void HandleInput();
    static void BuildPerfDisplay();
    static void DisplayFPS(int32_t fps);
    static void DisplayVersionInfo();
    static void DisplayAudio();
    static void DisplayAudioSync();
    static void DisplayConsole() {}
    static void DisplayXBGameChat() {}
    // Draws up to `maxChars` bytes of `text` at (x, y) with the scales; returns the width drawn.
    static float Print(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                       int32_t maxChars);
    // Formatted text (cut at 2048 bytes) at (x, y); centred in a band `width` wide; outlined
    // (returns the width + 2; a null format draws nothing and returns 0); outlined and centred
    // on the device.
    static float printf(float x, float y, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static float cprintf(float y, float width, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    static float oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    static float coprintf(float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Outlined text wrapped to the device width − 4 (x 0x81234567 centres each line); returns
    // the last line's width. The decoding form formats into 4096 bytes.
    static float oprintf_wrap(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    static float oprintf_wrap_decode(float x, float y, uint32_t outline, uint32_t colour, const char* format,
                                     ...) __attribute__((format(printf, 5, 6)));
    // The sum of the glyph widths of up to `maxChars` bytes of `text`.
    static int32_t strwidth(const char* text, int32_t maxChars);
    // One untextured quad (a triangle strip) at z 0.
    static void RenderRectangle(float x, float y, float width, float height, uint32_t colour);
};

// Tap tests: advances `count` through `sequence` (entries pack column, row and tolerance in bits
// 0-7, 8-15, 16-23) with a tap in grid cell (column, row); true when the tap completed it (count
// back to 0). A tap off the sequence resets the count.
bool CheckSequence(int32_t& count, const uint32_t* sequence, int32_t length, int32_t column, int32_t row);
// The last overlay mouse position lies strictly inside the rectangle.
bool CheckInRect(int32_t x, int32_t y, int32_t width, int32_t height);

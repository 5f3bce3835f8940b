/*
 * Times named blocks of a frame and draws a debug overlay with timing bars, the frame rate, a
 * version panel and audio hooks. BeginFrame opens a root block, Push and Pop nest further blocks
 * inside it, and EndFrame closes the root, updates the rate figures, reads taps and draws the
 * parts whose display flags are set. Hidden tap sequences on a 10 × 10 grid switch the panel and
 * its menu on. The text functions all end in Print, which draws glyph quads from the font texture
 * that Init loads, so Init has to run first.
 */
#include "Files/Graphics/GraphicsPerf.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/RunFlags.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/Graphics/Graphics_Display.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/IO/IO_State.h"
#include "Files/Option/Option_Main.h"
#include "Files/Platform/RomDisk.h"
#include "Files/Platform/RomDisk/DebugFontTable.h"
#include "Files/Support/Timing.h"

// Blocks in the order they were started; only the first g_PerfCurrentBlock entries belong to the
// current frame, and entry 0 is its root.
TimingBlock TimingData[kPerfBlocks];
int32_t g_PerfCurrentBlock = 0;
bool g_BeginPerf = false;
Texture* g_pDebugFont = nullptr;
int32_t g_PerfPosX = 0, g_PerfPosY = 0;
int32_t g_PerfDebugCount = 0;
int64_t g_GLSleepTime = 0;
int32_t g_numTextureSwaps = 0;
GraphicsPerfAudioHooks g_PerfAudioHooks;

uint32_t GraphicsPerf::ms_DisplayFlags = 0;
int64_t GraphicsPerf::ms_Time = 0;
// Microseconds that span the full width of the timing bar; a quarter of the width is therefore
// about 16,667 µs.
float GraphicsPerf::ms_Resolution = 66666.664f;
int64_t GraphicsPerf::ms_TimingOverflow = 0;
int32_t GraphicsPerf::ms_frameCount = 0;
// The minimum starts at the largest int and the maximum at the smallest, so the first measured
// frame replaces both.
int32_t GraphicsPerf::ms_minFPS = 2147483647;
int32_t GraphicsPerf::ms_maxFPS = -2147483647 - 1;
int32_t GraphicsPerf::ms_avgFPS = 30;
int32_t GraphicsPerf::ms_heightFont = 14;

namespace
{
// The open blocks, innermost last, as pointers into TimingData.
TimingBlock* TimingStack[kPerfBlocks];
int32_t SP = 0;

// The drawing state BeginDebugDraw keeps for EndDebugDraw.
uint32_t g_OldZEnable = 0, g_OldCullMode = 0, g_OldLightingEnable = 0, g_OldFogState = 0;
float g_old_view[16], g_old_projection[16];

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr size_t kTextBuffer = 2048;
constexpr size_t kDecodeTextBuffer = 4096;
constexpr float kTextDepth = 0.7f;

// The tap sequences over the 10 × 10 grid: column, row and tolerance (cells either side).
constexpr uint32_t Cell(uint32_t column, uint32_t row, uint32_t tolerance)
{
    // Each part takes one byte, so values must stay below 256: Cell(9, 0, 1) is 0x00010009.
    // CheckSequence unpacks the same layout.
    return column | (row << 8) | (tolerance << 16);
}
// Opening: the four corners clockwise from the top left, then top left, bottom right, centre.
constexpr uint32_t kOpenSequence[] = {Cell(0, 0, 1), Cell(9, 0, 1), Cell(9, 9, 1), Cell(0, 9, 1),
                                      Cell(0, 0, 1), Cell(9, 9, 1), Cell(5, 5, 1)};
// Unlocking the menu: bottom left and right twice, top middle, bottom middle, top middle, centre.
constexpr uint32_t kUnlockSequence[] = {Cell(0, 9, 1), Cell(9, 9, 1), Cell(0, 9, 1), Cell(9, 9, 1),
                                        Cell(5, 0, 1), Cell(5, 9, 1), Cell(5, 0, 1), Cell(5, 5, 1)};

// Null for a byte outside the table, so a caller passing arbitrary text must test the result. The
// unsigned parameter keeps bytes from 128 up from becoming negative indices.
const DebugFontGlyph* Glyph(unsigned char c)
{
    if (c < kDebugFontFirstChar || c > kDebugFontLastChar) return nullptr;
    return &GeneralFontTable[c - kDebugFontFirstChar];
}

// The pen's advance for byte c without drawing: codes above the table move on as a space does;
// other codes below 32 (the tab is the caller's) do not move.
float Advance(unsigned char c)
{
    if (c > kDebugFontLastChar) return float(Glyph(' ')->width);
    const DebugFontGlyph* glyph = Glyph(c);
    return glyph ? float(glyph->width) : 0.0f;
}

// Two triangles that share the diagonal from (x0, y0) to (x1, y1). The pointer is advanced by six
// vertices, so successive calls fill one allocation; the caller must have reserved six per call.
void Quad(SVertex*& v, float x0, float y0, float x1, float y1, float z, uint32_t colour, float u0 = 0,
          float v0 = 0, float u1 = 0, float v1 = 0)
{
    *v++ = SVertex{x0, y0, z, colour, u0, v0};
    *v++ = SVertex{x1, y0, z, colour, u1, v0};
    *v++ = SVertex{x1, y1, z, colour, u1, v1};
    *v++ = SVertex{x1, y1, z, colour, u1, v1};
    *v++ = SVertex{x0, y1, z, colour, u0, v1};
    *v++ = SVertex{x0, y0, z, colour, u0, v0};
}

void Format(char* buffer, size_t size, const char* format, va_list args)
{
    // The result is terminated even when it is cut, which lets the callers take its strlen.
    std::vsnprintf(buffer, size, format, args); // a longer text is cut at the buffer
}

// Draws `text` outlined at the four given offsets, then plain at (x, y); its width.
float Outlined(float x, float y, uint32_t outline, uint32_t colour, const char* text, const float (&dx)[4],
               const float (&dy)[4])
{
    const int32_t length = int32_t(std::strlen(text));
    // The four outline copies must be drawn before the plain text: all five share one depth, so
    // the later draw ends up on top.
    for (int32_t k = 0; k < 4; ++k)
        GraphicsPerf::Print(x + dx[k], y + dy[k], 1, 1, outline, text, length);
    return GraphicsPerf::Print(x, y, 1, 1, colour, text, length);
}

constexpr float kDiagonalX[4] = {-1, 1, -1, 1}, kDiagonalY[4] = {-1, -1, 1, 1};
// Wrapped text gets its lower outline two pixels down instead of one; the other three copies are
// one pixel left, right and up.
constexpr float kWrapX[4] = {-1, 1, 0, 0}, kWrapY[4] = {0, 0, -1, 2};

// Outlined text in lines no wider than the device width − 4, broken at a newline or at the last
// space before the limit; x 0x81234567 centres each line. The last line's width.
float WrapLines(float x, float y, uint32_t outline, uint32_t colour, char* text)
{
    const int32_t limit = g_DeviceWidth - 4;
    // The marker is compared after rounding to float, since that large an integer has no exact
    // float. A caller's x converted from the same integer rounds the same way and matches.
    const bool centre = x == float(int32_t(0x81234567));
    float last = 0;
    char* line = text;
    while (*line)
    {
        // The longest run that fits, ending at a newline or a space when the text goes on.
        int32_t length = 0, width = 0, lastSpace = -1;
        while (line[length] && line[length] != '\n')
        {
            const unsigned char c = static_cast<unsigned char>(line[length]);
            const int32_t advance = int32_t(Advance(c));
            // The first character is accepted even when it is wider than the limit; otherwise the
            // line would stay empty and the outer loop would never advance.
            if (width + advance > limit && length > 0) break;
            if (c == ' ') lastSpace = length;
            width += advance;
            ++length;
        }
        // Three cases: a newline is skipped, a break at a space drops that space, and a word too
        // long for the line is cut where it stops fitting. With 10-pixel glyphs and a limit of
        // 100, "hello brave world" fits up to "hello brav", goes back to the space at 5, draws
        // "hello" and continues at index 6 with "brave".
        int32_t next = length;
        if (line[length] == '\n')
            next = length + 1;
        else if (line[length] && lastSpace > 0)
        {
            length = lastSpace; // the space that breaks the line is not drawn
            next = lastSpace + 1;
        }
        // Outlined measures with strlen, so the line is terminated in place for the call. The
        // character must be put back before moving on, because after a cut inside a word it is the
        // first one of the next line.
        const char saved = line[length];
        line[length] = '\0';
        const float lineX = centre ? float((limit - GraphicsPerf::strwidth(line, length)) / 2) : x;
        last = Outlined(lineX, y, outline, colour, line, kWrapX, kWrapY);
        line[length] = saved;
        line += next;
        // An empty line draws nothing but still moves down, so two newlines in a row leave a gap.
        y += float(GraphicsPerf::ms_heightFont);
    }
    return last;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Frames and blocks

void GraphicsPerf::Init()
{
    ms_Resolution = 66666.664f;
    SP = 0;
    // The built-in font's texture is made once, from the program's own image store; it is
    // uploaded when first drawn.
    if (!g_pDebugFont) g_pDebugFont = RomDisk::LoadTexture(15);
    g_BeginPerf = false;
    // The line step of wrapped text: the height of '@' plus two pixels.
    ms_heightFont = Glyph('@')->height + 2;
}

void GraphicsPerf::BeginFrame()
{
    SP = 0;
    // Must be set before the Push below, which would otherwise call BeginFrame again without end.
    g_BeginPerf = true;
    // The origin the bars are measured from; taken before the root block starts, so that no block
    // begins before it.
    ms_Time = Timing_Time();
    g_PerfCurrentBlock = 0;
    g_numTextureSwaps = 0;
    g_numVertexBatches = 0;
    Push(0xFF000080u, "Total");
}

// Starts a block inside the one currently open, beginning a frame first if none is running. Once
// kPerfBlocks blocks have been started in a frame, further calls record nothing. The stack grows
// only together with the block count, so that one test bounds both arrays.
void GraphicsPerf::Push(uint32_t colour, const char* name)
{
    if (!g_BeginPerf) BeginFrame();
    if (g_PerfCurrentBlock >= kPerfBlocks) return;
    TimingBlock& block = TimingData[g_PerfCurrentBlock++];
    // With end equal to start, a block that is never popped shows as a bar of zero width.
    block.start = block.end = Timing_Time();
    block.colour = colour;
    block.name = name;
    TimingStack[SP++] = &block;
}

void GraphicsPerf::Pop()
{
    // A Pop with nothing open is ignored.
    if (SP > 0) TimingStack[--SP]->end = Timing_Time();
}

void GraphicsPerf::EndFrame()
{
    if (!g_BeginPerf) BeginFrame();
    // With balanced Push and Pop calls only the root is still open here, and this gives it the end
    // time that the frame length below is taken from.
    if (SP > 0) TimingStack[SP - 1]->end = Timing_Time();
    SP = 0;
    // A frame shorter than the clock's resolution counts as 1 µs, so its rate stays finite.
    const int64_t t = std::max<int64_t>(TimingData[0].end - TimingData[0].start, 1);
    g_GLSleepTime = 0;
    // The first 101 frames are left out of the figures. After that the average moves halfway to
    // each new rate: from 30, a frame at 60 gives 45 and the next one 52.
    if (ms_frameCount > 100)
    {
        const int32_t fps = TruncToInt32(1000000.0 / double(std::max<int64_t>(t + ms_TimingOverflow, 1)));
        ms_minFPS = std::min(ms_minFPS, fps);
        ms_maxFPS = std::max(ms_maxFPS, fps);
        ms_avgFPS = int32_t((int64_t(fps) + ms_avgFPS) / 2);
    }
    ++ms_frameCount;
    // Taps are handled before drawing, so a part switched on or off by a tap changes in this same
    // frame.
    HandleInput();
    BeginDebugDraw();
    // The timing text shows the rate held before this frame's value replaces it.
    const float previous = g_curRoomFPS;
    g_curRoomFPS = float(1000000.0 / double(t));
    if (ms_DisplayFlags & kPerfShowTiming) DisplayFPS(TruncToInt32(previous));
    if (ms_DisplayFlags & kPerfShowPanel) DisplayVersionInfo();
    if (ms_DisplayFlags & kPerfShowAudio) DisplayAudio();
    if (ms_DisplayFlags & kPerfShowAudioSync) DisplayAudioSync();
    EndDebugDraw();
    g_BeginPerf = false;
}

// ---------------------------------------------------------------------------------------------
// Drawing state

void GraphicsPerf::BeginDebugDraw()
{
    // The saved values live in single globals, so each call needs its EndDebugDraw before the
    // next; a nested call would overwrite the state to be restored.
    g_States.SaveStates();
    g_OldZEnable = g_States.GetRenderState(eRS_ZEnable);
    g_OldCullMode = g_States.GetRenderState(eRS_CullMode);
    g_OldLightingEnable = g_States.GetRenderState(eRS_Lighting);
    g_OldFogState = g_States.GetRenderState(eRS_FogEnable);
    Graphics::GetMatrix(eMatrixView, g_old_view);
    Graphics::GetMatrix(eMatrixProjection, g_old_projection);

    const float dw = float(g_DeviceWidth), dh = float(g_DeviceHeight);
    qxMatrix projection;
    // The negative height turns y downwards. Together with the translation below, overlay units
    // are device pixels from the top left: at 1280 × 720 the point (0, 0) moves to about (-640,
    // -360), which is the upper left corner of the projection.
    qxMatrix::OrthoLH(projection, dw, -dh, 1.0f, 32000.0f);
    g_ProjIsOrtho = true;
    g_ProjNear = 1.0f;
    g_ProjFar = 32000.0f;
    qxMatrix view = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    const qxMatrix world = view;
    view.m[12] = -float(g_DeviceWidth / 2) - (dw == 0 ? 0 : 1 / dw);
    view.m[13] = -float(g_DeviceHeight / 2) + (dh == 0 ? 0 : 1 / dh);
    // Puts the overlay's small depths near the middle of the 1 to 32000 range, clear of both clip
    // planes.
    view.m[14] = 16000.0f;
    Graphics::SetMatrices(world.m, view.m, projection.m);
    g_States.SetRenderState(eRS_CullMode, 0);
    // Without depth testing the overlay covers the scene, and its own parts layer purely in
    // drawing order.
    g_States.SetRenderState(eRS_ZEnable, 0);
    g_States.SetRenderState(eRS_Lighting, 0);
    g_States.SetRenderState(eRS_FogEnable, 0);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    SetDebugFont();
}

void GraphicsPerf::EndDebugDraw()
{
    Graphics::SetTexture(g_DefaultTextureStage, nullptr);
    g_States.SetRenderState(eRS_CullMode, g_OldCullMode);
    g_States.SetRenderState(eRS_ZEnable, g_OldZEnable);
    g_States.SetRenderState(eRS_Lighting, g_OldLightingEnable);
    g_States.SetRenderState(eRS_FogEnable, g_OldFogState);
    g_States.SetRenderState(eRS_AlphaBlendEnable, 1);
    // Only the view and projection were saved, so no world matrix is handed back.
    Graphics::SetMatrices(nullptr, g_old_view, g_old_projection);
    g_States.RestoreStates();
}

void GraphicsPerf::SetDebugFont()
{
    Graphics::SetTexture(g_DefaultTextureStage, g_pDebugFont);
}

// ---------------------------------------------------------------------------------------------
// Taps

bool CheckSequence(int32_t& count, const uint32_t* sequence, int32_t length, int32_t column, int32_t row)
{
    // `count` is the number of entries matched so far and therefore the index of the one expected
    // next. Cell(9, 0, 1) accepts columns 8 and 9 with rows 0 and 1. A miss starts over from zero,
    // and the missed tap is not tried as a first entry.
    const uint32_t entry = sequence[count];
    const int32_t tolerance = int32_t((entry >> 16) & 0xFF);
    if (std::abs(column - int32_t(entry & 0xFF)) > tolerance ||
        std::abs(row - int32_t((entry >> 8) & 0xFF)) > tolerance)
    {
        count = 0;
        return false;
    }
    if (++count < length) return false;
    count = 0;
    return true;
}

bool CheckInRect(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The edges are excluded: x 10 with width 20 accepts 11 to 29. The position is the one
    // HandleInput stored last.
    return x < g_PerfPosX && g_PerfPosX < x + width && y < g_PerfPosY && g_PerfPosY < y + height;
}

void GraphicsPerf::HandleInput()
{
    // Overlay coordinates: the mouse scaled from the device to view 0's port while the room's
    // views show it, else to the room, else kept in device pixels.
    int64_t a = g_DeviceWidth, b = g_DeviceHeight;
    RunningRoomViews room;
    if (g_ViewHooks.runningRoom(&room))
    {
        a = room.width;
        b = room.height;
        const CViewVT* view = room.views[0];
        if (room.viewsEnabled && view && view->visible)
        {
            a = view->wport;
            b = view->hport;
        }
    }
    // Runs on every call, released button or not, so the stored position stays current. With a
    // 1280-pixel device and a room 640 wide, a mouse at 320 becomes 160; a device size of zero
    // gives 0.
    g_PerfPosX = g_DeviceWidth == 0 ? 0 : int32_t(a * g_MousePosX[0] / g_DeviceWidth);
    g_PerfPosY = g_DeviceHeight == 0 ? 0 : int32_t(b * g_MousePosY[0] / g_DeviceHeight);
    if (!IO_Button_Released(1, 0)) return;

    const int32_t x = g_PerfPosX, y = g_PerfPosY;
    const int32_t w = GR_Window_Get_Region_Width(), h = GR_Window_Get_Region_Height();
    if (ms_DisplayFlags & kPerfShowPanel)
    {
        // The hit area of the "CLOSE" label that DisplayVersionInfo prints at (w - 80, 80); the
        // two must be moved together. Closing also locks the menu again, but leaves the timing and
        // audio displays as they are.
        if (w - 80 < x && x < w - 16 && 81 <= y && y <= 95)
        {
            ms_DisplayFlags &= ~(kPerfShowPanel | kPerfMenuUnlocked);
            return;
        }
        // While the menu is unlocked, a release either toggles one of the two labels printed at
        // (10, 10) and (10, 30) or does nothing; it never reaches the tap sequences.
        if (ms_DisplayFlags & kPerfMenuUnlocked)
        {
            if (11 <= x && x <= 73 && 11 <= y && y <= 25) ms_DisplayFlags ^= kPerfShowTiming;
            if (11 <= x && x <= 73 && 31 <= y && y <= 45) ms_DisplayFlags ^= kPerfShowAudio;
            return;
        }
    }
    // Scales the position to cells 0 to 9: at a width of 640, x 639 gives 9.98 and so column 9,
    // while x 640 gives 10 and is rejected below.
    const int32_t column = TruncToInt32(w == 0 ? 0 : float(x) / float(w) * 10);
    const int32_t row = TruncToInt32(h == 0 ? 0 : float(y) / float(h) * 10);
    if (column < 0 || column > 9 || row < 0 || row > 9) return;
    if (ms_DisplayFlags & kPerfShowPanel)
    {
        if (CheckSequence(g_PerfDebugCount, kUnlockSequence, int32_t(std::size(kUnlockSequence)), column,
                          row))
            ms_DisplayFlags |= kPerfMenuUnlocked;
    }
    else if (CheckSequence(g_PerfDebugCount, kOpenSequence, int32_t(std::size(kOpenSequence)), column, row))
        ms_DisplayFlags |= kPerfShowPanel;
}

// ---------------------------------------------------------------------------------------------
// The overlay's parts

void GraphicsPerf::BuildPerfDisplay()
{
    if (Run_Paused) return;
    const float w = float(GR_Window_Get_Region_Width());
    const float r = ms_Resolution;
    // One quad per block plus the white one that comes first.
    auto* v = static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleList, nullptr, kVertexFormatTextured,
                                                         6 * (g_PerfCurrentBlock + 1)));
    if (!v) return;
    Quad(v, 0, 10, 0, 20, 0.5f, kWhite);
    for (int32_t i = 0; i < g_PerfCurrentBlock; ++i)
    {
        const TimingBlock& block = TimingData[i];
        // At a width of 1280, a block running from 16,667 to 33,333 µs covers x 320 to 640. Nested
        // blocks come later in the array than the block around them, so their bars are drawn over
        // it.
        const float x0 = float(block.start - ms_Time) / r * w;
        const float x1 = float(block.end - ms_Time) / r * w;
        Quad(v, x0, 10, x1, 20, 0.5f, block.colour);
    }
    auto* lines =
        static_cast<SVertex*>(Graphics::AllocVerts(ePrim_LineList, nullptr, kVertexFormatTextured, 10));
    if (!lines) return;
    // Five marks at whole pixels, one per quarter. The division drops the remainder: at a width of
    // 1366 the step is 341 and the last mark stands at 1364.
    const int32_t quarter = GR_Window_Get_Region_Width() / 4;
    for (int32_t k = 0; k < 5; ++k)
    {
        const float x = float(k * quarter);
        *lines++ = SVertex{x, 8, 0.4f, kWhite, 0, 0};
        *lines++ = SVertex{x, 20, 0.4f, kWhite, 0, 0};
    }
}

void GraphicsPerf::DisplayFPS(int32_t fps)
{
    BuildPerfDisplay();
    oprintf(0, 0, kBlack, kWhite, "%dfps\t\t(%d)(%d)", fps, g_numTextureSwaps, g_numVertexBatches);
}

void GraphicsPerf::DisplayVersionInfo()
{
    const float w = float(GR_Window_Get_Region_Width());
    // Only the dark backdrop depends on this allocation; the text below is printed either way.
    if (auto* v = static_cast<SVertex*>(
            Graphics::AllocVerts(ePrim_TriangleStrip, nullptr, kVertexFormatTextured, 4)))
    {
        v[0] = SVertex{0, 100, 0, 0xC0000000u, 0, 0};
        v[1] = SVertex{0, 0, 0, 0xC0000000u, 0, 0};
        v[2] = SVertex{w, 100, 0, 0xC0000000u, 0, 0};
        v[3] = SVertex{w, 0, 0, 0xC0000000u, 0, 0};
    }
    cprintf(40, w, kWhite, "Quixal Games Runner v%d.%d(%d)[%s]%c", 1, 0, 401, "r32908", ' ');
    if (g_pQXHeader)
        cprintf(54, w, kWhite, "Game : %s v%d.%d", g_pGameProjectName ? g_pGameProjectName : "",
                g_GameVersionMajor, g_GameVersionMinor);
    printf(w - 80, 80, kWhite, "CLOSE");
    if (ms_DisplayFlags & kPerfMenuUnlocked)
    {
        printf(10, 10, kWhite, "%s", (ms_DisplayFlags & kPerfShowTiming) ? "FPS : ON" : "FPS : OFF");
        printf(10, 30, kWhite, "%s", (ms_DisplayFlags & kPerfShowAudio) ? "AUDIO : ON" : "AUDIO : OFF");
    }
}

void GraphicsPerf::DisplayAudio()
{
    // An unset hook simply draws nothing.
    if (g_PerfAudioHooks.drawDebug) g_PerfAudioHooks.drawDebug();
}

void GraphicsPerf::DisplayAudioSync()
{
    if (g_PerfAudioHooks.syncDrawDebug) g_PerfAudioHooks.syncDrawDebug();
}

// ---------------------------------------------------------------------------------------------
// Text

float GraphicsPerf::Print(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                          int32_t maxChars)
{
    if (!text) return 0;
    // A negative limit counts as zero, and the text's own end still applies when the limit is
    // larger.
    const int32_t count = int32_t(std::min<size_t>(size_t(std::max(maxChars, 0)), std::strlen(text)));
    float pen = float(TruncToInt32(x));
    const float top = float(TruncToInt32(y));
    if (count == 0) return 0;
    // Reserves for the worst case, a quad for each character; what tabs, spaces and bytes without
    // a glyph leave over is given back after the loop.
    auto* v = static_cast<SVertex*>(
        Graphics::AllocVerts(ePrim_TriangleList, g_pDebugFont, kVertexFormatTextured, 6 * count));
    if (!v) return 0;
    int32_t drawn = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t')
        {
            // Moves to the next multiple of 64, counted from x 0 and not from the start of the
            // text. 0.984375 is 63/64, so whole positions round up: 10 goes to 64 and 65 to 128,
            // while 64 stays where it is.
            pen = float(TruncToInt32(pen / 64 + 0.984375f) * 64);
            continue;
        }
        const DebugFontGlyph* glyph = Glyph(c);
        if (c == ' ' || !glyph)
        {
            pen += Advance(c) * scaleX;
            continue;
        }
        const float x1 = pen + float(glyph->width) * scaleX;
        const float y1 = top + float(glyph->height) * scaleY;
        const float u0 = float(glyph->x) / kDebugFontWidth,
                    u1 = float(glyph->x + glyph->width) / kDebugFontWidth;
        const float v0 = float(glyph->y) / kDebugFontHeight,
                    v1 = float(glyph->y + glyph->height) / kDebugFontHeight;
        Quad(v, pen, top, x1, y1, kTextDepth, colour, u0, v0, u1, v1);
        ++drawn;
        pen = x1;
    }
    // For "a b", 18 vertices were reserved and 12 filled, so 6 go back.
    Graphics::FreeVerts(6 * (count - drawn));
    // Measured from the x passed in, not the truncated start: 20 pixels of text at x 10.5 return
    // 19.5.
    return pen - x;
}

// Unscaled width. A tab adds nothing here although Print moves the pen for it, so text with tabs
// is drawn wider than it measures.
int32_t GraphicsPerf::strwidth(const char* text, int32_t maxChars)
{
    int32_t width = 0;
    for (int32_t i = 0; text && text[i] && i < maxChars; ++i)
        width += int32_t(Advance(static_cast<unsigned char>(text[i])));
    return width;
}

float GraphicsPerf::printf(float x, float y, uint32_t colour, const char* format, ...)
{
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    return Print(x, y, 1, 1, colour, text, int32_t(std::strlen(text)));
}

float GraphicsPerf::cprintf(float y, float width, uint32_t colour, const char* format, ...)
{
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    const int32_t length = int32_t(std::strlen(text));
    // A width of 640 and a text of 101 pixels give x 270; a half pixel is dropped by Print.
    const float x = (width + 1 - float(strwidth(text, length))) * 0.5f;
    return Print(x, y, 1, 1, colour, text, length);
}

float GraphicsPerf::oprintf(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    // The two extra pixels account for the outline, one on either side.
    return Outlined(x, y, outline, colour, text, kDiagonalX, kDiagonalY) + 2;
}

float GraphicsPerf::coprintf(float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    // Centres on the device width, in whole pixels: 1280 with a text of 100 gives 590.
    const int32_t x = (g_DeviceWidth + 1 - strwidth(text, int32_t(std::strlen(text)))) / 2;
    return Outlined(float(x), y, outline, colour, text, kDiagonalX, kDiagonalY) + 2;
}

float GraphicsPerf::oprintf_wrap(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    if (!format) return 0;
    char text[kTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    // WrapLines writes terminators into the text while it works, so it needs this local copy.
    return WrapLines(x, y, outline, colour, text);
}

float GraphicsPerf::oprintf_wrap_decode(float x, float y, uint32_t outline, uint32_t colour,
                                        const char* format, ...)
{
    if (!format) return 0;
    // The larger buffer is the only difference from oprintf_wrap: texts are cut after 4095
    // characters instead of 2047.
    char text[kDecodeTextBuffer];
    va_list args;
    va_start(args, format);
    Format(text, sizeof text, format, args);
    va_end(args);
    return WrapLines(x, y, outline, colour, text);
}

void GraphicsPerf::RenderRectangle(float x, float y, float width, float height, uint32_t colour)
{
    auto* v =
        static_cast<SVertex*>(Graphics::AllocVerts(ePrim_TriangleStrip, nullptr, kVertexFormatTextured, 4));
    if (!v) return;
    // Strip order: bottom left, top left, bottom right, top right. The coordinates go through
    // whatever matrices are set, so they are device pixels between BeginDebugDraw and
    // EndDebugDraw.
    v[0] = SVertex{x, y + height, 0, colour, 0, 0};
    v[1] = SVertex{x, y, 0, colour, 0, 0};
    v[2] = SVertex{x + width, y + height, 0, colour, 0, 0};
    v[3] = SVertex{x + width, y, 0, colour, 0, 0};
}

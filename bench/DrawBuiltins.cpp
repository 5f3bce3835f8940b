// The drawing rows against the engine calls they make, on the EGL context (640 × 480 window).
// Sprites: a frame is 10,000 draw_sprite calls of an 8 × 8 sprite at spread positions, made three
// ways: through the call gate by function id (QXKSC_CallLegacyFunction, as compiled code calls a
// row), through the compiled-code entry QXKSC_draw_sprite, and straight to CSprite::DrawSimple
// (the baseline). Text: 1,000 draw_text calls of a 12-character text with the default font, through
// the gate against GR_Text_Draw. Surfaces: 10,000 draw_surface_ext calls of an 8 × 8 surface through
// the gate against GR_Surface_Draw. For each: ns per call for the calls alone, and per call for the
// whole frame (calls, Flush, glFinish), medians of 30 frames after 5 warm-up frames, and the ratios
// to the baseline (aim: the row within 1.2 × the direct call per frame). A benchmark reports; it
// never fails.
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/Function.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Families.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_View.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Run/Run_Hooks.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "tests/support/GLContext.h"

namespace
{
// Measures what the script-level drawing calls cost over the engine functions beneath them. For
// sprites, text and surfaces in turn, main prepares the gate arguments, passes each way of drawing
// to Measure as a lambda that draws one frame, and hands the medians to Report, which prints them
// with their ratios. The GL context, the registered functions and the view must be set up before
// any of this.
constexpr int kSpriteCalls = 10000, kTextCalls = 1000, kWarmUp = 5, kFrames = 30, kSide = 8;
const char* const kText = "Score 123456";

struct PerCall
{
    double callsNs = 0; // the calls alone
    double frameNs = 0; // calls, flush and glFinish
};

// Takes a copy, since nth_element reorders it. With the 30 frames used here it returns element 15,
// the upper of the two middle values, not their mean. The list must not be empty.
double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// Runs 35 rounds with three clock readings in each. The whole-frame time includes the calls, so
// the two figures must not be added. Example: 2 ms for 10,000 calls is reported as 200 ns per
// call.
PerCall Measure(int calls, const std::function<void()>& frame)
{
    std::vector<double> alone, whole;
    for (int i = 0; i < kWarmUp + kFrames; ++i)
    {
        // Clears and waits before the clock starts, so work left from the previous round is not
        // charged to this one.
        Graphics::Clear(0xFF000000u, 1, 0, 3);
        Graphics::Flush();
        glFinish();
        const auto start = std::chrono::steady_clock::now();
        frame();
        const auto called = std::chrono::steady_clock::now();
        // Drawing may only have been queued so far. Flush passes on the batched work and glFinish
        // waits until GL has completed it, so the last reading covers the full cost.
        Graphics::Flush();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        // Warm-up rounds do the full work and are dropped only here, which keeps first-use costs
        // out of the medians.
        if (i < kWarmUp) continue;
        alone.push_back(std::chrono::duration<double, std::nano>(called - start).count() / calls);
        whole.push_back(std::chrono::duration<double, std::nano>(end - start).count() / calls);
    }
    return PerCall{Median(alone), Median(whole)};
}

// An 8 × 8 opaque sprite appended to the sprite table, drawn from its own texture and page entry.
struct BenchSprite
{
    int32_t index = -1;
    int32_t page = -1;
    // The sprite and the page registry are given this member's address, so the object must stay
    // where it is until its destructor has run.
    QXTPageEntry entry{};

    BenchSprite()
    {
        std::vector<uint32_t> pixels(kSide * kSide, 0xFF3080F0u);
        page = GR_Texture_Create_And_Fill(kSide, kSide, pixels.data(), uint32_t(pixels.size() * 4));
        entry = QXTPageEntry{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, int16_t(page)};
        TPageEntry_Register(&entry);
        index = Sprite_AddEmpty();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_pageEntries = {&entry};
        sprite->m_numFrames = 1;
        sprite->m_width = sprite->m_height = kSide;
        sprite->ComputeCullRadius();
    }
    // Undoes the setup from the user down: the sprite lets go of the entry before the entry is
    // unregistered, and the texture it names is freed last.
    ~BenchSprite()
    {
        Sprite_Data(index)->m_pageEntries.clear();
        Sprite_Init();
        TPageEntry_Unregister(&entry);
        GR_Texture_Free(page);
    }
};

// Arguments for `calls` gate calls: values and the pointer arrays compiled code passes.
struct GateArguments
{
    // All arguments lie in one flat array, call after call. They are built before timing, so the
    // gate loops do not measure the making of values or strings.
    std::vector<QXRValue> values;
    std::vector<QXRValue*> pointers;
    int argc;

    GateArguments(int calls, int count, const std::function<void(int call, QXRValue* args)>& fill)
        : argc(count)
    {
        // Sized once, before the pointers are taken; resizing afterwards could move the values and
        // leave the pointers stale. For 10,000 calls of 4 arguments this is 40,000 values.
        values.resize(size_t(calls) * count);
        for (int call = 0; call < calls; ++call)
            fill(call, &values[size_t(call) * count]);
        for (QXRValue& value : values)
            pointers.push_back(&value);
    }
    // With 4 arguments, call 2 gets pointers 8 to 11. The pointers follow the order of the values,
    // so one offset fits both arrays.
    QXRValue** For(int call) { return &pointers[size_t(call) * argc]; }
};

// Gives whole positions from 0 to 631, so a sprite 8 wide stays within the 640 wide window. For i
// = 20, 740 % 632 is 108. As 37 and 632 share no factor, all 632 positions come up before one
// repeats.
float SpreadX(int i)
{
    return float((i * 37) % 632);
}
// The same for the height: 0 to 471 leaves room for 8 more pixels in 480. For i = 10, 530 % 472 is
// 58.
float SpreadY(int i)
{
    return float((i * 53) % 472);
}

// Each ratio pair is calls alone, then whole frame, over the baseline's matching figure. The entry
// figures are read only when hasEntry is true.
void Report(const char* what, const PerCall& row, const PerCall& entry, const PerCall& baseline,
            bool hasEntry)
{
    std::printf("%s\n", what);
    std::printf("  %-26s %9.1f ns/call alone %9.1f ns/call per frame  ratios %.2f / %.2f\n",
                "row through the gate", row.callsNs, row.frameNs, row.callsNs / baseline.callsNs,
                row.frameNs / baseline.frameNs);
    if (hasEntry)
        std::printf("  %-26s %9.1f ns/call alone %9.1f ns/call per frame  ratios %.2f / %.2f\n",
                    "compiled-code entry", entry.callsNs, entry.frameNs, entry.callsNs / baseline.callsNs,
                    entry.frameNs / baseline.frameNs);
    std::printf("  %-26s %9.1f ns/call alone %9.1f ns/call per frame  (baseline)\n", "engine call",
                baseline.callsNs, baseline.frameNs);
}
} // namespace

int main()
{
    Run_InstallHooks();
    tagIConsole* saved = dbg_csol;
    // The console is swapped for the dummy only while the context opens, and put back before the
    // result is looked at, so both outcomes leave it restored.
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened)
    {
        std::printf("no GL context: %s\n", error.c_str());
        return 0;
    }
    g_isTarn = true;
    Function_RegisterAll();
    // Viewport, view and room extents all cover the window from 0,0, so the spread positions fall
    // inside it.
    GR_D3D_Set_View_Port(0, 0, kGLContextWidth, kGLContextHeight);
    GR_D3D_Set_View_Area(0, 0, float(kGLContextWidth), float(kGLContextHeight), 0);
    g_roomExtents = tagQXRECT{0, 0, kGLContextWidth, kGLContextHeight};
    DirtyRoomExtents();
    {
        BenchSprite bench;
        CSprite* sprite = Sprite_Data(bench.index);
        const int drawSprite = Function_Find("draw_sprite");
        GateArguments args(kSpriteCalls, 4,
                           [&](int call, QXRValue* a)
                           {
                               SetReal(&a[0], bench.index);
                               SetReal(&a[1], 0);
                               SetReal(&a[2], SpreadX(call));
                               SetReal(&a[3], SpreadY(call));
                           });
        const PerCall row =
            Measure(kSpriteCalls,
                    [&]
                    {
                        for (int i = 0; i < kSpriteCalls; ++i)
                        {
                            // A fresh result for each call, so making it is part of the gate's
                            // measured cost.
                            QXRValue result;
                            QXKSC_CallLegacyFunction(nullptr, nullptr, result, 4, drawSprite, args.For(i));
                        }
                    });
        const PerCall entry =
            Measure(kSpriteCalls,
                    [&]
                    {
                        // Positions are computed inside the loop here and in the baseline, whereas
                        // the gate reads them from its prepared arguments.
                        for (int i = 0; i < kSpriteCalls; ++i)
                            QXKSC_draw_sprite(nullptr, bench.index, 0, SpreadX(i), SpreadY(i));
                    });
        const PerCall baseline = Measure(kSpriteCalls,
                                         [&]
                                         {
                                             for (int i = 0; i < kSpriteCalls; ++i)
                                                 sprite->DrawSimple(0, SpreadX(i), SpreadY(i));
                                         });
        Report("draw_sprite, 10,000 calls a frame", row, entry, baseline, true);
    }
    {
        GR_Text_Set_Font(-1);
        const int drawText = Function_Find("draw_text");
        GateArguments args(kTextCalls, 3,
                           [&](int call, QXRValue* a)
                           {
                               // Halving keeps x between 0 and 315.5, so the text starts in the
                               // left half of the window. The other two ways must halve it as well
                               // to draw the same frame.
                               SetReal(&a[0], SpreadX(call) / 2);
                               SetReal(&a[1], SpreadY(call));
                               QXCreateString(&a[2], kText);
                           });
        const PerCall row =
            Measure(kTextCalls,
                    [&]
                    {
                        for (int i = 0; i < kTextCalls; ++i)
                        {
                            QXRValue result;
                            QXKSC_CallLegacyFunction(nullptr, nullptr, result, 3, drawText, args.For(i));
                        }
                    });
        const PerCall entry = Measure(kTextCalls,
                                      [&]
                                      {
                                          for (int i = 0; i < kTextCalls; ++i)
                                              QXKSC_draw_text(SpreadX(i) / 2, SpreadY(i), kText);
                                      });
        const PerCall baseline = Measure(kTextCalls,
                                         [&]
                                         {
                                             for (int i = 0; i < kTextCalls; ++i)
                                                 GR_Text_Draw(SpreadX(i) / 2, SpreadY(i), kText, -1, -1);
                                         });
        Report("draw_text, 1,000 calls a frame", row, entry, baseline, true);
        // Comes after the last text measurement; nothing below draws text.
        FINALIZE_Graphics_Text();
    }
    {
        const int32_t surface = GR_Surface_Create(kSide, kSide, -1);
        const int drawSurfaceExt = Function_Find("draw_surface_ext");
        GateArguments args(kSpriteCalls, 8,
                           [&](int call, QXRValue* a)
                           {
                               // These eight values match the arguments of GR_Surface_Draw below,
                               // in the same order, so both ways ask for the same drawing.
                               SetReal(&a[0], surface);
                               SetReal(&a[1], SpreadX(call));
                               SetReal(&a[2], SpreadY(call));
                               SetReal(&a[3], 1);
                               SetReal(&a[4], 1);
                               SetReal(&a[5], 0);
                               SetReal(&a[6], 0xFFFFFF);
                               SetReal(&a[7], 1);
                           });
        const PerCall row = Measure(kSpriteCalls,
                                    [&]
                                    {
                                        for (int i = 0; i < kSpriteCalls; ++i)
                                        {
                                            QXRValue result;
                                            QXKSC_CallLegacyFunction(nullptr, nullptr, result, 8,
                                                                     drawSurfaceExt, args.For(i));
                                        }
                                    });
        const PerCall baseline =
            Measure(kSpriteCalls,
                    [&]
                    {
                        for (int i = 0; i < kSpriteCalls; ++i)
                            GR_Surface_Draw(surface, SpreadX(i), SpreadY(i), 1, 1, 0, 0xFFFFFF, 1);
                    });
        // No compiled-code entry is measured for surfaces, so an empty PerCall fills the slot and
        // hasEntry is false.
        Report("draw_surface_ext, 10,000 calls a frame", row, PerCall{}, baseline, false);
        GR_Surface_Free(surface, true);
    }
    return 0;
}

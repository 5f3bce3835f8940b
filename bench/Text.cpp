// Text drawing on the EGL context: one frame is 40 lines of 40 characters through GR_Text_Draw
// (split, align, one quad per glyph into the batch), then Flush and glFinish. Three fonts: the
// bitmap debug font; a warm TrueType font (DejaVu Sans 12, every glyph already in its cache); and
// a TrueType font whose cache holds fewer slots than the text's 94 distinct glyphs, so glyphs are
// rendered again every frame and each refill of a slot used in the frame flushes the batch. Two
// more runs draw the bitmap font's frame in four colours, plain and transformed (scale 1, angle 0),
// through GR_Text_Draw_Color and GR_Text_Draw_Transformed_Color: one texture-part quad per glyph
// with a gradient across each line.
// Baseline: the bitmap run's 1,600 quads, made once, written straight through Graphics::AllocVerts
// with the same texture, Flush and glFinish. Prints ns per glyph, allocations (operator new) per frame and
// the ratio to the baseline; the bitmap and warm TrueType rows should stay within a small factor of the
// baseline (layout and glyph lookup per character), the cycling row is bound by FreeType.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/GraphicsPerf.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/IO/LoadSave.h"
#include "tests/support/GLContext.h"

namespace
{
std::atomic<int64_t> g_news{0};
} // namespace

// The replacements pair malloc with free; GCC 12 takes the inlined pair for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
#pragma GCC diagnostic pop

namespace
{
constexpr int kLines = 40, kColumns = 40, kGlyphs = kLines * kColumns;

// 40 lines of 40 printable characters cycling through '!'..'~' (94 distinct).
const std::string& Text()
{
    static const std::string text = []
    {
        std::string out;
        int next = 0;
        for (int line = 0; line < kLines; ++line)
        {
            for (int column = 0; column < kColumns; ++column)
                out += char('!' + (next++ % 94));
            if (line + 1 < kLines) out += '\n';
        }
        return out;
    }();
    return text;
}

bool Open(benchmark::State& state)
{
    tagIConsole* saved = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    const bool opened = GLContext_Open(&error);
    dbg_csol = saved;
    if (!opened) state.SkipWithError(error.c_str());
    return opened;
}

enum class Kind
{
    Bitmap,
    WarmTrueType,
    CyclingTrueType
};

// Chooses the font of a run: the default debug font, or DejaVu Sans 12 from the system's font
// folder (a cache of 16 × 16 pixels holding fewer slots than glyphs when cycling).
bool ChooseFont(benchmark::State& state, Kind kind)
{
    FINALIZE_Graphics_Text();
    Font_Init();
    g_isTarn = false;
    if (kind == Kind::Bitmap)
    {
        GR_Text_Set_Font(-1);
        return true;
    }
    LoadSave::SetSaveFolder("/usr/share/fonts/truetype/dejavu");
    g_nFontTextureSize = kind == Kind::CyclingTrueType ? 128 : 1024;
    const int32_t font = Font_Add("DejaVuSans.ttf", 12, false, false, 32, 127);
    g_nFontTextureSize = 1024;
    if (font < 0)
    {
        state.SkipWithError("DejaVuSans.ttf not found (fonts-dejavu-core)");
        return false;
    }
    if (kind == Kind::CyclingTrueType && Font_Data(font)->m_cache.slotCount >= 94)
    {
        state.SkipWithError("the cycling cache holds every glyph");
        return false;
    }
    GR_Text_Set_Font(font);
    return true;
}

// Which text call draws the frame.
enum class Form
{
    Plain,
    Colour,
    TransformedColour
};

void Frame(Form form)
{
    const uint32_t red = 0xFF0000FF, green = 0xFF00FF00, blue = 0xFFFF0000, white = 0xFFFFFFFF;
    if (form == Form::Plain)
        GR_Text_Draw(0, 0, Text().c_str(), 11, -1);
    else if (form == Form::Colour)
        GR_Text_Draw_Color(0, 0, Text().c_str(), 11, -1, red, green, blue, white, 1);
    else
        GR_Text_Draw_Transformed_Color(0, 0, Text().c_str(), 11, -1, 1, 1, 0, red, green, blue, white, 1);
    Graphics::Flush();
    glFinish();
    ++GraphicsPerf::ms_frameCount;
}

void Draw(benchmark::State& state, Kind kind, Form form = Form::Plain)
{
    if (!Open(state) || !ChooseFont(state, kind)) return;
    Frame(form); // warm: glyphs cached, the line buffer grown
    const int64_t before = g_news.load();
    for (auto _ : state)
        Frame(form);
    const double frames = double(state.iterations());
    state.counters["ns_per_glyph"] = benchmark::Counter(
        double(kGlyphs) * frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(g_news.load() - before) / (frames > 0 ? frames : 1);
}

void Text_Bitmap(benchmark::State& state)
{
    Draw(state, Kind::Bitmap);
}
void Text_WarmTrueType(benchmark::State& state)
{
    Draw(state, Kind::WarmTrueType);
}
void Text_CyclingTrueType(benchmark::State& state)
{
    Draw(state, Kind::CyclingTrueType);
}
void Text_BitmapColour(benchmark::State& state)
{
    Draw(state, Kind::Bitmap, Form::Colour);
}
void Text_BitmapTransformedColour(benchmark::State& state)
{
    Draw(state, Kind::Bitmap, Form::TransformedColour);
}

// The quads the bitmap run draws (the debug font's glyphs laid out line by line, margin and
// one-pixel border included), made once and written straight into the batch every frame.
void Baseline_Quads(benchmark::State& state)
{
    if (!Open(state) || !ChooseFont(state, Kind::Bitmap)) return;
    SetFont();
    CFontVT* font = Graphics_Text::thefont;
    const TextureSlot* slot = GR_Texture_Get(font->m_texture);
    Texture* texture = slot ? slot->texture : nullptr;
    const float iw = slot ? slot->invTexWidth : 0, ih = slot ? slot->invTexHeight : 0, m = font->m_margin;
    std::vector<SVertex> quads;
    float x = 0, y = 0;
    for (const char c : Text())
    {
        if (c == '\n')
        {
            x = 0;
            y += 11;
            continue;
        }
        const QXGlyph2* g = font->GetGlyph(uint32_t(c));
        if (!g) continue;
        const float l = x - 1 + float(g->offset) - m, t = y - 1 - m;
        const float r = l + float(g->w + 2) + 2 * m, b = t + float(g->h + 2) + 2 * m;
        const float u0 = (float(g->x) - 1 - m) * iw, v0 = (float(g->y) - 1 - m) * ih;
        const float u1 = (float(g->x + g->w) + 1 + m) * iw, v1 = (float(g->y + g->h) + 1 + m) * ih;
        quads.insert(quads.end(), {{l, t, 0, 0xFFFFFFFF, u0, v0},
                                   {r, t, 0, 0xFFFFFFFF, u1, v0},
                                   {r, b, 0, 0xFFFFFFFF, u1, v1},
                                   {r, b, 0, 0xFFFFFFFF, u1, v1},
                                   {l, b, 0, 0xFFFFFFFF, u0, v1},
                                   {l, t, 0, 0xFFFFFFFF, u0, v0}});
        x += float(g->shift);
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < quads.size(); i += 6)
            std::memcpy(Graphics::AllocVerts(ePrim_TriangleList, texture, kVertexFormatTextured, 6),
                        &quads[i], 6 * sizeof(SVertex));
        Graphics::Flush();
        glFinish();
    }
    state.counters["ns_per_glyph"] =
        benchmark::Counter(double(kGlyphs) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Baseline_Quads)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_Bitmap)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_WarmTrueType)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_CyclingTrueType)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_BitmapColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(Text_BitmapTransformedColour)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\n40 lines x 40 characters a frame, on the software rasteriser\n");
    for (const char* name : {"Baseline_Quads", "Text_Bitmap", "Text_WarmTrueType", "Text_CyclingTrueType",
                             "Text_BitmapColour", "Text_BitmapTransformedColour"})
    {
        const double frame = reporter.Time(name); // microseconds
        if (frame > 0)
            std::printf("%-30s %9.1f ns/glyph  ratio to the baseline %.2f\n", name, frame * 1000.0 / kGlyphs,
                        reporter.Ratio(name, "Baseline_Quads"));
    }
    return 0;
}

// Texture uploads and page drawing on the EGL context (software rasteriser).
//
// Uploads of 256², 1024² and 2048² RGBA images, each followed by glFinish and the texture freed:
// CreateTextureFromData (CPU copy and upload), a "RAW " blob uploaded at its first bind, a PNG
// blob decoded and uploaded at its first bind, and CreateTextureFromData with its mip levels
// generated; each against glTexImage2D of the same pixels into a fresh texture (the baseline).
// Prints MB/s and the ratio of each to the baseline (time / baseline time: 1 is as fast as GL).
//
// Page drawing: 14,200 and 40,000 quads of page entries (GR_Texture_Draw, one page) per
// iteration against the same vertices written into one array and drawn in chunks of 16,384
// vertices; prints quads per 16.7 ms frame (aim: page entries above 14,200).
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <epoxy/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Batch.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Graphics/Texture.h"
#include "Files/Graphics/TexturePages.h"
#include "tests/support/GLContext.h"

namespace
{
// The console that was active before Open, kept for Close. There is one slot, so each Open needs
// its Close before the next Open: a second Open in a row would save the quiet console and lose the
// real one.
tagIConsole* g_savedDebug = nullptr;

// Opens the context with the debug console quiet (capabilities, upload lines) until Close.
void Open(benchmark::State& state)
{
    g_savedDebug = dbg_csol;
    dbg_csol = &g_dummyConsole;
    std::string error;
    // SkipWithError does not return from the benchmark. Its loop then runs no iterations, but the
    // code before and after the loop still runs, so Close still puts the console back.
    if (!GLContext_Open(&error)) state.SkipWithError(error.c_str());
}

// Restores the console only; the GL context is left as it is.
void Close()
{
    dbg_csol = g_savedDebug;
}

// A side × side image with some structure (so the PNG is neither trivial nor incompressible).
std::vector<uint32_t> Pixels(int side)
{
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    // Each pixel is 0xAABBGGRR, which lies in little-endian memory as the R, G, B, A bytes that
    // GL_RGBA with GL_UNSIGNED_BYTE reads. For x = 40, y = 2: red 280 & 0xFF = 0x18, green 0x06,
    // blue 40 ^ 2 = 0x2A, so 0xFF2A0618.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[size_t(y) * size_t(side) + size_t(x)] = 0xFF000000u | uint32_t((x * 7) & 0xFF) |
                                                           uint32_t((y * 3) & 0xFF) << 8 |
                                                           uint32_t((x ^ y) & 0xFF) << 16;
    return pixels;
}

// Sets the mip state of stage 0 and flushes it at once, so that it is in place before the
// SetTexture that uploads. Callers set it before their loop and set 2 after it, so their choice
// does not carry into the next benchmark.
void SetMipEnable(uint32_t value)
{
    g_States.SetSamplerState(0, eSS_MipEnable, value);
    g_States.Flush();
}

void Baseline_TexImage2D(benchmark::State& state)
{
    Open(state);
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Pixels(side);
    for (auto _ : state)
    {
        // A new name per iteration makes GL allocate storage each time, as the texture-creating
        // benchmarks do.
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // GL may queue the upload; waiting here keeps its cost inside the iteration that issued
        // it.
        glFinish();
        glDeleteTextures(1, &name);
    }
    // The loop bound textures by plain GL calls, past Graphics::SetTexture, so the renderer's note
    // of the last texture has to be marked stale before later benchmarks bind through it.
    SetLastTextureDirty();
    // The cast comes first so that the whole product is 64-bit: at side 2048 an iteration is
    // 16,777,216 bytes, and 128 iterations already reach 2^31.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    Close();
}

void CreateTextureFromData(benchmark::State& state)
{
    Open(state);
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Pixels(side);
    for (auto _ : state)
    {
        ImageInfo info;
        // No SetTexture follows, unlike in the blob benchmarks: the upload belongs to this call.
        Texture* texture = Graphics::CreateTextureFromData(pixels.data(), side, side, info, 6);
        glFinish();
        Graphics::FreeTexture(texture);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    Close();
}

void RawBlob(benchmark::State& state)
{
    Open(state);
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Pixels(side);
    // A 16-byte header, then the pixels without padding: 16 + 262,144 = 262,160 bytes at side 256.
    std::vector<uint8_t> blob(16 + pixels.size() * 4);
    // On a little-endian machine the first word is stored as the bytes "RAW "; the side follows
    // twice, then a zero word.
    const uint32_t header[4] = {0x20574152u, uint32_t(side), uint32_t(side), 0};
    std::memcpy(blob.data(), header, 16);
    std::memcpy(blob.data() + 16, pixels.data(), pixels.size() * 4);
    SetMipEnable(0);
    for (auto _ : state)
    {
        ImageInfo info;
        Texture* texture =
            Graphics::CreateTextureFromFile(blob.data(), uint32_t(blob.size()), info, 6, false);
        // The first bind does the upload. Without it the loop would time only the creation of the
        // texture object.
        Graphics::SetTexture(0, texture);
        glFinish();
        Graphics::FreeTexture(texture);
    }
    SetMipEnable(2);
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    Close();
}

void PngBlob(benchmark::State& state)
{
    Open(state);
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Pixels(side);
    std::vector<uint8_t> png;
    // Encoded once, before the loop, so that only decoding and upload are timed.
    PNG_Encode(reinterpret_cast<const uint8_t*>(pixels.data()), side, side, png);
    SetMipEnable(0);
    for (auto _ : state)
    {
        ImageInfo info;
        Texture* texture = Graphics::CreateTextureFromFile(png.data(), uint32_t(png.size()), info, 6, false);
        Graphics::SetTexture(0, texture);
        glFinish();
        Graphics::FreeTexture(texture);
    }
    SetMipEnable(2);
    // Counts the decoded pixels, not the PNG's size, so the rate compares directly with the other
    // uploads.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    Close();
}

void WithMips(benchmark::State& state)
{
    Open(state);
    const int side = int(state.range(0));
    const std::vector<uint32_t> pixels = Pixels(side);
    SetMipEnable(1);
    for (auto _ : state)
    {
        ImageInfo info;
        Texture* texture = Graphics::CreateTexture(side, side, 0, 0, 6);
        // The pixels must be in cpuPixels before SetTexture, which uploads from there. The copy
        // relies on that buffer holding side × side × 4 bytes with no row padding.
        std::memcpy(texture->cpuPixels, pixels.data(), pixels.size() * 4);
        Graphics::SetTexture(0, texture); // level 0 and every mip level
        glFinish();
        Graphics::FreeTexture(texture);
    }
    SetMipEnable(2);
    // Counts level 0 only. The full chain is about a third more: 87,381 pixels against 65,536 at
    // side 256.
    state.SetBytesProcessed(int64_t(state.iterations()) * side * side * 4);
    Close();
}

// The quad of index i on a grid over the 640 × 480 target.
void Place(int i, float& x, float& y)
{
    // Quads are 3 pixels apart, 212 to a row: i = 213 gives x = 639 % 636 = 3 and y = 3. From i =
    // 33,708 (row 159, y = 477 % 476 = 1) the grid starts again at the top, so only the 40,000 run
    // overlaps itself. The 2 × 2 quads stay inside the target.
    x = float((i * 3) % 636);
    y = float(((i * 3) / 636) * 3 % 476);
}

// The page made by the latest OpenWithPage, -1 before the first; g_entry refers to the same page.
int32_t g_page = -1;
QXTPageEntry g_entry;

void OpenWithPage(benchmark::State& state)
{
    Open(state);
    const std::vector<uint32_t> pixels = Pixels(64);
    g_page = GR_Texture_Create_And_Fill(64, 64, pixels.data(), uint32_t(pixels.size() * 4));
    // The 2 × 2 texels at (8, 8) of the 64 × 64 page, the same ones that u0 and u1 address in the
    // baseline.
    g_entry = QXTPageEntry{8, 8, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(g_page)};
}

void Baseline_PageVertices(benchmark::State& state)
{
    OpenWithPage(state);
    const int quads = int(state.range(0));
    Texture* texture = GR_Texture_Get_Surface(g_page);
    Graphics::SetTexture(0, texture);
    std::vector<SVertex> vertices(size_t(quads) * 6);
    // Rounded down to whole quads, so that no triangle is split between two draws: a limit of
    // 16,384 gives 16,380, and 14,200 quads (85,200 vertices) take five full draws and one of
    // 3,300.
    const int chunk = Graphics::GetMaxDynamicVertexCount() / 6 * 6;
    const float u0 = 8.0f / 64, u1 = 10.0f / 64;
    for (auto _ : state)
    {
        // The vertices are written anew in each iteration, because GR_Texture_Draw also has to
        // produce its quads within the timed loop.
        for (int i = 0; i < quads; ++i)
        {
            float x, y;
            Place(i, x, y);
            SVertex* v = &vertices[size_t(i) * 6];
            v[0] = {x, y, 0, 0xFFFFFFFFu, u0, u0};
            v[1] = {x + 2, y, 0, 0xFFFFFFFFu, u1, u0};
            v[2] = {x + 2, y + 2, 0, 0xFFFFFFFFu, u1, u1};
            // The second triangle reuses two corners of the first: 2, 4, 0.
            v[3] = v[2];
            v[4] = {x, y + 2, 0, 0xFFFFFFFFu, u0, u1};
            v[5] = v[0];
        }
        for (int first = 0; first < quads * 6; first += chunk)
            Graphics::DrawArrayEx(ePrim_TriangleList, std::min(chunk, quads * 6 - first),
                                  &vertices[size_t(first)], kVertexFormatTextured);
        glFinish();
    }
    Close();
}

void PageEntries(benchmark::State& state)
{
    OpenWithPage(state);
    const int quads = int(state.range(0));
    for (auto _ : state)
    {
        for (int i = 0; i < quads; ++i)
        {
            float x, y;
            Place(i, x, y);
            GR_Texture_Draw(&g_entry, 0, 0, x, y, 1, 1, 0, 0xFFFFFF, 1.0f);
        }
        // Submits what the draws have left in the batch; it has to precede glFinish, or that work
        // would fall outside this iteration.
        Graphics::Flush();
        glFinish();
    }
    Close();
}

// Google Benchmark names each run "function/argument". main builds the same strings, so a renamed
// function or changed argument must be changed there too.
BENCHMARK(Baseline_TexImage2D)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(CreateTextureFromData)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawBlob)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(PngBlob)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(WithMips)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(Baseline_PageVertices)->Arg(14200)->Arg(40000)->Unit(benchmark::kMicrosecond);
BENCHMARK(PageEntries)->Arg(14200)->Arg(40000)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;

    std::printf("\nUploads, RGBA 8-bit, on the software rasteriser (time / glTexImage2D time)\n");
    for (const char* side : {"256", "1024", "2048"})
    {
        const std::string base = std::string("Baseline_TexImage2D/") + side;
        const double bytes = std::stod(side) * std::stod(side) * 4;
        // Takes the time as microseconds: 262,144 bytes in 100 µs is 2,621 MB/s.
        auto rate = [&](const std::string& name) { return bytes / (reporter.Time(name) / 1e6) / 1e6; };
        std::printf("%5s²  glTexImage2D %7.0f MB/s", side, rate(base));
        for (const char* kind : {"CreateTextureFromData", "RawBlob", "PngBlob", "WithMips"})
        {
            const std::string name = std::string(kind) + "/" + side;
            std::printf("  %s %.0f MB/s (%.2f)", kind, rate(name), reporter.Ratio(name, base));
        }
        std::printf("\n");
    }
    std::printf("\nPage-entry quads (2 × 2) per 16.7 ms frame (aim above 14,200)\n");
    for (const char* n : {"14200", "40000"})
    {
        const std::string pages = std::string("PageEntries/") + n,
                          direct = std::string("Baseline_PageVertices/") + n;
        // Microseconds to milliseconds, then scaled to one frame: 14,200 quads in 8,350 µs give
        // 14,200 / 8.35 * 16.7 = 28,400.
        auto perFrame = [&](const std::string& name)
        { return std::stod(n) / (reporter.Time(name) / 1000.0) * 16.7; };
        std::printf("%6s quads  page entries %8.0f a frame  one array %8.0f a frame  ratio %.2f\n", n,
                    perFrame(pages), perFrame(direct), reporter.Ratio(pages, direct));
    }
    return 0;
}

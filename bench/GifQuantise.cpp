// NeuQuant on one 640 x 480 frame, as "gif_add_surface" quantises it: learning a palette from
// every 30th pixel, sorting it and indexing every pixel. The frame is a photograph-like mix of
// gradients and noise, so the search does real work. Reported in milliseconds per frame; a GIF
// recorded at 10 frames a second has 100 ms per frame, so anything well below that keeps up.
#include <benchmark/benchmark.h>

#include "bench/support/BenchMain.h"

#include <cstdio>
#include <vector>

#include "Files/Support/NeuQuant.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr int kWidth = 640, kHeight = 480;

const std::vector<uint32_t>& Frame()
{
    static const std::vector<uint32_t> frame = []
    {
        std::vector<uint32_t> pixels;
        uint32_t noise = 1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                noise = noise * 1103515245u + 12345u;
                const uint32_t jitter = (noise >> 16) & 0x1F;
                const uint32_t r = (x * 255 / kWidth + jitter) & 0xFF;
                const uint32_t g = (y * 255 / kHeight + jitter) & 0xFF;
                const uint32_t b = ((x + y) * 255 / (kWidth + kHeight)) & 0xFF;
                pixels.push_back(0xFF000000u | b << 16 | g << 8 | r);
            }
        return pixels;
    }();
    return frame;
}

void NeuQuant_Frame(benchmark::State& state)
{
    const std::vector<uint32_t>& frame = Frame();
    std::vector<uint8_t> raster(frame.size());
    for (auto _ : state)
    {
        NeuQuant quantiser(frame.data(), int32_t(frame.size()));
        quantiser.learn();
        quantiser.inxbuild();
        for (size_t i = 0; i < frame.size(); ++i)
        {
            const uint32_t p = frame[i];
            raster[i] = uint8_t(quantiser.inxsearch((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
        benchmark::DoNotOptimize(raster.data());
    }
}
BENCHMARK(NeuQuant_Frame)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    MemoryManager::Init();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nNeuQuant: learn, sort and index one %d x %d frame\n", kWidth, kHeight);
    return 0;
}

// NeuQuant on synthetic images: the palette keeps black and white, learns the image's colours,
// comes out sorted by green, and the search always finds a nearest entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Files/Support/NeuQuant.h"

namespace
{
uint32_t Rgb(int r, int g, int b)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | 0xFF000000u;
}

int Distance(const uint8_t* entry, int r, int g, int b)
{
    return std::abs(entry[0] - r) + std::abs(entry[1] - g) + std::abs(entry[2] - b);
}

struct Learnt
{
    std::vector<uint32_t> pixels;
    NeuQuant quantiser;
    uint8_t palette[NeuQuant::kNetSize * 3];

    explicit Learnt(std::vector<uint32_t> image)
        : pixels(std::move(image)), quantiser(pixels.data(), int32_t(pixels.size()))
    {
        quantiser.learn();
        quantiser.inxbuild();
        quantiser.Palette(palette);
    }
};

TEST(NeuQuant, LearnsAnImagesColoursAndSearchesToTheNearestEntry)
{
    // Eight flat colours in stripes, 64 x 64 with a noisy gradient below.
    const int colours[8][3] = {{200, 30, 40}, {20, 180, 60}, {30, 40, 220}, {250, 250, 10},
                               {120, 0, 130}, {0, 200, 200}, {90, 90, 90},  {255, 140, 0}};
    std::vector<uint32_t> image;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x)
        {
            if (y < 64)
            {
                const int* c = colours[x / 8];
                image.push_back(Rgb(c[0], c[1], c[2]));
            }
            else
                image.push_back(Rgb(x * 4, (y - 64) * 8, (x * 7 + y * 3) % 256));
        }
    const Learnt learnt(image);

    // Sorted by green, black and white kept exactly.
    bool black = false, white = false;
    for (int k = 0; k < NeuQuant::kNetSize; ++k)
    {
        const uint8_t* e = &learnt.palette[k * 3];
        if (k > 0)
        {
            EXPECT_LE(learnt.palette[(k - 1) * 3 + 1], e[1]) << k;
        }
        black |= e[0] == 0 && e[1] == 0 && e[2] == 0;
        white |= e[0] == 255 && e[1] == 255 && e[2] == 255;
    }
    EXPECT_TRUE(black);
    EXPECT_TRUE(white);

    for (const auto& c : colours)
    {
        const int index = learnt.quantiser.inxsearch(c[2], c[1], c[0]);
        EXPECT_LE(Distance(&learnt.palette[index * 3], c[0], c[1], c[2]), 6)
            << c[0] << "," << c[1] << "," << c[2];
    }
    // Over a grid of colours the search gives a nearest entry (ties may pick another equal one).
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
            {
                int nearest = 1 << 20;
                for (int k = 0; k < NeuQuant::kNetSize; ++k)
                    nearest = std::min(nearest, Distance(&learnt.palette[k * 3], r, g, b));
                const int index = learnt.quantiser.inxsearch(b, g, r);
                ASSERT_GE(index, 0);
                ASSERT_LT(index, NeuQuant::kNetSize);
                ASSERT_EQ(Distance(&learnt.palette[index * 3], r, g, b), nearest)
                    << r << "," << g << "," << b;
            }
}

TEST(NeuQuant, SmallAndAwkwardPixelCountsStayInsideTheImage)
{
    // 503 pixels (16 samples, fewer than the 100 learning steps), a count that 499 divides, and
    // one that 499, 491 and 487 all divide would be too large to test; the step must wrap.
    for (int32_t count : {503, 998, 2999, 3000})
    {
        std::vector<uint32_t> image;
        for (int32_t i = 0; i < count; ++i)
            image.push_back(Rgb(i % 256, (i * 3) % 256, 255 - i % 256));
        const Learnt learnt(image);
        const int index = learnt.quantiser.inxsearch(0, 0, 255);
        EXPECT_GE(index, 0) << count;
        EXPECT_LT(index, NeuQuant::kNetSize) << count;
    }
}
} // namespace

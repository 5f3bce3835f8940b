/*
 * Learns 256 colours from an image by training a one-dimensional network, then answers
 * nearest-colour lookups on the sorted result. learn() passes sampled pixels through specialFind
 * and contest, and pulls the winning entry and its neighbours towards each pixel at a rate and
 * radius that shrink over time. inxbuild() turns the trained doubles into the integer table and
 * green index that inxsearch reads, so lookups need both calls first, in that order.
 */
#include "Files/Support/NeuQuant.h"

#include <algorithm>
#include <iterator>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr int kSpecials = 3; // black, white, background
constexpr int kMaxNetPos = NeuQuant::kNetSize - 1;
constexpr int kCutNetSize = NeuQuant::kNetSize - kSpecials;
constexpr int kSampleFactor = 30; // one pixel in 30 is learnt
constexpr int kCycles = 100;      // the learning rate and radius shrink this many times

// The radius carries 6 fraction bits so that it can shrink by less than one whole entry at a time.
constexpr int kRadiusBiasShift = 6;
constexpr int kInitialRadius = 32 << kRadiusBiasShift; // 2,048
constexpr int kRadiusDecrement = 30;
constexpr int kInitialAlpha = 1 << 10; // 1,024
// Integer division: 30 + 29 / 3 = 39.
constexpr int kAlphaDecrement = 30 + (kSampleFactor - 1) / 3;

constexpr double kGamma = 1024.0;
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;

// Stepping through the image by a prime that does not divide the pixel count visits spread-out
// pixels, never a short cycle.
int32_t LearningStep(int32_t count)
{
    if (count % 499 != 0) return 499;
    if (count % 491 != 0) return 491;
    if (count % 487 != 0) return 487;
    // 503 needs no test: a positive count that reaches here is a multiple of 499 * 491 * 487 =
    // 119,319,383, and a further factor of 503 would exceed 32 bits.
    return 503;
}

int RadiusOf(int radius)
{
    const int rad = radius >> kRadiusBiasShift;
    // A radius of 1 reaches no neighbour in alterneigh, whose bounds are exclusive, so it counts
    // as 0 and the call is skipped.
    return rad <= 1 ? 0 : rad;
}
} // namespace

NeuQuant::NeuQuant(const uint32_t* pixels, int32_t count) : m_pixels(pixels), m_count(count)
{
    for (int i = 0; i < kNetSize; ++i)
    {
        const double grey = i < kSpecials ? 0.0 : (i - kSpecials) * 255.0 / kCutNetSize;
        m_network[i][0] = m_network[i][1] = m_network[i][2] = grey;
        m_freq[i] = 1.0 / kNetSize;
        m_bias[i] = 0;
    }
    m_network[1][0] = m_network[1][1] = m_network[1][2] = 255.0; // white; 0 black, 2 set in learn
    for (int i = 0; i < kNetSize; ++i)
    {
        for (int c = 0; c < 3; ++c)
            m_colormap[i][c] = 0;
        m_colormap[i][3] = i;
    }
    std::fill(std::begin(m_netindex), std::end(m_netindex), 0);
}

void NeuQuant::learn()
{
    // With fewer than 30 pixels this is 0 and nothing is learnt: the palette stays black, white
    // and the grey ramp, with entry 2 still black.
    const int32_t samples = m_count / kSampleFactor;
    // Small frames give fewer than 100 samples: the schedule still shrinks after every sample.
    const int32_t delta = std::max<int32_t>(samples / kCycles, 1);
    const int32_t step = LearningStep(m_count);
    int alpha = kInitialAlpha;
    int radius = kInitialRadius;
    int rad = RadiusOf(radius);
    int32_t position = 0;
    for (int32_t i = 0; i < samples;)
    {
        const uint32_t pixel = m_pixels[position];
        const double blue = (pixel >> 16) & 0xFF, green = (pixel >> 8) & 0xFF, red = pixel & 0xFF;
        // Entry 2 is set before the search, so the first pixel matches a fixed entry and trains
        // nothing.
        if (i == 0)
        {
            m_network[2][0] = blue;
            m_network[2][1] = green;
            m_network[2][2] = red;
        }
        int winner = specialFind(blue, green, red);
        if (winner < 0) winner = contest(blue, green, red);
        // A pixel equal to a fixed entry moves no entry and leaves the frequencies and biases
        // alone.
        if (winner >= kSpecials)
        {
            const double a = double(alpha) / kInitialAlpha;
            altersingle(a, winner, blue, green, red);
            if (rad > 0) alterneigh(a, rad, winner, blue, green, red);
        }
        // The sum is taken in 64 bits because position + step can pass the 32-bit range when the
        // count is near its maximum.
        position = int32_t((int64_t(position) + step) % m_count);
        ++i;
        if (i % delta == 0)
        {
            // Integer steps: alpha goes from 1024 to 1024 - 26 = 998 and radius from 2048 to 2048
            // - 68 = 1980, which is rad 30. Alpha stops falling once it is below 39, where the
            // quotient is 0.
            alpha -= alpha / kAlphaDecrement;
            radius -= radius / kRadiusDecrement;
            rad = RadiusOf(radius);
        }
    }
}

int NeuQuant::specialFind(double blue, double green, double red) const
{
    for (int i = 0; i < kSpecials; ++i)
        if (m_network[i][0] == blue && m_network[i][1] == green && m_network[i][2] == red) return i;
    return -1;
}

int NeuQuant::contest(double blue, double green, double red)
{
    double bestDistance = std::numeric_limits<double>::max();
    double bestBiasDistance = bestDistance;
    int best = kSpecials, bestBiased = kSpecials;
    for (int i = kSpecials; i < kNetSize; ++i)
    {
        const double distance = std::fabs(m_network[i][0] - blue) + std::fabs(m_network[i][1] - green) +
                                std::fabs(m_network[i][2] - red);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = i;
        }
        // The bias handicaps frequent winners. Every entry's bias grows by its frequency on each
        // call, while the nearest entry loses 1 below, so rarely used entries come to win and the
        // whole network gets used.
        const double biased = distance - m_bias[i];
        if (biased < bestBiasDistance)
        {
            bestBiasDistance = biased;
            bestBiased = i;
        }
        m_freq[i] -= kBeta * m_freq[i];
        m_bias[i] += kBetaGamma * m_freq[i];
    }
    m_freq[best] += kBeta;
    m_bias[best] -= kBetaGamma;
    // The biased winner is what gets trained, though the bookkeeping above went to the truly
    // nearest entry. The two can differ.
    return bestBiased;
}

void NeuQuant::altersingle(double alpha, int i, double blue, double green, double red)
{
    m_network[i][0] -= alpha * (m_network[i][0] - blue);
    m_network[i][1] -= alpha * (m_network[i][1] - green);
    m_network[i][2] -= alpha * (m_network[i][2] - red);
}

void NeuQuant::alterneigh(double alpha, int rad, int i, double blue, double green, double red)
{
    // Both bounds are exclusive and keep the fixed entries 0-2 out. For i = 5 and rad = 4, low is
    // 2 and high is 9, so entries 4 and 3 and entries 6, 7 and 8 move.
    const int low = std::max(i - rad, kSpecials - 1);
    const int high = std::min(i + rad, kNetSize);
    const double radSquared = double(rad) * rad;
    int up = i + 1, down = i - 1;
    for (int q = 0; up < high || down > low; ++q)
    {
        // q is the distance less one, so adjacent entries get the full alpha. With rad = 4 the
        // factors are 1, 15/16 and 12/16.
        const double a = alpha * (radSquared - double(q) * q) / radSquared;
        if (up < high) altersingle(a, up++, blue, green, red);
        if (down > low) altersingle(a, down--, blue, green, red);
    }
}

void NeuQuant::inxbuild()
{
    for (int i = 0; i < kNetSize; ++i)
    {
        for (int c = 0; c < 3; ++c)
            m_colormap[i][c] = std::clamp(int(m_network[i][c] + 0.5), 0, 255);
        m_colormap[i][3] = i;
    }
    // Selection sort by green, and for each green value the search's starting position: the
    // middle of the run before it and its own run.
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i)
    {
        int smallest = i;
        for (int j = i + 1; j < kNetSize; ++j)
            if (m_colormap[j][1] < m_colormap[smallest][1]) smallest = j;
        // Whole rows are swapped, so a colour's components and its network entry number stay
        // together.
        if (smallest != i) std::swap(m_colormap[i], m_colormap[smallest]);
        const int green = m_colormap[i][1];
        if (green != previous)
        {
            // If positions 0-3 have green 0 and position 4 has green 7, then index[0] = (0 + 4) >>
            // 1 = 2 and the unused greens 1-6 point at position 4.
            m_netindex[previous] = (start + i) >> 1;
            for (int j = previous + 1; j < green; ++j)
                m_netindex[j] = i;
            previous = green;
            start = i;
        }
    }
    m_netindex[previous] = (start + kMaxNetPos) >> 1;
    for (int j = previous + 1; j < 256; ++j)
        m_netindex[j] = kMaxNetPos;
}

void NeuQuant::Palette(uint8_t rgb[kNetSize * 3]) const
{
    for (int i = 0; i < kNetSize; ++i)
    {
        rgb[i * 3 + 0] = uint8_t(m_colormap[i][2]);
        rgb[i * 3 + 1] = uint8_t(m_colormap[i][1]);
        rgb[i * 3 + 2] = uint8_t(m_colormap[i][0]);
    }
}

int NeuQuant::inxsearch(int blue, int green, int red) const
{
    green = std::clamp(green, 0, 255);
    // For blue and red in 0-255 the largest possible distance is 765, so 1000 lets the first entry
    // examined become the best.
    int bestDistance = 1000, best = -1;
    // Outwards from the index in both directions; a direction ends once green alone is too far.
    int up = m_netindex[green], down = up - 1;
    while (up < kNetSize || down >= 0)
    {
        if (up < kNetSize)
        {
            const int* p = m_colormap[up];
            int distance = p[1] - green;
            // The table is sorted by green, so once green alone is no better than the best
            // distance, nothing further this way can win. Setting `up` past the end closes this
            // direction while the other goes on.
            if (distance >= bestDistance)
                up = kNetSize;
            else
            {
                distance = std::abs(distance) + std::abs(p[0] - blue);
                // Red is added only if green and blue still beat the best. The strict comparison
                // keeps the first entry found on a tie.
                if (distance < bestDistance)
                {
                    distance += std::abs(p[2] - red);
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        best = up;
                    }
                }
                ++up;
            }
        }
        if (down >= 0)
        {
            const int* p = m_colormap[down];
            int distance = green - p[1];
            if (distance >= bestDistance)
                down = -1;
            else
            {
                distance = std::abs(distance) + std::abs(p[0] - blue);
                if (distance < bestDistance)
                {
                    distance += std::abs(p[2] - red);
                    if (distance < bestDistance)
                    {
                        bestDistance = distance;
                        best = down;
                    }
                }
                --down;
            }
        }
    }
    return best < 0 ? 0 : best;
}

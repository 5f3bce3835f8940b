#pragma once
// NeuQuant: a neural-network colour quantiser (a Kohonen self-organising map of 256 colours) in
// floating point, with three fixed entries: 0 black, 1 white and 2 the image's first pixel. It
// learns a palette from a sample of an image's pixels, then maps each colour to its nearest
// palette entry. Used by the GIF writer for a palette per frame. Not thread-safe per object.
//
//   NeuQuant quantiser(pixels, count); // count > 0
//   quantiser.learn();
//   quantiser.inxbuild();              // palette sorted by green, search index built
//   quantiser.Palette(rgb);            // 256 x (red, green, blue)
//   int index = quantiser.inxsearch(blue, green, red);
#include <cstdint>

class NeuQuant
{
public:
    static constexpr int kNetSize = 256;

    // `pixels`: `count` (at least 1) 32-bit pixels, red in bits 0-7, green 8-15, blue 16-23 (the
    // top byte is not read), borrowed until learn() returns. Entries 3-255 start as a grey ramp.
    NeuQuant(const uint32_t* pixels, int32_t count);

    // Trains the network on count / 30 pixels, stepping through the image by a prime that does not
    // divide the pixel count.
    void learn();
    // Rounds the network to bytes, sorts it by green and builds the search index. Once, after
    // learn() and before Palette() and inxsearch().
    void inxbuild();
    // The sorted palette: entry k's red, green and blue at rgb[3k .. 3k + 2].
    void Palette(uint8_t rgb[kNetSize * 3]) const;
    // The sorted position (0-255) of the entry nearest to the colour (sum of absolute
    // differences).
    int inxsearch(int blue, int green, int red) const;

private:
    // Moves entry i towards the colour by `alpha` (0..1).
    void altersingle(double alpha, int i, double blue, double green, double red);
    // Moves the neighbours of entry i within `rad` towards the colour, less the further they are.
    void alterneigh(double alpha, int rad, int i, double blue, double green, double red);
    // The trained entry (3-255) the colour wins, with the frequency and bias bookkeeping.
    int contest(double blue, double green, double red);
    // The fixed entry (0-2) equal to the colour, or -1.
    int specialFind(double blue, double green, double red) const;

    const uint32_t* m_pixels;
    int32_t m_count;
    double m_network[kNetSize][3]; // blue, green, red
    double m_bias[kNetSize];
    double m_freq[kNetSize];
    int m_colormap[kNetSize][4]; // blue, green, red, network entry: after inxbuild
    int m_netindex[256];         // by green: where inxsearch starts
};

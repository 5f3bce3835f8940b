// Synthesising the game's sounds.
#include "Tools/GameTools/Sound.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Deterministic noise in [-1, 1].
struct Noise
{
    uint32_t state = 22222;
    double Next()
    {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

double Note(int32_t semitonesFromA4)
{
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

// The title music: a calm loop of plucked chords and a soft bass over four bars that repeat, so
// the end meets the start.
void Music(std::vector<float>& out)
{
    const int32_t length = static_cast<int32_t>(out.size());
    // i - vi - iv - v in A minor; each chord an arpeggio of eighth notes.
    static const int32_t kChords[4][3] = {{-12, -9, -5}, {-16, -12, -9}, {-19, -14, -10}, {-17, -13, -10}};
    const double bar = double(length) / 8.0; // eight bars in the loop, each chord twice
    const double step = bar / 8.0;
    for (int32_t i = 0; i < length; ++i)
    {
        const double t = i;
        const int32_t barIndex = int32_t(t / bar) % 8;
        const int32_t* chord = kChords[barIndex % 4];
        const int32_t stepIndex = int32_t(std::fmod(t, bar) / step);
        const double sinceStep = std::fmod(t, step) / kSoundRate;
        static const int32_t kPattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
        const double f = Note(chord[kPattern[stepIndex]] + 12);
        double v = 0.22 * std::sin(2 * kPi * f * sinceStep) * std::exp(-sinceStep * 5.0);
        v += 0.08 * std::sin(4 * kPi * f * sinceStep) * std::exp(-sinceStep * 9.0);
        const double sinceBar = std::fmod(t, bar) / kSoundRate;
        const double bass = Note(chord[0] - 12);
        v += 0.16 * std::sin(2 * kPi * bass * sinceBar) * std::exp(-sinceBar * 1.2);
        out[i] = float(v);
    }
    // A short fade at both ends of the loop keeps its seam free of clicks.
    const int32_t fade = std::min(length / 4, kSoundRate / 50);
    for (int32_t i = 0; i < fade; ++i)
    {
        const float g = float(i) / float(fade);
        out[i] *= g;
        out[length - 1 - i] *= g;
    }
}

// An axe in wood: a sharp noisy crack over a short low knock.
void Chop(std::vector<float>& out)
{
    Noise noise;
    double low = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = double(i) / kSoundRate;
        low += 0.25 * (noise.Next() - low);
        const double crack = noise.Next() * std::exp(-t * 55.0);
        const double knock = std::sin(2 * kPi * 140 * t) * std::exp(-t * 18.0);
        out[i] = float(0.45 * crack + 0.5 * knock + 0.25 * low * std::exp(-t * 12.0));
    }
}

// A tree coming down: a rising creak, then a crash of branches and a thud.
void Fall(std::vector<float>& out)
{
    Noise noise;
    double smooth = 0;
    const double creakEnd = 0.55;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = double(i) / kSoundRate;
        double v = 0;
        if (t < creakEnd)
        {
            const double f = 90 + 160 * t;
            const double saw = std::fmod(f * t, 1.0) * 2 - 1;
            v += 0.25 * saw * std::sin(kPi * t / creakEnd);
        }
        else
        {
            const double s = t - creakEnd;
            smooth += 0.08 * (noise.Next() - smooth);
            v += 0.7 * smooth * std::exp(-s * 2.5) + 0.35 * noise.Next() * std::exp(-s * 9.0);
            v += 0.5 * std::sin(2 * kPi * 55 * s) * std::exp(-s * 6.0);
        }
        out[i] = float(v);
    }
}
} // namespace

bool Sound_Synthesise(const ManifestSound& sound, std::vector<float>& samples, std::string& error)
{
    samples.assign(static_cast<size_t>(std::llround(sound.seconds * kSoundRate)), 0.0f);
    if (sound.synth == "music")
        Music(samples);
    else if (sound.synth == "chop")
        Chop(samples);
    else if (sound.synth == "fall")
        Fall(samples);
    else
    {
        error = sound.name + ": unknown synth \"" + sound.synth + "\"";
        return false;
    }
    for (float& s : samples)
        s = std::clamp(s, -1.0f, 1.0f);
    return true;
}

std::vector<uint8_t> Sound_Wave(const std::vector<float>& samples)
{
    std::vector<uint8_t> out;
    auto u32 = [&out](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&out](uint32_t v)
    {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto text = [&out](const char* four) { out.insert(out.end(), four, four + 4); };
    const uint32_t data = uint32_t(samples.size() * 2);
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kSoundRate);
    u32(kSoundRate * 2);
    u16(2);
    u16(16);
    text("data");
    u32(data);
    for (float s : samples)
        u16(uint16_t(int16_t(std::lround(s * 32767.0f))));
    return out;
}

#pragma once
// The game's sounds, synthesised: a RIFF WAVE image (16-bit mono, 44100 Hz) of exactly the
// manifest's length. The build encodes them to Ogg Vorbis.
#include <cstdint>
#include <string>
#include <vector>

#include "Tools/GameTools/Manifest.h"

constexpr int32_t kSoundRate = 44100;

// The samples of a sound, -1 to 1. False with `error` set for an unknown synth.
bool Sound_Synthesise(const ManifestSound& sound, std::vector<float>& samples, std::string& error);
// The WAVE file of the samples.
std::vector<uint8_t> Sound_Wave(const std::vector<float>& samples);

#pragma once
// The mixing step: every playing source resampled to the device rate, added into a float mix
// buffer with per-output gains that ramp across the block, and written out in the device format.
// Runs on the device's mixing thread (the host's audio thread, the silent device's thread, or the
// caller's thread for the test device), under the context's "ALC" lock.
#include <atomic>
#include <cstdint>

struct ALCdevice_struct;
struct ALsource;
struct ALbuffer;

// Microseconds of Timing_Time at the end of the last mixing block; 0 before the first.
extern std::atomic<int64_t> g_mixerTimestamp;
// The engine's audio time, set at the start of every engine audio tick; play stamps it into the
// source, so a source started part-way between two blocks starts part-way into the next.
extern std::atomic<int64_t> g_audioTimestamp;

// Mixes `frames` frames of every playing source into `out` (interleaved, in the device format).
// False when there is no current context and `out` was not written.
bool aluMixData(ALCdevice_struct* device, void* out, int frames);
// Moves every playing source on by the frames it was mixed for in the last block.
void aluAdvanceSource(ALCdevice_struct* device, int frames);
// One block as a device renders it: aluMixData then aluAdvanceSource under one hold of the lock,
// so no call slips in between (a source started there would skip the block it was not mixed
// for). Writes silence when there is no current context. `out` holds frames x the device's
// channels samples.
void aluRenderBlock(ALCdevice_struct* device, void* out, int frames);

// The position step per output frame in 1/16384 frames: buffer rate x pitch x ratio / device
// rate, in float, truncated and held to 0 .. INT32_MAX (NaN gives 0).
int32_t aluSourceStep(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device);

// A resampler: writes one float per source channel for each of `frames` output frames to
// `scratch`, starting at the source's position and fraction (which it does not change). Gives the
// frames written: fewer when a non-looping source runs out of buffers.
using aluResampler = int (*)(float* scratch, int frames, const ALbuffer* buffer, const ALsource* source,
                             const ALCdevice_struct* device);
// The resampler for source channels 1..2 and bytes per sample 1, 2 or 4; null for the others.
aluResampler aluFindResampler(int channels, int bytes);

// Adds `count` frames of a source of `sourceChannels` channels from `source` into `out`, which has
// `outputChannels` channels, from frame `start` on. Gains go from `current` to `target` over
// `ramp` frames (0: no ramp, `current` throughout).
void Mix(int sourceChannels, const float* source, int outputChannels, float* out, const float* current,
         const float* target, int ramp, int start, int count);

// The audio debug overlay, drawn with the overlay's text and rectangles under the context's lock:
// the headings, then one row per playing (white), paused (yellow) or stopped (red) source with its
// name, current buffer, processed and queued counts, gain, buffer name and position, and one box
// per queued buffer with the position marked in the current one. Nothing without a context. Main
// thread, inside the overlay's drawing state.
void QXAudioDrawDebug();

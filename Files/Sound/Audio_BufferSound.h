#pragma once
// Sounds made by scripts from their buffers: buffer sounds (ids 100000 + k), which the mixer
// reads in place from the script buffer's bytes, and play queues (ids 200000 + k), one voice fed
// with buffer sounds one after another, each announced by asynchronous event 74 when it has
// played out. Main thread.
//
// A buffer sound holds its script buffer: the buffer's user counts (m_OtherUsers, m_AudioUsers)
// stay raised while the sound exists, so the buffer can be neither deleted nor resized under the
// mixer; writes in place are heard.
#include <cstdint>

struct CNoise;

// Script buffer data formats a buffer sound or a queue takes.
constexpr int32_t kAudioFormatU8 = 1;  // buffer_u8
constexpr int32_t kAudioFormatS16 = 4; // buffer_s16

// A buffer sound over bytes [offset, offset + length) of script buffer `bufferId` (a negative
// offset counts as 0, a length of 0 as the rest of the used bytes), `format` 1 or 4, `channels`
// 1 for stereo and 0 or 2 for mono, at `rate` Hz held to 1000 .. 48000. Gives 100000 + slot, or
// -1: a format or channel argument outside those raises a runtime error; a missing or empty
// buffer, a range past the used bytes or data the mixer refuses print their line.
int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels);
// Stops its voices at once, gives the buffer back and deletes the sound: 1; 0 for an id that
// names no buffer sound.
int32_t Audio_FreeBufferSound(int32_t soundId);

// A queue of `format` (1 or 4; otherwise a runtime error) at `rate` (held to 1000 .. 48000) with
// the channel argument `channels` (0 to 2; otherwise a runtime error). Gives 200000 + slot, or -1.
int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels);
// Makes a buffer sound in the queue's format from the buffer's bytes and appends it to the
// queue's voice (taken at priority 10 on the first use). Gives the voice id, or -1 (with a line)
// when audio is off, the queue does not exist, the buffer sound cannot be made or no voice is
// free. Audio_PlaySound on the queue id starts it.
int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length);
// Plays out and releases every buffer still on the queue (events 74 with "queue_shutdown" 1),
// stops its voice and deletes it: 1; 0 for an id that names no queue.
int32_t Audio_FreePlayQueue(int32_t queueId);
// Takes every processed buffer off the voice's source, frees the buffer sound it belonged to and,
// for a queue voice, posts event 74 {"queue_id": queueId, "buffer_id": the script buffer or -1,
// "queue_shutdown": shutdown}. Nothing for a null voice.
void Audio_Unqueue_Processed_Buffers(CNoise* voice, int32_t queueId, bool shutdown);
// Tick step: every queue releases the buffers its voice has played (shutdown 0).
void Audio_TickQueues();
// Shut-down: every buffer sound gives its buffer back and the buffer-sound and queue tables are
// emptied (the voices are already stopped).
void Audio_FreeBufferSoundsAndQueues();

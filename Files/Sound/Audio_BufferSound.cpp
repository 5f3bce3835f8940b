// Buffer sounds and play queues.
#include "Files/Sound/Audio_BufferSound.h"

#include <algorithm>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Sound/Audio_Emitter.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"

namespace
{
// Turns byte ranges of script buffers into mixer buffers and chains them on a voice as play
// queues. Audio_QueueBufferSound makes a buffer sound and appends it to the queue's voice, taking
// a voice when the queue has none; the tick later unqueues what was played, frees those buffer
// sounds and posts an event for each. Sounds and queues sit in two tables whose freed slots are
// reused, an id being a base plus the slot. A finished buffer sound has raised its script buffer's
// user counts, so deleting one must go through ReleaseBuffer.
constexpr int32_t kQueueEvent = 74;
constexpr size_t kBufferSoundTableGrowth = 16;
constexpr float kQueuePriority = 10.0f;
constexpr float kQueueMaxDistance = 100000.0f;

int32_t ClampRate(int32_t rate)
{
    return std::clamp(rate, 1000, 48000);
}

ALenum MixerFormat(int32_t format, int32_t channels)
{
    // Only argument 1 means stereo; 0 and 2 are both mono. Formats other than the two supported
    // are turned away before this is called.
    const bool stereo = channels == 1;
    if (format == kAudioFormatU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

cAudio_Sound* QueueOf(int32_t queueId)
{
    // Id 200003 is slot 3. The 64-bit subtraction keeps a very negative id from overflowing.
    const int64_t slot = int64_t(queueId) - kQueueSoundBase;
    if (slot < 0 || slot >= int64_t(g_AudioQueueSounds.size())) return nullptr;
    return g_AudioQueueSounds[size_t(slot)].get();
}

// The voice a queue plays on, while it still plays that queue (a stolen voice plays another sound).
CNoise* QueueVoice(const cAudio_Sound* queue, int32_t queueId)
{
    CNoise* voice = queue->m_pQueueVoice;
    return voice && voice->m_soundId == queueId ? voice : nullptr;
}

// The first empty slot of a table, made when there is none.
template <typename Table> size_t FreeSlot(Table& table, size_t growth)
{
    const auto empty = std::find(table.begin(), table.end(), nullptr);
    if (empty != table.end()) return size_t(empty - table.begin());
    const size_t slot = table.size();
    // The new slots are null and the first of them is returned: a full buffer table of 16 grows to
    // 32 and gives 16. Growing moves the elements, so take references into the table only after
    // this call.
    table.resize(slot + growth);
    return slot;
}

// A buffer sound gives its script buffer back.
void ReleaseBuffer(const cAudio_Sound& sound)
{
    IBuffer* buffer = GetIBuffer(sound.m_bufferId);
    if (!buffer) return;
    --buffer->m_AudioUsers;
    // fetch_sub gives the count before the subtraction, so below 1 means there was no user left to
    // remove.
    if (buffer->m_OtherUsers.fetch_sub(1) < 1)
        dbg_csol->Output("Decrementing buffer ref count to less than zero\n");
}

// A queue takes `voice`: a new voice id, the queue's own parameters, heard at the listener.
void TakeVoice(CNoise* voice, const cAudio_Sound& queue, int32_t queueId)
{
    // A fresh id, so ids handed out for the voice's earlier sound no longer match it.
    voice->m_voiceId = g_NoiseHandleIndex++;
    voice->m_soundId = queueId;
    voice->m_gain = 1.0f;
    voice->m_fadeEndTime = 0;
    voice->m_stopping = 0;
    voice->m_listenerMask = g_GlobalListenerMask;
    voice->m_loop = false;
    voice->m_priority = kQueuePriority;
    if (voice->m_pEmitter) voice->m_pEmitter->RemoveNoiseFromEmitter(voice);
    const ALuint source = Audio_SourceOf(voice);
    // A voice that ended by itself may still hold the buffer it played.
    alSourcei(source, AL_BUFFER, 0);
    alSourcef(source, AL_MAX_DISTANCE, kQueueMaxDistance);
    alSourcef(source, AL_GAIN, queue.m_gain);
    alSourcef(source, AL_PITCH, queue.m_pitch);
    // Relative to the listener, at the origin, without velocity or distance model: neither
    // position nor distance changes how the queue sounds.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcei(source, AL_DISTANCE_MODEL, AL_NONE);
}
} // namespace

int32_t Audio_CreateBufferSound(int32_t bufferId, int32_t format, int32_t rate, int32_t offset,
                                int32_t length, int32_t channels)
{
    if (format != kAudioFormatU8 && format != kAudioFormatS16)
    {
        g_AudioScriptHooks.raiseError(
            "audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    IBuffer* buffer = GetIBuffer(bufferId);
    if (!buffer)
    {
        dbg_csol->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferId);
        return -1;
    }
    const int64_t used = buffer->GetUsedSize();
    if (used == 0)
    {
        dbg_csol->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferId);
        return -1;
    }
    rate = ClampRate(rate);
    // As unsigned, a negative argument becomes a large number and is refused by the same test.
    if (uint32_t(channels) > 2)
    {
        g_AudioScriptHooks.raiseError(
            "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    offset = std::max(offset, 0);
    // Added in 64 bits, so a large offset and length cannot wrap round and pass.
    if (int64_t(offset) + int64_t(length) > used)
    {
        dbg_csol->Output(
            "audio_create_buffer_sound: not enough data in buffer to create sound with offset %d "
            "length %d",
            offset, length);
        return -1;
    }
    // With 1000 used bytes, offset 200 and length 0 give 800.
    if (length == 0) length = int32_t(used - offset);

    const size_t slot = FreeSlot(g_AudioBufferSounds, kBufferSoundTableGrowth);
    auto& record = g_AudioBufferSounds[slot];
    record = std::make_unique<cAudio_Sound>();
    alGenBuffers(1, &record->m_mixerBuffer);
    if (checkAL("Audio_CreateBufferSound(1)") != AL_NO_ERROR)
    {
        // The record is already in the table, so a failure has to empty the slot again.
        record.reset();
        return -1;
    }
    alBufferData(record->m_mixerBuffer, MixerFormat(format, channels), buffer->GetData() + offset, length,
                 rate);
    if (checkAL("Audio_CreateBufferSound(2)") != AL_NO_ERROR)
    {
        record.reset();
        dbg_csol->Output("audio_create_buffer_sound: can't create buffer from this data - please check the "
                         "parameters");
        return -1;
    }
    // A 16-bit stereo frame is 2 * 2 = 4 bytes, so 176400 bytes at 44100 Hz last 1 second.
    const int32_t frameBytes = (channels == 1 ? 2 : 1) * (format == kAudioFormatS16 ? 2 : 1);
    // A true channel count, unlike the argument, where 1 stands for stereo.
    record->m_channels = channels == 1 ? 2 : 1;
    record->m_bufferId = bufferId;
    record->m_sampleRate = rate;
    record->m_length = float(length) / float(frameBytes) / float(rate);
    // Raised only after the last failure return, so a failed creation leaves the counts as they
    // were. Both are lowered again in ReleaseBuffer.
    ++buffer->m_OtherUsers;
    ++buffer->m_AudioUsers;
    return kBufferSoundBase + int32_t(slot);
}

int32_t Audio_FreeBufferSound(int32_t soundId)
{
    const int64_t slot = int64_t(soundId) - kBufferSoundBase;
    if (slot < 0 || slot >= int64_t(g_AudioBufferSounds.size()) || !g_AudioBufferSounds[size_t(slot)])
        return 0;
    // The voices must stop first, since they may still be playing from the mixer buffer of the
    // sound deleted below.
    for (auto& voice : g_PlayingSounds)
        if (voice->m_soundId == soundId && voice->m_active) Audio_StopSoundNoise(voice.get(), true);
    ReleaseBuffer(*g_AudioBufferSounds[size_t(slot)]);
    g_AudioBufferSounds[size_t(slot)].reset();
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channels)
{
    if (uint32_t(channels) > 2)
    {
        g_AudioScriptHooks.raiseError(
            "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d");
        return -1;
    }
    if (format != kAudioFormatU8 && format != kAudioFormatS16)
    {
        g_AudioScriptHooks.raiseError(
            "audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)");
        return -1;
    }
    const size_t slot = FreeSlot(g_AudioQueueSounds, 1);
    auto queue = std::make_unique<cAudio_Sound>();
    // Format, channel argument and rate are kept to make every later buffer sound alike, as OpenAL
    // wants one format for all buffers queued on a source.
    queue->m_queueFormat = format;
    queue->m_queueChannels = channels;
    queue->m_sampleRate = ClampRate(rate);
    queue->m_mixerBuffer = kFreedMixerBuffer;
    queue->m_length = 0.0f;
    queue->m_isQueue = true;
    g_AudioQueueSounds[slot] = std::move(queue);
    const int32_t id = kQueueSoundBase + int32_t(slot);
    dbg_csol->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueBufferSound(int32_t queueId, int32_t bufferId, int32_t offset, int32_t length)
{
    if (!Audio_Enabled()) return -1;
    cAudio_Sound* queue = QueueOf(queueId);
    if (!queue)
    {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    const int32_t soundId = Audio_CreateBufferSound(bufferId, queue->m_queueFormat, queue->m_sampleRate,
                                                    offset, length, queue->m_queueChannels);
    const cAudio_Sound* sound = Audio_GetSound(soundId);
    if (!sound)
    {
        dbg_csol->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", soundId);
        return -1;
    }
    // Null before the first use and also when the voice has since gone to another sound; either
    // way a new voice is taken.
    CNoise* voice = QueueVoice(queue, queueId);
    if (!voice)
    {
        voice = Audio_GetSoundSourceToPlay(queueId, kQueuePriority);
        if (!voice)
        {
            // The sound is on no source yet, so no unqueueing would ever free it and its script
            // buffer would stay held.
            Audio_FreeBufferSound(soundId);
            return -1;
        }
        TakeVoice(voice, *queue, queueId);
        queue->m_pQueueVoice = voice;
    }
    const ALuint source = Audio_SourceOf(voice);
    ALuint buffer = sound->m_mixerBuffer;
    alSourceQueueBuffers(source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
    // A looping source never reports its buffers as processed, so the tick could not release them.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (alGetError() != AL_NO_ERROR)
        dbg_csol->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->m_voiceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    cAudio_Sound* queue = QueueOf(queueId);
    if (!queue) return 0;
    // Without a voice nothing is queued, and only the record is deleted.
    if (CNoise* voice = QueueVoice(queue, queueId))
    {
        // Started and stopped in one hold: every queued buffer counts as processed, and no block is
        // mixed in between.
        const ALuint source = Audio_SourceOf(voice);
        ALCcontext* context = alcGetCurrentContext();
        alcSuspendContext(context);
        // OpenAL ignores a stop on a source that was never started, so without this play the
        // buffers of an unstarted queue would not count as processed.
        alSourcePlay(source);
        alSourceStop(source);
        alcProcessContext(context);
        // Done before the voice is stopped, while its m_soundId still names the queue and the
        // events are posted.
        Audio_Unqueue_Processed_Buffers(voice, queueId, true);
        Audio_StopSoundNoise(voice, true);
    }
    g_AudioQueueSounds[size_t(queueId - kQueueSoundBase)].reset();
    return 1;
}

void Audio_Unqueue_Processed_Buffers(CNoise* voice, int32_t queueId, bool shutdown)
{
    if (!voice) return;
    const ALuint source = Audio_SourceOf(voice);
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // Buffers come off oldest first, so the events follow the order in which the buffers were
    // queued.
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        // Stays -1 when no buffer sound owns the mixer buffer; the event is posted all the same.
        int32_t bufferId = -1;
        for (size_t k = 0; k < g_AudioBufferSounds.size(); ++k)
        {
            const cAudio_Sound* sound = g_AudioBufferSounds[k].get();
            if (!sound || sound->m_mixerBuffer != buffer) continue;
            // Read before the free, which deletes the record `sound` points to; the break then
            // keeps that pointer from being used again.
            bufferId = sound->m_bufferId;
            // Stops only voices playing the buffer sound's own id. The queue's voice carries the
            // queue id, so it plays on.
            Audio_FreeBufferSound(kBufferSoundBase + int32_t(k));
            break;
        }
        if (Audio_IsQueueId(voice->m_soundId))
            CreateAsynEventWithDSMap(Audio_CreateMap({{"queue_id", double(queueId)},
                                                      {"buffer_id", double(bufferId)},
                                                      {"queue_shutdown", shutdown ? 1.0 : 0.0}}),
                                     kQueueEvent);
    }
}

void Audio_TickQueues()
{
    for (size_t k = 0; k < g_AudioQueueSounds.size(); ++k)
    {
        if (!g_AudioQueueSounds[k]) continue;
        const int32_t queueId = kQueueSoundBase + int32_t(k);
        // A queue has one voice, so the search ends at the first match; voices being stopped are
        // passed over.
        for (auto& voice : g_PlayingSounds)
            if (voice->m_stopping == 0 && voice->m_soundId == queueId)
            {
                Audio_Unqueue_Processed_Buffers(voice.get(), queueId, false);
                break;
            }
    }
}

void Audio_FreeBufferSoundsAndQueues()
{
    // The counts must be given back while the records still exist, as clearing the table does not
    // lower them.
    for (auto& sound : g_AudioBufferSounds)
        if (sound) ReleaseBuffer(*sound);
    g_AudioBufferSounds.clear();
    g_AudioQueueSounds.clear();
}

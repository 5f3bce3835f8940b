// Emitters, the listener, listener masks and the falloff model.
#include "Files/Sound/Audio_Emitter.h"

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Option/Option_Main.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sound/Audio_Voice.h"

// Keeps the emitter table and the single listener, and passes their values on to OpenAL. An
// emitter is named by its table index, and a released one stays in its slot until
// Audio_CreateEmitter resets it for the next use. Emitter and voice point at each other:
// AddNoiseToEmitter sets both links, while Reset, RemoveNoiseFromEmitter and
// Audio_ClearEmitterVoices undo them. Position, velocity and emitter gain are only stored here;
// falloff, emitter pitch, master gain and the distance model go to OpenAL within the call. The
// stored listener vectors wait for CListener::Update.
std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;
std::unique_ptr<CListener> g_pAudioListener;
uint32_t g_GlobalListenerMask = 1;
int32_t g_falloffmodel = 0;

namespace
{
constexpr int32_t kEmitterGrowth = 8;
// The position in this table is the model number, so the order must stay: model 2 is
// AL_INVERSE_DISTANCE_CLAMPED.
constexpr ALenum kDistanceModels[] = {AL_NONE,
                                      AL_INVERSE_DISTANCE,
                                      AL_INVERSE_DISTANCE_CLAMPED,
                                      AL_LINEAR_DISTANCE,
                                      AL_LINEAR_DISTANCE_CLAMPED,
                                      AL_EXPONENT_DISTANCE,
                                      AL_EXPONENT_DISTANCE_CLAMPED};
constexpr int32_t kModelCount = int32_t(sizeof kDistanceModels / sizeof kDistanceModels[0]);

// alGetError also clears the error, so the line is printed once per failure; an error left unread
// by an earlier AL call would be reported here too.
void ReportLine(const char* line)
{
    if (alGetError() != AL_NO_ERROR) dbg_csol->Output("%s", line);
}

// Accepts the empty slots of a voice list. A voice that is already stopping doesn't count, so it
// isn't stopped a second time and gets no new pitch.
bool PlayingOnSource(const CNoise* voice)
{
    return voice && voice->m_active && voice->m_stopping == 0 && Audio_SourceOf(voice) != 0;
}
} // namespace

// The voices have to be unlinked first, because the assignment below drops the list that names
// them. A voice whose link already points at another emitter keeps it.
void CEmitter::Reset()
{
    // Voices still fading out on the emitter's last use stay where they are, off this emitter.
    for (CNoise* voice : m_voices)
        if (voice && voice->m_pEmitter == this) voice->m_pEmitter = nullptr;
    *this = CEmitter{};
    // The assignment put the member default of 1 here, so the global mask can only be copied after
    // it.
    m_listenerMask = g_GlobalListenerMask;
}

void CEmitter::AddNoiseToEmitter(CNoise* voice)
{
    voice->m_pEmitter = this;
    voice->m_listenerMask = m_listenerMask;
    // Slots are tried from the front: a list of active, empty, inactive takes the voice in its
    // second slot and stays three long. The test reads the old voice's record, so a record must
    // leave the list before it is freed.
    for (CNoise*& slot : m_voices)
        if (!slot || !slot->m_active)
        {
            if (slot && slot->m_pEmitter == this) slot->m_pEmitter = nullptr;
            slot = voice;
            return;
        }
    m_voices.push_back(voice);
}

// The slot is emptied and not erased, so the list keeps its length and a loop over m_voices
// further up the call stack stays valid.
void CEmitter::RemoveNoiseFromEmitter(CNoise* voice)
{
    if (voice->m_pEmitter == this) voice->m_pEmitter = nullptr;
    for (CNoise*& slot : m_voices)
        if (slot == voice) slot = nullptr;
}

CEmitter* Audio_GetEmitter(int32_t index)
{
    return index >= 0 && index < int32_t(g_AudioEmitters.size()) ? g_AudioEmitters[size_t(index)].get()
                                                                 : nullptr;
}

// With 8 active emitters the scan ends at index 8, the table grows to 16 and slot 8 gets an
// emitter; slots 9 to 15 stay null until they are needed. Growing moves only the owning pointers,
// so a CEmitter keeps its address.
int32_t Audio_CreateEmitter()
{
    if (!g_UseNewAudio) return -1;
    size_t index = 0;
    while (index < g_AudioEmitters.size() && g_AudioEmitters[index] && g_AudioEmitters[index]->m_active)
        ++index;
    if (index == g_AudioEmitters.size()) g_AudioEmitters.resize(g_AudioEmitters.size() + kEmitterGrowth);
    if (!g_AudioEmitters[index]) g_AudioEmitters[index] = std::make_unique<CEmitter>();
    CEmitter& emitter = *g_AudioEmitters[index];
    emitter.Reset();
    // Must follow Reset, which leaves the emitter inactive.
    emitter.m_active = true;
    return int32_t(index);
}

// The emitter object and its voice list are kept, so voices that are still fading out can go on
// using them until the slot is taken again and Reset unlinks them.
void Audio_ReleaseEmitter(int32_t index)
{
    CEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter || !g_UseNewAudio) return;
    for (CNoise* voice : emitter->m_voices)
        if (PlayingOnSource(voice)) Audio_StopSound(voice->m_voiceId);
    emitter->m_active = false;
}

bool Audio_EmitterExists(int32_t index)
{
    const CEmitter* emitter = Audio_GetEmitter(index);
    return !g_fNoAudio && emitter && emitter->m_active;
}

int32_t CountAudioEmitters()
{
    int32_t count = 0;
    for (auto& emitter : g_AudioEmitters)
        count += emitter ? 1 : 0;
    return count;
}

// m_active isn't tested in the setters: values written to a released emitter are stored, then lost
// when Reset prepares the slot for its next use.
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z)
{
    if (CEmitter* emitter = g_UseNewAudio ? Audio_GetEmitter(index) : nullptr)
    {
        emitter->m_x = x;
        emitter->m_y = y;
        emitter->m_z = z;
    }
}

void Audio_SetEmitterVelocity(int32_t index, float vx, float vy, float vz)
{
    if (CEmitter* emitter = g_UseNewAudio ? Audio_GetEmitter(index) : nullptr)
    {
        emitter->m_vx = vx;
        emitter->m_vy = vy;
        emitter->m_vz = vz;
    }
}

// All three elements are written on every path, so the caller needs no initial values.
void Audio_GetEmitterPosition(int32_t index, float out[3])
{
    const CEmitter* emitter = g_UseNewAudio ? Audio_GetEmitter(index) : nullptr;
    out[0] = emitter ? emitter->m_x : 0.0f;
    out[1] = emitter ? emitter->m_y : 0.0f;
    out[2] = emitter ? emitter->m_z : 0.0f;
}

void Audio_GetEmitterVelocity(int32_t index, float out[3])
{
    const CEmitter* emitter = g_UseNewAudio ? Audio_GetEmitter(index) : nullptr;
    out[0] = emitter ? emitter->m_vx : 0.0f;
    out[1] = emitter ? emitter->m_vy : 0.0f;
    out[2] = emitter ? emitter->m_vz : 0.0f;
}

void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor)
{
    CEmitter* emitter = g_UseNewAudio ? Audio_GetEmitter(index) : nullptr;
    if (!emitter) return;
    emitter->m_falloffReference = reference;
    emitter->m_falloffMax = maximum;
    emitter->m_falloffFactor = factor;
    // OpenAL keeps these three settings per source, so storing them in the emitter doesn't change
    // voices that already play.
    for (CNoise* voice : emitter->m_voices)
    {
        if (!Audio_NoiseIsPlaying(voice)) continue;
        const ALuint source = Audio_SourceOf(voice);
        alSourcef(source, AL_MAX_DISTANCE, maximum);
        alSourcef(source, AL_REFERENCE_DISTANCE, reference);
        alSourcef(source, AL_ROLLOFF_FACTOR, factor);
        // Checked once after the three calls, so the line doesn't tell which of them failed.
        ReportLine("Error updating emitter\n");
    }
}

void Audio_SetEmitterGain(int32_t index, float gain)
{
    CEmitter* emitter = Audio_Enabled() ? Audio_GetEmitter(index) : nullptr;
    // Written as >= so that NaN fails the test and is ignored like a negative gain.
    if (emitter && gain >= 0.0f) emitter->m_gain = gain;
}

void Audio_SetEmitterPitch(int32_t index, float pitch)
{
    CEmitter* emitter = Audio_Enabled() ? Audio_GetEmitter(index) : nullptr;
    if (!emitter || pitch < 0.0f) return;
    emitter->m_pitch = pitch;
    // The source gets the product: emitter pitch 1.5 with sound pitch 2 plays at 3. A voice whose
    // sound id resolves to nothing keeps the pitch it has.
    for (CNoise* voice : emitter->m_voices)
    {
        if (!PlayingOnSource(voice)) continue;
        if (const cAudio_Sound* sound = Audio_GetSound(voice->m_soundId))
            alSourcef(Audio_SourceOf(voice), AL_PITCH, pitch * sound->m_pitch);
    }
}

float Audio_GetEmitterGain(int32_t index)
{
    const CEmitter* emitter = Audio_Enabled() ? Audio_GetEmitter(index) : nullptr;
    return emitter ? emitter->m_gain : 0.0f;
}

float Audio_GetEmitterPitch(int32_t index)
{
    const CEmitter* emitter = Audio_Enabled() ? Audio_GetEmitter(index) : nullptr;
    return emitter ? emitter->m_pitch : 1.0f;
}

uint32_t Audio_EmitterGetListenerMask(int32_t index)
{
    const CEmitter* emitter = g_fNoAudio ? nullptr : Audio_GetEmitter(index);
    return emitter ? emitter->m_listenerMask : 1;
}

void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask)
{
    if (CEmitter* emitter = g_fNoAudio ? nullptr : Audio_GetEmitter(index)) emitter->m_listenerMask = mask;
}

void Audio_ClearEmitterVoices()
{
    for (auto& emitter : g_AudioEmitters)
    {
        if (!emitter) continue;
        // The link is cleared without asking whose it is, unlike in Reset, because every emitter's
        // list is emptied in this pass.
        for (CNoise* voice : emitter->m_voices)
            if (voice) voice->m_pEmitter = nullptr;
        emitter->m_voices.clear();
    }
}

// Master gain isn't sent here; Audio_SetMasterGain does that itself.
void CListener::Update()
{
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, m_x, m_y, m_z);
    // Read after each call so that the message names the setting that failed.
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error setting listener position %d\n", error);
    alListener3f(AL_VELOCITY, m_vx, m_vy, m_vz);
    error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error setting listener velocity %d\n", error);
    // AL_ORIENTATION takes six floats, first the "at" vector and then the up vector. "At" is a
    // direction from the listener, not a point in the world.
    const float orientation[6] = {m_lookAtX, m_lookAtY, m_lookAtZ, m_upX, m_upY, m_upZ};
    alListenerfv(AL_ORIENTATION, orientation);
    error = alGetError();
    if (error != AL_NO_ERROR) dbg_csol->Output("Error setting listener orientation %d\n", error);
}

namespace
{
// Also null for index 0 while no listener has been made, so callers have to test the result.
CListener* Listener(int32_t index)
{
    return index == 0 ? g_pAudioListener.get() : nullptr;
}
} // namespace

void Audio_SetListenerPosition(int32_t listener, float x, float y, float z)
{
    if (CListener* l = Listener(listener))
    {
        l->m_x = x;
        l->m_y = y;
        l->m_z = z;
    }
}

void Audio_SetListenerVelocity(int32_t listener, float vx, float vy, float vz)
{
    if (CListener* l = Listener(listener))
    {
        l->m_vx = vx;
        l->m_vy = vy;
        l->m_vz = vz;
    }
}

void Audio_SetListenerOrientation(int32_t listener, float lookAtX, float lookAtY, float lookAtZ, float upX,
                                  float upY, float upZ)
{
    if (CListener* l = Listener(listener))
    {
        l->m_lookAtX = lookAtX;
        l->m_lookAtY = lookAtY;
        l->m_lookAtZ = lookAtZ;
        l->m_upX = upX;
        l->m_upY = upY;
        l->m_upZ = upZ;
    }
}

// On false `out` is left untouched, so the caller must check the result before reading it.
bool Audio_GetListenerData(int32_t listener, float out[12])
{
    const CListener* l = Listener(listener);
    if (!l) return false;
    const float values[12] = {l->m_x,       l->m_y,       l->m_z,       l->m_vx,  l->m_vy,  l->m_vz,
                              l->m_lookAtX, l->m_lookAtY, l->m_lookAtZ, l->m_upX, l->m_upY, l->m_upZ};
    for (int i = 0; i < 12; ++i)
        out[i] = values[i];
    return true;
}

int32_t Audio_GetListenerCount()
{
    return 1;
}

void Audio_SetMasterGain(int32_t listener, float gain)
{
    // The other listener setters only store; this one calls OpenAL directly and so needs audio
    // enabled.
    CListener* l = Audio_Enabled() ? Listener(listener) : nullptr;
    if (!l) return;
    l->m_gain = gain < 0.0f ? 0.0f : gain;
    alListenerf(AL_GAIN, l->m_gain);
}

float Audio_GetMasterGain(int32_t listener)
{
    const CListener* l = Listener(listener);
    return l ? l->m_gain : 0.0f;
}

uint32_t Audio_SoundGetListenerMask(int32_t voiceId)
{
    // The base index itself isn't a voice id, hence <= and not <.
    if (!Audio_Enabled() || voiceId <= BASE_SOUND_INDEX) return 1;
    const CNoise* voice = Audio_GetNoiseFromID(voiceId);
    return voice ? voice->m_listenerMask : 1;
}

void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask)
{
    if (!Audio_Enabled() || voiceId <= BASE_SOUND_INDEX) return;
    CNoise* voice = Audio_GetNoiseFromID(voiceId);
    if (!voice) return;
    // The record is updated along with the source, because Audio_SoundGetListenerMask reads the
    // record.
    voice->m_listenerMask = mask;
    alSourceSetListenerMask(Audio_SourceOf(voice), mask);
}

uint32_t Audio_GetListenerMask()
{
    return g_GlobalListenerMask;
}

// Emitters and voices hold their own copies, so existing ones don't change.
void Audio_SetListenerMask(uint32_t mask)
{
    g_GlobalListenerMask = mask;
}

void Audio_FalloffSet(int32_t model)
{
    if (g_fNoAudio) return;
    // An unknown number is stored as well. After 2 and then 9, OpenAL stays on the model of 2,
    // while Audio_GetFallOffModel prints its line and returns -1 until a known number is set.
    g_falloffmodel = model;
    if (model >= 0 && model < kModelCount)
        alDistanceModel(kDistanceModels[model]);
    else
        dbg_csol->Output("Attempting to set audio falloff to unknown model\n");
}

// The result is the OpenAL enum and not the stored number: for 3 it is AL_LINEAR_DISTANCE.
int32_t Audio_GetFallOffModel()
{
    if (g_falloffmodel >= 0 && g_falloffmodel < kModelCount) return kDistanceModels[g_falloffmodel];
    dbg_csol->Output("Audio falloff is an unknown model\n");
    return -1;
}

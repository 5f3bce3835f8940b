#pragma once
// Positional audio: emitters that voices play on and follow, the one listener with its
// orientation and master gain, listener masks (which listeners hear a voice) and the falloff
// model. Emitter and listener changes reach the mixer in the audio tick. Main thread.
#include <cstdint>
#include <memory>
#include <vector>

struct CNoise;

class CEmitter
{
public:
    // Back to a new emitter's state (the global listener mask, an empty voice list), inactive.
    void Reset();
    // The voice records the emitter and takes its listener mask; it fills the first empty slot
    // or one holding an inactive voice, else the list grows by one.
    void AddNoiseToEmitter(CNoise* voice);
    // When the voice is in the list: its emitter link and the slot are cleared.
    void RemoveNoiseFromEmitter(CNoise* voice);

    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
    float m_vx = 0.0f, m_vy = 0.0f, m_vz = 0.0f;
    bool m_active = false;
    float m_falloffReference = 100.0f;
    float m_falloffMax = 100000.0f;
    float m_falloffFactor = 1.0f;
    float m_gain = 1.0f;
    float m_pitch = 1.0f;
    uint32_t m_listenerMask = 1;
    std::vector<CNoise*> m_voices; // slots may be empty
};

struct CListener
{
    // Sends position, velocity and orientation to the mixer (when it has a context).
    void Update();

    float m_x = 0.0f, m_y = 0.0f, m_z = 0.0f;
    float m_vx = 0.0f, m_vy = 0.0f, m_vz = 0.0f;
    float m_lookAtX = 0.0f, m_lookAtY = 0.0f, m_lookAtZ = -1.0f;
    float m_upX = 0.0f, m_upY = 0.0f, m_upZ = 1.0f;
    float m_gain = 1.0f;
};

// The emitter table: a slot is empty, or holds an emitter (active or released); grows by 8.
extern std::vector<std::unique_ptr<CEmitter>> g_AudioEmitters;
// The one listener, made at start-up.
extern std::unique_ptr<CListener> g_pAudioListener;
// The mask new voice records, emitters and plain plays take (starts at 1).
extern uint32_t g_GlobalListenerMask;
// The falloff model number (0-6, see Audio_FalloffSet); starts at 0.
extern int32_t g_falloffmodel;

// The emitter of an index: null outside the table or for an empty slot.
CEmitter* Audio_GetEmitter(int32_t index);
// The first free slot (empty or inactive), growing the table by 8 when none; the emitter is reset
// and made active. -1 when the new-audio flag is off.
int32_t Audio_CreateEmitter();
// Soft-stops the emitter's playing voices and makes it inactive.
void Audio_ReleaseEmitter(int32_t index);
// True for an active emitter; false when audio is off.
bool Audio_EmitterExists(int32_t index);
// The number of non-empty slots, active or not.
int32_t CountAudioEmitters();
void Audio_SetEmitterPosition(int32_t index, float x, float y, float z);
void Audio_SetEmitterVelocity(int32_t index, float vx, float vy, float vz);
// (0, 0, 0) for a bad index or with the new-audio flag off.
void Audio_GetEmitterPosition(int32_t index, float out[3]);
void Audio_GetEmitterVelocity(int32_t index, float out[3]);
// Stores the falloff and sends it to the emitter's playing voices at once.
void Audio_SetEmitterFalloff(int32_t index, float reference, float maximum, float factor);
// A negative gain or pitch is ignored. The gain reaches the voices at the next tick, the pitch at
// once (emitter pitch x sound pitch).
void Audio_SetEmitterGain(int32_t index, float gain);
void Audio_SetEmitterPitch(int32_t index, float pitch);
// 0 (gain) and 1 (pitch) for a bad index, with audio or the new-audio flag off.
float Audio_GetEmitterGain(int32_t index);
float Audio_GetEmitterPitch(int32_t index);
// 1 for a bad index or with audio off. Voices already playing keep the mask they took.
uint32_t Audio_EmitterGetListenerMask(int32_t index);
void Audio_EmitterSetListenerMask(int32_t index, uint32_t mask);

// Listener 0 only (other indices do nothing or give the default). Stored; sent at the next tick.
void Audio_SetListenerPosition(int32_t listener, float x, float y, float z);
void Audio_SetListenerVelocity(int32_t listener, float vx, float vy, float vz);
void Audio_SetListenerOrientation(int32_t listener, float lookAtX, float lookAtY, float lookAtZ, float upX,
                                  float upY, float upZ);
// Listener 0's data in the order x, y, z, vx, vy, vz, lookat x, y, z, up x, y, z; false for
// another listener.
bool Audio_GetListenerData(int32_t listener, float out[12]);
int32_t Audio_GetListenerCount();
// A negative gain becomes 0; sent to the mixer at once.
void Audio_SetMasterGain(int32_t listener, float gain);
float Audio_GetMasterGain(int32_t listener);

// A voice's listener mask: 1 when audio or the new-audio flag is off, for ids below the voice
// base, or without a playing voice of that id. Setting also sets its source's mask.
uint32_t Audio_SoundGetListenerMask(int32_t voiceId);
void Audio_SoundSetListenerMask(int32_t voiceId, uint32_t mask);
uint32_t Audio_GetListenerMask();
void Audio_SetListenerMask(uint32_t mask);

// Stores the model number; 0-6 also set the mixer's global distance model, another number
// prints "Attempting to set audio falloff to unknown model\n". Nothing with audio off.
void Audio_FalloffSet(int32_t model);
// The mixer distance model of the stored number; -1 with "Audio falloff is an unknown model\n".
int32_t Audio_GetFallOffModel();

// Empties every emitter's voice list; the emitters stay.
void Audio_ClearEmitterVoices();

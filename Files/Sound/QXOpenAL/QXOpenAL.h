#pragma once
// The runtime's own software mixer behind the OpenAL 1.1 call set, with that standard's
// enumerant values and error codes, plus a few calls of its own (listener masks, buffers that own
// their data, buffer debug names, an unpanned switch and per-source distance models).
//
// There is one context. Every al* call works on the current context and holds its "ALC" lock for
// its whole body, so calls from the game's threads are atomic against each other and against
// the mixing block on the device's thread. A failing al* call stores its code as the pending
// error, which only alGetError reads and clears. Sample data handed to the mixer is never
// copied: a buffer reads the caller's bytes in place until it is deleted.
#include <cstdint>

using ALboolean = char;
using ALchar = char;
using ALint = int32_t;
using ALuint = uint32_t;
using ALsizei = int32_t;
using ALenum = int32_t;
using ALfloat = float;
using ALvoid = void;
using ALCboolean = char;
using ALCchar = char;
using ALCint = int32_t;
using ALCuint = uint32_t;
using ALCvoid = void;
using ALCsizei = int32_t;
using ALCenum = int32_t;

struct ALCdevice_struct;
struct ALCcontext_struct;
using ALCdevice = ALCdevice_struct;
using ALCcontext = ALCcontext_struct;

constexpr ALboolean AL_FALSE = 0;
constexpr ALboolean AL_TRUE = 1;
constexpr ALCboolean ALC_FALSE = 0;
constexpr ALCboolean ALC_TRUE = 1;

// Errors.
constexpr ALenum AL_NO_ERROR = 0;
constexpr ALenum AL_INVALID_NAME = 0xA001;
constexpr ALenum AL_INVALID_ENUM = 0xA002;
constexpr ALenum AL_INVALID_VALUE = 0xA003;
constexpr ALenum AL_INVALID_OPERATION = 0xA004;

// Formats (channels and bytes per sample: channelsFromFormat, bytesFromFormat).
constexpr ALenum AL_FORMAT_MONO8 = 0x1100;
constexpr ALenum AL_FORMAT_MONO16 = 0x1101;
constexpr ALenum AL_FORMAT_STEREO8 = 0x1102;
constexpr ALenum AL_FORMAT_STEREO16 = 0x1103;
constexpr ALenum AL_FORMAT_QUAD8 = 0x1204;
constexpr ALenum AL_FORMAT_QUAD16 = 0x1205;
constexpr ALenum AL_FORMAT_QUAD32 = 0x1206;
constexpr ALenum AL_FORMAT_51CHN8 = 0x120A;
constexpr ALenum AL_FORMAT_51CHN16 = 0x120B;
constexpr ALenum AL_FORMAT_51CHN32 = 0x120C;
constexpr ALenum AL_FORMAT_61CHN8 = 0x120D;
constexpr ALenum AL_FORMAT_61CHN16 = 0x120E;
constexpr ALenum AL_FORMAT_61CHN32 = 0x120F;
constexpr ALenum AL_FORMAT_71CHN8 = 0x1210;
constexpr ALenum AL_FORMAT_71CHN16 = 0x1211;
constexpr ALenum AL_FORMAT_71CHN32 = 0x1212;
constexpr ALenum AL_FORMAT_QUAD8_LOKI = 0x10004;
constexpr ALenum AL_FORMAT_QUAD16_LOKI = 0x10005;
constexpr ALenum AL_FORMAT_MONO_FLOAT32 = 0x10010;
constexpr ALenum AL_FORMAT_STEREO_FLOAT32 = 0x10011;
constexpr ALenum AL_FORMAT_MONO_DOUBLE = 0x10012;
constexpr ALenum AL_FORMAT_STEREO_DOUBLE = 0x10013;

// Source and listener parameters.
constexpr ALenum AL_NONE = 0;
constexpr ALenum AL_SOURCE_RELATIVE = 0x202;
constexpr ALenum AL_CONE_INNER_ANGLE = 0x1001;
constexpr ALenum AL_CONE_OUTER_ANGLE = 0x1002;
constexpr ALenum AL_PITCH = 0x1003;
constexpr ALenum AL_POSITION = 0x1004;
constexpr ALenum AL_DIRECTION = 0x1005;
constexpr ALenum AL_VELOCITY = 0x1006;
constexpr ALenum AL_LOOPING = 0x1007;
constexpr ALenum AL_BUFFER = 0x1009;
constexpr ALenum AL_GAIN = 0x100A;
constexpr ALenum AL_MIN_GAIN = 0x100D;
constexpr ALenum AL_MAX_GAIN = 0x100E;
constexpr ALenum AL_ORIENTATION = 0x100F;
constexpr ALenum AL_SOURCE_STATE = 0x1010;
constexpr ALenum AL_INITIAL = 0x1011;
constexpr ALenum AL_PLAYING = 0x1012;
constexpr ALenum AL_PAUSED = 0x1013;
constexpr ALenum AL_STOPPED = 0x1014;
constexpr ALenum AL_BUFFERS_QUEUED = 0x1015;
constexpr ALenum AL_BUFFERS_PROCESSED = 0x1016;
constexpr ALenum AL_REFERENCE_DISTANCE = 0x1020;
constexpr ALenum AL_ROLLOFF_FACTOR = 0x1021;
constexpr ALenum AL_CONE_OUTER_GAIN = 0x1022;
constexpr ALenum AL_MAX_DISTANCE = 0x1023;
constexpr ALenum AL_SEC_OFFSET = 0x1024;
constexpr ALenum AL_SAMPLE_OFFSET = 0x1025;
constexpr ALenum AL_BYTE_OFFSET = 0x1026;
constexpr ALenum AL_SOURCE_TYPE = 0x1027;
constexpr ALenum AL_UNDETERMINED = 0x1030;
constexpr ALenum AL_FREQUENCY = 0x2001;
constexpr ALenum AL_BITS = 0x2002;
constexpr ALenum AL_CHANNELS = 0x2003;
constexpr ALenum AL_SIZE = 0x2004;
constexpr ALenum AL_DOPPLER_FACTOR = 0xC000;
constexpr ALenum AL_DISTANCE_MODEL = 0xD000;
constexpr ALenum AL_INVERSE_DISTANCE = 0xD001;
constexpr ALenum AL_INVERSE_DISTANCE_CLAMPED = 0xD002;
constexpr ALenum AL_LINEAR_DISTANCE = 0xD003;
constexpr ALenum AL_LINEAR_DISTANCE_CLAMPED = 0xD004;
constexpr ALenum AL_EXPONENT_DISTANCE = 0xD005;
constexpr ALenum AL_EXPONENT_DISTANCE_CLAMPED = 0xD006;
// The mixer's own source switch: mixed at one gain on every output, with no Doppler shift.
constexpr ALenum AL_SOURCE_UNPANNED = 0xE000;

// Device queries.
constexpr ALCenum ALC_DEVICE_SPECIFIER = 0x1005;
constexpr ALCenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALCenum ALC_CAPTURE_SAMPLES = 0x312;

// Devices and the context.
ALCdevice* alcOpenDevice(const ALCchar* name);
ALCboolean alcCloseDevice(ALCdevice* device);
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes);
ALCboolean alcMakeContextCurrent(ALCcontext* context);
ALCcontext* alcGetCurrentContext();
ALCdevice* alcGetContextsDevice(ALCcontext* context);
void alcDestroyContext(ALCcontext* context);
void alcSuspendContext(ALCcontext* context);
void alcProcessContext(ALCcontext* context);
ALCenum alcGetError(ALCdevice* device);
const ALCchar* alcGetString(ALCdevice* device, ALCenum param);
void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* out);
void alcSetListenerMask(ALuint mask);
void alcPauseCurrentDevice();
void alcResumeCurrentDevice();

// Capture: one capture device for the whole program, 16000 Hz mono signed 16-bit whatever the
// caller names. These calls never take the "ALC" lock.
ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALCuint rate, ALCenum format, ALCsizei size);
ALCboolean alcCaptureCloseDevice(ALCdevice* device);
void alcCaptureStart(ALCdevice* device);
void alcCaptureStop(ALCdevice* device);
// Writes `frames` 16-bit samples at 16000 Hz to `out`.
void alcCaptureSamples(ALCdevice* device, ALCvoid* out, ALCsizei frames);

// Errors.
ALenum alGetError();
ALenum alSetError(ALCcontext* context, ALenum error);

// Buffers.
void alGenBuffers(ALsizei n, ALuint* names);
void alDeleteBuffers(ALsizei n, const ALuint* names);
ALboolean alIsBuffer(ALuint name);
// `data` is read in place: it must outlive the buffer (or be handed over by
// alBufferMarkNeedsFreed).
void alBufferData(ALuint name, ALenum format, const ALvoid* data, ALsizei size, ALsizei frequency);
void alGetBufferi(ALuint name, ALenum param, ALint* out);
// From now on the buffer owns its data (an engine-heap block), freed when it is deleted.
void alBufferMarkNeedsFreed(ALuint name);
// Keeps a copy of `text` as the buffer's name on the audio debug overlay.
void alBufferDebugName(ALuint name, const char* text);

// Sources.
void alGenSources(ALsizei n, ALuint* names);
void alDeleteSources(ALsizei n, const ALuint* names);
void alSourcePlay(ALuint name);
void alSourcePlayv(ALsizei n, const ALuint* names);
void alSourcePause(ALuint name);
void alSourceStop(ALuint name);
void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* buffers);
void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* buffers);
void alSourceSetListenerMask(ALuint name, ALuint mask);
void alSourcef(ALuint name, ALenum param, ALfloat value);
void alSource3f(ALuint name, ALenum param, ALfloat x, ALfloat y, ALfloat z);
void alSourcei(ALuint name, ALenum param, ALint value);
void alGetSourcef(ALuint name, ALenum param, ALfloat* out);
void alGetSourcei(ALuint name, ALenum param, ALint* out);
void alDistanceModel(ALenum model);

// The listener.
void alListenerf(ALenum param, ALfloat value);
void alListener3f(ALenum param, ALfloat x, ALfloat y, ALfloat z);
void alListenerfv(ALenum param, const ALfloat* values);

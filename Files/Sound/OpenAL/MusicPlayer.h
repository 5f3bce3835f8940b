#pragma once
// The music player of the older sound interface: an MP3 file decoded whole (libmpg123) into one
// mixer buffer, played on one music source with looping, volume, pause, resume and a playing
// query. Main thread.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Sound/QXOpenAL/QXOpenAL.h"

class MusicPlayer
{
public:
    // Looks the lower-cased name up in the bundle, then beside the game data file; a path other
    // than the current one (ignoring case) is decoded afresh. Then plays from the start at the
    // music volume. A file that cannot be found or decoded logs "MP3 error - %s\n", releases the
    // player and plays nothing.
    void Play(const char* name, bool loop);
    void Stop();
    void Pause();
    void Resume();
    bool IsPlaying() const;
    // The music volume; the source's gain is it x g_MasterVolume.
    void SetVolume(float volume);
    // Frees the source, the buffer and the samples (before the mixer stops).
    void Release();

private:
    bool Decode(const std::string& path);

    std::string m_path; // the file the samples came from
    std::vector<int16_t> m_samples;
    ALuint m_buffer = 0;
    ALuint m_source = 0;
};

extern MusicPlayer g_MP3Player;
extern float g_MP3Volume;       // the music volume, 1.0
extern float g_MP3UpdateVolume; // where a music fade stands, 1.0
extern float g_MP3VolumeStep;   // its change per tick
extern int32_t g_MP3VolumeNumSteps;
extern float g_MasterVolume; // the platform's master volume, 1.0

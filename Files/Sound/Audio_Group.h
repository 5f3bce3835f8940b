#pragma once
// Audio groups: the group list the data file's AGRP chunk names, each group's list of asset
// sounds, and whether a group's sounds may play. Group 0's data is in the data file and is always
// loaded; group n's lives in the bundle file "audiogroup<n>.dat", read whole and prepared on a
// loader thread when asked, and freed again once an unloaded group's voices are gone.
//
// Threads: the main thread owns the list and every state change. A loader thread prepares its
// group's sounds (mixer buffers, decoded Ogg data) and writes the group's loaded count and
// progress under its thread's "TermMutex"; the main thread reads the progress under the same
// mutex and learns of the end from the thread's running flag at the next tick, then joins it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Thread.h"

class cAudio_Sound;

enum eAudioGroupState : int32_t
{
    eAGLS_Unloaded = 0,
    eAGLS_Loading = 1,
    eAGLS_Loaded = 2,
    eAGLS_Unloading = 3,
};

// The group file: bytes 0-7 are not read, then the tag "AUDO", the body size (not 0) and the
// body: an entry count and the entries' offsets from the start of the file; an entry is a 32-bit
// size and that many bytes. A sound of the group takes the entry its data index names.
constexpr uint64_t kAudioGroupFileHeader = 16;

class CAudioGroup
{
public:
    CAudioGroup();
    // Joins a loader still running before anything it reads goes.
    ~CAudioGroup();
    CAudioGroup(const CAudioGroup&) = delete;
    CAudioGroup& operator=(const CAudioGroup&) = delete;

    // Loader thread: one more sound prepared; progress = loaded x 100 / sound count (integers).
    void IncLoadCount();
    // The progress written by the loader, read under its mutex.
    int32_t Progress();
    // Asks a running loader to stop after its current sound and waits for it.
    void StopLoader();

    eAudioGroupState m_loadState = eAGLS_Unloaded;
    int32_t m_id = 0;
    std::string m_name;
    std::vector<cAudio_Sound*> m_sounds; // the group's assets in asset order; not owned
    int32_t m_loadedCount = 0;           // loader thread, under the thread's mutex
    int32_t m_progress = 0;              // loader thread, under the thread's mutex
    uint8_t* m_pFileData = nullptr;      // the whole group file while loading or loaded (engine heap)
    int32_t m_fileSize = 0;
    CThread m_thread; // "Audio group load thread", made on the first load and reused
    Mutex m_termMutex{"TermMutex"};
};

class CAudioGroupMan
{
public:
    // Replaces the list with `n` unloaded, empty groups numbered 0 .. n-1.
    void CreateGroups(int32_t n);
    // With at least one group: fills each group's sound list with the assets of that group, in
    // asset order (assets naming a group outside the list belong to none).
    void InitSoundLists();
    // Reads "audiogroup<n>.dat" from the bundle, points the group's sounds at its entries and
    // starts the loader thread. False, printing the reason, for n of 0 or less or past the list,
    // a group with no sounds or not unloaded, a missing file ("Failed to load %s\n") or a damaged
    // one ("Format error loading %s\n": shorter than its header, tag not "AUDO", a body size of 0
    // or past the file, a count past the body, an entry of a sound past the file or a data index
    // past the count). A refused file leaves the group unloaded.
    bool LoadGroup(int32_t n);
    // Soft-stops every voice of a loaded group and marks it unloading: the tick frees it once
    // those voices are gone. False for n of 0 or less, past the list, or a group not loaded.
    bool UnloadGroup(int32_t n);
    // Group 0 is always loaded (also without groups); a group outside the list is not; otherwise
    // its state is loaded.
    bool IsGroupLoaded(int32_t n) const;
    // Percent: 100 for group 0 and for a loaded group, the loader's progress while loading, 0
    // otherwise (a bad n included).
    double GetLoadProgress(int32_t n);
    // The group, or null.
    CAudioGroup* GetGroup(int32_t n);
    // "<undefined>" for a group outside the list.
    const char* GetGroupName(int32_t n) const;
    // The per-tick step, groups 1 .. count-1 in order (nothing with fewer than 2 groups): a group
    // whose loader has finished becomes loaded (the thread joined, asynchronous event 72 posted);
    // an unloading group none of whose sounds any active voice plays has its mixer buffers and
    // file freed and becomes unloaded.
    void Update();
    // Stops and joins every loader, then deletes every group with its file.
    void Finalise();
    int32_t Count() const { return int32_t(m_groups.size()); }

private:
    std::vector<std::unique_ptr<CAudioGroup>> m_groups;
};

extern CAudioGroupMan g_AudioGroups;

// The loader thread's work: prepares every asset sound of group n in asset order, counting each
// on the group (stops early when its thread is asked to).
void Audio_PrepareGroup(int32_t n);
// Soft-stops every active, non-stopping voice of a sound of group n. Nothing with audio or the
// new-audio flag off.
void Audio_StopAllGroup(int32_t n);
// False while an active voice plays a sound of group n.
bool Audio_AllGroupSoundsStopped(int32_t n);
// Audio_SoundGain (gain, ms) on every asset sound of group n, in asset order.
void Audio_SetGainGroup(int32_t n, float gain, int32_t ms);

#pragma once
// The call-tree profiler: frames, steps, engine sections, built-in calls and code blocks bracket
// their work with Push (kind, id) and Pop while g_bProfile is set; each pair is one call of the
// node (kind, id) under the node that was current. It writes a text report ("-profiledump") at an
// interval and at game end, and a binary block for the remote debugger's ping. Times are
// microseconds of the engine clock (Timing_Time). Main thread only (the debugger's background
// thread only pauses it).
#include <cstdint>
#include <vector>

// Scope kinds, and the engine sections by id (names in the report: kProfilerSectionNames).
constexpr int32_t kProfileBuiltin = 0;
constexpr int32_t kProfileCode = 1;
constexpr int32_t kProfileSection = 6;
enum ProfileSection : int32_t
{
    kSectionHandleCollision = 0,
    kSectionCollisionInstance = 1,
    kSectionComputeBoundingBox = 2,
    kSectionPreciseCollision = 3,
    kSectionHandleStep = 4,
    kSectionHandleInstanceMovement = 5,
    kSectionPhysicsWorldUpdate = 6,
    kSectionUpdateActiveLists = 7,
    kSectionHandleAlarm = 8,
    kSectionHandleMouse = 9,
    kSectionHandleOther = 10,
    kSectionParticleUpdate = 11,
    kSectionDrawRoom = 12,
    kSectionDrawTheRoom = 13,
    kSectionSpriteDraw = 15,
    kSectionSpriteDrawSimple = 16,
    kSectionSoundTick = 17,
    kSectionRoomSpeedSync = 20,
    kSectionDoAStep = 21,
    kSectionStartFrame = 25,
    kSectionEndFrame = 26,
};
constexpr int32_t kProfilerSectionCount = 27;
extern const char* const kProfilerSectionNames[kProfilerSectionCount];

// What the report needs of the run above: the game's name, a save-area path for a bare file name
// (LoadSave's rule: returns the length written into `out`) and the platform code of its header
// line. Default(): no name, the name kept as given, platform 1. The run installs its own.
struct ProfilerHooks
{
    const char* (*gameName)();
    int (*saveFileName)(char* out, int capacity, const char* name);
    int32_t (*platform)();
    static ProfilerHooks Default();
};
extern ProfilerHooks g_ProfilerHooks;

// One node of the call tree (40 bytes).
struct ProfileNode
{
    uint32_t key; // kind << 28 | id & 0x0FFFFFFF; 0 for the root
    uint64_t calls;
    uint64_t time;       // microseconds in all frames
    int32_t firstChild;  // -1 none
    int32_t nextSibling; // -1 none
    uint32_t frameTime;  // microseconds in the current frame
};
static_assert(sizeof(ProfileNode) == 40);

struct ProfileScope
{
    int32_t kind;
    int32_t id;
    int32_t node;
    int64_t start; // net of the overhead at the time of the push
};

class CProfiler
{
public:
    int64_t m_overhead = 0; // microseconds spent in Push this frame
    std::vector<ProfileScope> m_scopes;
    std::vector<ProfileNode> m_nodes; // node 0 is the root
    bool m_initialised = false, m_enabled = false, m_paused = false, m_inFrame = false;
    bool m_recordSamples = false, m_dumpToFile = false;
    std::vector<char> m_fileName; // empty without a file
    int64_t m_lastDump = 0;
    std::vector<const char*> m_codeNames; // by code index, built on the first dump
    int32_t m_interval = 0;               // seconds between dumps, 0 at game end only
    int32_t m_frameCount = 0;
    int32_t m_builtinCount = 0, m_codeCount = 0;
    int64_t m_frameStart = 0, m_totalFrameTime = 0, m_totalBetweenFrames = 0;
    int64_t m_stepStart = 0, m_totalStepTime = 0, m_lastStepTime = 0;
    int32_t m_current = 0;
    std::vector<uint32_t> m_samples; // one record per counted frame while recording

    // `fileName` (null: no report) is made a save-area path when it has no folder part;
    // `interval` seconds between reports (0: only ProfileDump writes one).
    void Init(const char* fileName, int32_t interval);
    void BeginFrame();
    void EndFrame();
    void BeginStep();
    void EndStep();
    void Push(int32_t kind, int32_t id);
    void Pop();
    void AddNodeDirect(int32_t kind, int32_t id, uint32_t time);
    int32_t FindOrCreateNode(int32_t kind, int32_t id);
    void Pause(bool paused);
    void Enable(bool enabled);
    // The text report, when dumping to a file (game end).
    void ProfileDump();
    void DumpProfileData();
    // The debugger's block appended to `out` (little-endian), then the data reset.
    void WriteProfileData(std::vector<uint8_t>& out);
    void ResetData();
    void Clean();

private:
    void AppendSample();
};

extern CProfiler g_Profiler;
// Scopes are pushed and popped only while this is set (BeginFrame sets it for a profiled frame).
extern bool g_bProfile;
// The previous frame's time inside Push (the frame loop takes it off its wait).
extern int64_t g_ProfileCodeTime;

// A scope over a block: pushed when profiling, popped at the end when profiling still runs.
class ProfileBlock
{
public:
    ProfileBlock(int32_t kind, int32_t id) : m_pushed(g_bProfile)
    {
        if (m_pushed) g_Profiler.Push(kind, id);
    }
    ~ProfileBlock()
    {
        if (m_pushed && g_bProfile) g_Profiler.Pop();
    }
    ProfileBlock(const ProfileBlock&) = delete;
    ProfileBlock& operator=(const ProfileBlock&) = delete;

private:
    bool m_pushed;
};

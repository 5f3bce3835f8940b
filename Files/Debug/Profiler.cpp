// The call-tree profiler: the node tree, frames and steps, the text report and the debugger's
// block.
#include "Files/Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Function.h"
#include "Files/Support/FilePath.h"
#include "Files/Support/Timing.h"
#include "Platform/MemoryManager.h"

CProfiler g_Profiler;
// Whether the current frame is measured. BeginFrame decides it for each frame; Pause, Enable, Init
// and Clean can only turn it off.
bool g_bProfile = false;
// The profiler's own bookkeeping time in the frame before, published by BeginFrame.
int64_t g_ProfileCodeTime = 0;

// Indexed by section id in the report, so the order must match the section constants.
const char* const kProfilerSectionNames[kProfilerSectionCount] = {
    "HandleCollision",
    "Collision_Instance",
    "Compute_BoundingBox",
    "PreciseCollision",
    "HandleStep",
    "HandleInstanceMovement",
    "PhysicsWorldUpdate",
    "UpdateActiveLists",
    "HandleAlarm",
    "HandleMouse",
    "HandleOther",
    "ParticleSystem_UpdateAll",
    "DrawRoom",
    "DrawTheRoom",
    "GraphicsFlush",
    "SpriteDraw",
    "SpriteDrawSimple",
    "SoundTick",
    "ProcessMessages",
    "Mainloop_Process",
    "RoomSpeedSync",
    "DoAStep",
    "RoundTrip",
    "ProfileCode",
    "TickDebugger",
    "Start_Frame",
    "End_Frame",
};

ProfilerHooks ProfilerHooks::Default()
{
    return {[]() -> const char* { return ""; },
            [](char* out, int capacity, const char* name)
            {
                std::snprintf(out, size_t(capacity), "%s", name);
                return 0;
            },
            []() -> int32_t { return 1; }};
}
ProfilerHooks g_ProfilerHooks = ProfilerHooks::Default();

namespace
{
constexpr int32_t kScopeCapacity = 10;
constexpr int32_t kNodeCapacity = 128;
constexpr size_t kSampleCapacity = 0x8000;
constexpr int kReportLine = 1022;

// Indexed by the number the platform hook returns; a number outside the table prints as "?".
const char* const kPlatformNames[] = {
    "Win32", "MacOSX",         "PSP",         "iOS", "Android", "Symbian", "Linux", "WindowsPhone",
    "Tizen", "Windows8Native", "WiiU",        "3DS", "PSVita",  "BB10",    "PS4",   "XboxOne",
    "PS3",   "Xbox360",        "Windows UWP",
};

// Packs the kind into the top 4 bits and the id into the low 28: kind 2 with id 5 gives
// 0x20000005.
uint32_t NodeKey(int32_t kind, int32_t id)
{
    return uint32_t(kind) << 28 | (uint32_t(id) & 0x0FFFFFFFu);
}

// The id the reports give a node: its id plus kind × 100000.
uint32_t ExportedId(uint32_t key)
{
    // Kind 2 with id 5 becomes 200005. The numbers stay distinct between kinds as long as ids are
    // below 100000.
    return (key & 0x0FFFFFFFu) + (key >> 28) * 100000u;
}

// A link of -1 means no child or no sibling. The root's key could equal that of a real node, but
// the root is nobody's child, so the search never meets it.
ProfileNode RootNode()
{
    return ProfileNode{0, 0, 0, -1, -1, 0};
}

// Lowest byte first, whatever the host's byte order.
void PutWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(value >> shift));
}

void PutFloat(std::vector<uint8_t>& out, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, sizeof word);
    PutWord(out, word);
}

// One report line: formatted into 1022 characters, then a newline.
__attribute__((format(printf, 2, 3))) void WriteLine(FILE* file, const char* format, ...)
{
    char line[kReportLine];
    va_list args;
    va_start(args, format);
    // Longer text is cut, with room kept for the terminating zero.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fputs(line, file);
    std::fputc('\n', file);
}

// Milliseconds of a microsecond total, narrowed to single precision as the report has them.
float Milliseconds(int64_t microseconds)
{
    return float(double(microseconds) * 0.001);
}

struct MergedNode
{
    uint32_t key;
    uint64_t calls;
    uint64_t time;
};
} // namespace

void CProfiler::Init(const char* fileName, int32_t interval)
{
    m_initialised = true;
    m_enabled = m_paused = m_inFrame = false;
    m_dumpToFile = fileName != nullptr;
    // The two modes: with a file name, reports are written to disk; without one, per-frame samples
    // are kept for WriteProfileData, unless g_isTarn is set.
    m_recordSamples = !fileName && !g_isTarn;
    m_codeNames.clear();
    m_lastDump = -1; // set by the first frame counted
    m_fileName.clear();
    m_frameCount = 0;
    m_totalFrameTime = m_totalBetweenFrames = m_totalStepTime = m_lastStepTime = 0;
    m_frameStart = m_stepStart = 0;
    m_overhead = 0;
    m_interval = interval;
    m_builtinCount = the_numb;
    m_codeCount = g_TotalCodeBlocks;
    m_scopes.clear();
    m_scopes.reserve(kScopeCapacity);
    m_nodes.clear();
    m_nodes.reserve(kNodeCapacity);
    // Node 0 is the root that m_current refers to when no scope is open, so it has to exist before
    // the first Push.
    m_nodes.push_back(RootNode());
    m_current = 0;
    g_bProfile = false;
    m_samples.clear();
    if (m_recordSamples) m_samples.reserve(kSampleCapacity);
    // Without a file, measuring waits for Enable(true); with one, it begins at the next frame.
    if (!m_dumpToFile) return;
    m_enabled = true;
    char* folder = ExtractFilePath(fileName, false);
    const bool bare = !folder || folder[0] == '\0';
    MemoryManager::Free(folder);
    char path[1024];
    // A bare file name is placed by the hook; one with a folder is used as given.
    if (bare)
        g_ProfilerHooks.saveFileName(path, int(sizeof path), fileName);
    else
        std::snprintf(path, sizeof path, "%s", fileName);
    // The terminating zero is stored too, so data() serves as a C string and an empty vector means
    // no file.
    m_fileName.assign(path, path + std::strlen(path) + 1);
}

void CProfiler::BeginFrame()
{
    if (!m_enabled || m_paused)
    {
        g_bProfile = false;
        // Zero marks that there is no previous frame, so the time spent paused or disabled is not
        // added to the total between frames.
        m_frameStart = 0;
        return;
    }
    g_bProfile = true;
    m_inFrame = true;
    g_ProfileCodeTime = m_overhead;
    m_overhead = 0;
    // Scopes left open are dropped. Their start times were taken against the old m_overhead and
    // mean nothing once it is back at 0.
    m_scopes.clear();
    m_current = 0;
    const int64_t now = Timing_Time();
    // Measured from one frame's start to the next, so it includes the earlier frame itself.
    if (m_frameStart != 0) m_totalBetweenFrames += now - m_frameStart;
    m_frameStart = now;
}

void CProfiler::EndFrame()
{
    m_inFrame = false;
    // A frame paused or disabled part way is not counted.
    if (!g_bProfile) return;
    ++m_frameCount;
    const int64_t now = Timing_Time();
    // The profiler's own cost is taken out: from 1000 to 17000 with 500 of overhead gives 15500
    // microseconds.
    const int64_t frameTime = now - m_frameStart - m_overhead;
    m_totalFrameTime += frameTime;
    if (m_recordSamples)
    {
        m_samples.push_back(uint32_t(frameTime));
        AppendSample();
    }
    if (!m_dumpToFile || m_interval <= 0) return;
    if (m_lastDump < 0)
    {
        m_lastDump = now;
        return;
    }
    // The interval is in seconds and the clock in microseconds, so 5 means more than 5000000. A
    // dump resets nothing: each report covers everything since Init or the last ResetData and
    // replaces the file before it.
    if (now - m_lastDump > int64_t(m_interval) * 1000000)
    {
        DumpProfileData();
        m_lastDump = now;
    }
}

// The rest of one frame's sample record (its frame time is already in): the last step time,
// the node count and, with two nodes or more, per node its id, its time this frame and its links.
void CProfiler::AppendSample()
{
    const int32_t count = int32_t(m_nodes.size());
    m_samples.push_back(uint32_t(m_lastStepTime));
    m_samples.push_back(uint32_t(count));
    if (count < 2) return;
    for (ProfileNode& node : m_nodes)
    {
        m_samples.push_back(ExportedId(node.key));
        m_samples.push_back(node.frameTime);
        node.frameTime = 0;
        // Sibling in the high half, child in the low one, with -1 as 0xFFFF: sibling 3 and no
        // child give 0x0003FFFF. Node indices must therefore fit in 16 bits.
        m_samples.push_back(uint32_t(node.nextSibling) << 16 | (uint32_t(node.firstChild) & 0xFFFFu));
    }
}

void CProfiler::BeginStep()
{
    // Taken on a clock with the overhead removed, as scope starts are. EndStep must run in the
    // same frame, since BeginFrame resets m_overhead.
    m_stepStart = Timing_Time() - m_overhead;
    m_lastStepTime = 0;
    Push(kProfileSection, kSectionDoAStep);
}

void CProfiler::EndStep()
{
    Pop();
    // A step from 1000 to 6000 whose overhead grew from 100 to 300 gives 5700 - 900 = 4800.
    m_lastStepTime = Timing_Time() - m_overhead - m_stepStart;
    m_totalStepTime += m_lastStepTime;
}

// Opens a scope below the current node. Init must have run, as the search starts at
// m_nodes[m_current], and each Push needs its Pop.
void CProfiler::Push(int32_t kind, int32_t id)
{
    const int64_t before = Timing_Time();
    const int32_t node = FindOrCreateNode(kind, id);
    m_current = node;
    if (m_scopes.size() == m_scopes.capacity()) m_scopes.reserve(m_scopes.capacity() + kScopeCapacity);
    m_scopes.push_back(ProfileScope{kind, id, node, 0});
    const int64_t after = Timing_Time();
    m_overhead += after - before;
    // Set last, so that finding the node and growing the vectors is not charged to the scope. With
    // a start of 1000, an end of 1010 and overhead going from 40 to 50, the scope starts at 960.
    // Enclosing scopes lose the same 10 when they close.
    m_scopes.back().start = after - m_overhead;
}

void CProfiler::Pop()
{
    // The matching Push may have been dropped by ResetData or a new frame.
    if (m_scopes.empty()) return;
    // Includes the time of nested scopes. It is held in 32 bits of microseconds, about 71 minutes.
    const uint32_t elapsed = uint32_t((Timing_Time() - m_overhead) - m_scopes.back().start);
    ProfileNode& node = m_nodes[size_t(m_scopes.back().node)];
    m_scopes.pop_back();
    ++node.calls;
    node.time += elapsed;
    node.frameTime += elapsed;
    // Back to the enclosing scope's node, or to the root when none is open.
    m_current = m_scopes.empty() ? 0 : m_scopes.back().node;
}

// Searches only the children of the current node, so one function called from two places has two
// nodes, and recursion grows a chain downwards. A new node goes after the last sibling, which
// keeps the order of first calls.
int32_t CProfiler::FindOrCreateNode(int32_t kind, int32_t id)
{
    const uint32_t key = NodeKey(kind, id);
    int32_t last = -1;
    for (int32_t child = m_nodes[size_t(m_current)].firstChild; child >= 0;
         child = m_nodes[size_t(child)].nextSibling)
    {
        if (m_nodes[size_t(child)].key == key) return child;
        last = child;
    }
    // Growing moves the nodes. Links are indices and survive that; a reference taken before this
    // call does not.
    if (m_nodes.size() + 1 >= m_nodes.capacity()) m_nodes.reserve(m_nodes.capacity() * 2);
    const int32_t added = int32_t(m_nodes.size());
    m_nodes.push_back(ProfileNode{key, 0, 0, -1, -1, 0});
    if (last < 0)
        m_nodes[size_t(m_current)].firstChild = added;
    else
        m_nodes[size_t(last)].nextSibling = added;
    return added;
}

// Books a call the caller has already timed, in microseconds, under the current node. It opens no
// scope, so m_current stays where it is.
void CProfiler::AddNodeDirect(int32_t kind, int32_t id, uint32_t time)
{
    if (!g_bProfile) return;
    ProfileNode& node = m_nodes[size_t(FindOrCreateNode(kind, id))];
    ++node.calls;
    node.time += time;
    node.frameTime += time;
}

// Ending the pause does not set g_bProfile; BeginFrame does, so measuring resumes with a whole
// frame.
void CProfiler::Pause(bool paused)
{
    m_paused = paused;
    if (paused) g_bProfile = false;
}

void CProfiler::Enable(bool enabled)
{
    m_enabled = enabled;
    if (!enabled) g_bProfile = false;
}

void CProfiler::ResetData()
{
    m_frameCount = 0;
    m_totalFrameTime = m_totalStepTime = m_totalBetweenFrames = 0;
    // Scopes hold node indices, so they must go together with the nodes. Samples and code names
    // are kept.
    m_scopes.clear();
    m_nodes.resize(1);
    m_nodes[0] = RootNode();
    m_current = 0;
}

void CProfiler::Clean()
{
    if (!m_initialised) return;
    m_initialised = m_enabled = false;
    g_bProfile = false;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<ProfileScope>().swap(m_scopes);
    std::vector<ProfileNode>().swap(m_nodes);
    std::vector<uint32_t>().swap(m_samples);
    std::vector<const char*>().swap(m_codeNames);
    std::vector<char>().swap(m_fileName);
}

void CProfiler::ProfileDump()
{
    if (m_initialised && m_dumpToFile && !m_fileName.empty()) DumpProfileData();
}

void CProfiler::DumpProfileData()
{
    if (m_fileName.empty()) return;
    const char* name = m_fileName.data();
    FILE* file = std::fopen(name, "w");
    dbg_csol->Output("Dumping profile data to %s\n", name);
    if (!file)
    {
        dbg_csol->Output("...FAILED to open file\n");
        return;
    }
    // Built at the first dump and kept until Init or Clean. It borrows the code blocks' name
    // pointers, so those must outlive it; an index without a block stays null.
    if (m_codeNames.empty() && m_codeCount > 0)
    {
        m_codeNames.assign(size_t(m_codeCount), nullptr);
        for (const CCode* code = g_pFirstCode; code; code = code->m_pNext)
            if (code->m_CodeIndex >= 0 && code->m_CodeIndex < m_codeCount)
                m_codeNames[size_t(code->m_CodeIndex)] = code->m_name;
    }

    // Nodes of one key under different parents make one line; the longest first (ties keep
    // the order in which the keys first appear, so a report is the same from run to run).
    std::vector<MergedNode> merged;
    // Starts at 1 to leave out the root.
    for (size_t i = 1; i < m_nodes.size(); ++i)
    {
        const ProfileNode& node = m_nodes[i];
        auto found = std::find_if(merged.begin(), merged.end(),
                                  [&](const MergedNode& m) { return m.key == node.key; });
        if (found == merged.end())
            merged.push_back(MergedNode{node.key, node.calls, node.time});
        else
        {
            found->calls += node.calls;
            found->time += node.time;
        }
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MergedNode& a, const MergedNode& b) { return a.time > b.time; });

    const int32_t platform = g_ProfilerHooks.platform();
    const char* platformName =
        platform >= 0 && platform < int32_t(std::size(kPlatformNames)) ? kPlatformNames[platform] : "?";
    const char* game = g_ProfilerHooks.gameName();
    // WriteLine adds its own newline, so the heading is followed by an empty line.
    WriteLine(file, "%s (%s)\n", game ? game : "", platformName);
    WriteLine(file, "%-30s %d", "Frame Count:", m_frameCount);
    const float frameMs = Milliseconds(m_totalFrameTime);
    const float stepMs = Milliseconds(m_totalStepTime);
    // With no frame counted the averages and per-frame columns are 0, not a division by zero.
    const float perFrame = m_frameCount > 0 ? 1.0f / float(m_frameCount) : 0.0f;
    const double frames = double(m_frameCount);
    WriteLine(file, "%-30s %d", "Frame total ms:", int(frameMs));
    WriteLine(file, "%-30s %.2f", "Average frame time(ms):", double(frameMs * perFrame));
    WriteLine(file, "%-30s %.2f", "Average step time(ms):", double(stepMs * perFrame));
    WriteLine(file, "%s", "");
    WriteLine(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    for (const MergedNode& entry : merged)
    {
        const uint32_t kind = entry.key >> 28;
        const int32_t id = int32_t(entry.key & 0x0FFFFFFFu);
        char label[128];
        // Stays for ids with no known name, such as a builtin numbered at or above the count taken
        // in Init.
        const char* text = "<?>";
        if (kind == kProfileBuiltin && id < m_builtinCount)
            Code_Function_GET_the_function(id, &text, nullptr, nullptr);
        else if (kind == kProfileCode && id < int32_t(m_codeNames.size()) && m_codeNames[size_t(id)])
            text = m_codeNames[size_t(id)];
        else if (kind == kProfileSection && id < kProfilerSectionCount)
        {
            std::snprintf(label, sizeof label, "[%s]", kProfilerSectionNames[id]);
            text = label;
        }
        const double ms = double(entry.time) * 0.001;
        // For 30000 microseconds and 4 calls over 2 frames the columns are 15.000, 7.500 and
        // 2.000.
        const float msPerFrame = frames > 0 ? float(ms / frames) : 0.0f;
        const float msPerCall = entry.calls > 0 ? float(ms / double(entry.calls)) : 0.0f;
        const float callsPerFrame = frames > 0 ? float(double(entry.calls) / frames) : 0.0f;
        WriteLine(file, "%-50s %-12.3f %-12.3f %.3f", text, double(msPerFrame), double(msPerCall),
                  double(callsPerFrame));
    }
    std::fclose(file);
}

void CProfiler::WriteProfileData(std::vector<uint8_t>& out)
{
    // During a frame the totals are incomplete, so a single 0 goes out in place of the frame count
    // and the data is kept for a later request.
    if (m_inFrame || m_frameCount == 0)
    {
        PutWord(out, 0);
        return;
    }
    PutWord(out, uint32_t(m_frameCount));
    PutFloat(out, Milliseconds(m_totalFrameTime));
    PutFloat(out, Milliseconds(m_totalStepTime));
    PutFloat(out, Milliseconds(m_totalBetweenFrames));
    const int32_t count = int32_t(m_nodes.size());
    PutWord(out, uint32_t(count));
    // With only the root, the count of 1 is written but no node follows, and the reader has to
    // know that.
    if (count >= 2)
        for (const ProfileNode& node : m_nodes)
        {
            PutWord(out, ExportedId(node.key));
            PutWord(out, uint32_t(node.calls));
            PutWord(out, uint32_t(node.time));
            PutWord(out, uint32_t(node.firstChild));
            PutWord(out, uint32_t(node.nextSibling));
        }
    // A flag word, then the samples without a length. Each frame has its time, step time and node
    // count, then three words per node when there are two or more.
    if (m_recordSamples)
    {
        PutWord(out, 1);
        for (uint32_t word : m_samples)
            PutWord(out, word);
        m_samples.clear();
    }
    else
    {
        PutWord(out, 0);
    }
    // Each block covers only the frames since the one before. The samples are cleared separately
    // above because ResetData leaves them alone.
    ResetData();
}

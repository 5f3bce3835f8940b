// The call-tree profiler under the test clock: the text report, the debugger's block with its
// samples, Push's own time kept out of the scopes, pausing and enabling, and the edge cases of
// keys, merging and empty reports.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/RunFlags.h"
#include "Files/Debug/Profiler.h"
#include "Files/Support/Timing.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint32_t> Words(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

uint32_t Bits(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Timing_SetTestClock(&clock);
        g_ProfilerHooks = ProfilerHooks::Default();
        g_ProfilerHooks.gameName = []() -> const char* { return "tiny"; };
    }
    void TearDown() override
    {
        g_Profiler.Clean();
        Timing_SetTestClock(nullptr);
    }
    void At(int64_t microseconds) { clock.now = microseconds; }

    // One frame from 1000 to 2000 µs: the step holds HandleStep twice (the first with an
    // instance test inside), DrawRoom with an instance test, and a built-in with no row.
    void OneFrame()
    {
        At(1000);
        g_Profiler.BeginFrame();
        g_Profiler.BeginStep();
        At(1100);
        g_Profiler.Push(kProfileSection, kSectionHandleStep);
        At(1400);
        g_Profiler.Push(kProfileSection, kSectionCollisionInstance);
        At(1500);
        g_Profiler.Pop();
        At(1600);
        g_Profiler.Pop();
        g_Profiler.Push(kProfileSection, kSectionHandleStep);
        At(1700);
        g_Profiler.Pop();
        g_Profiler.Push(kProfileSection, kSectionDrawRoom);
        At(1750);
        g_Profiler.Push(kProfileSection, kSectionCollisionInstance);
        At(1800);
        g_Profiler.Pop();
        At(1900);
        g_Profiler.Pop();
        g_Profiler.Push(kProfileBuiltin, 0x0FFFFFFF);
        At(1902);
        g_Profiler.Pop();
        At(1950);
        g_Profiler.EndStep();
        At(2000);
        g_Profiler.EndFrame();
    }

    TimingTestClock clock;
    ScopedOverride<ProfilerHooks> m_hooks{g_ProfilerHooks};
    ScopedOverride<bool> m_tarn{g_isTarn, false};
    TempFolder folder;
};

TEST_F(ProfilerTest, ReportMergesKeysAndOrdersByTime)
{
    const std::string path = folder / "profile.txt";
    g_Profiler.Init(path.c_str(), 0);
    OneFrame();
    std::ofstream(path) << "an older report that the dump replaces, longer than the new one ........"
                        << std::string(4000, '.');
    g_Profiler.ProfileDump();
    EXPECT_EQ(ReadAll(path),
              "tiny (MacOSX)\n\n"
              "Frame Count:                   1\n"
              "Frame total ms:                1\n"
              "Average frame time(ms):        1.00\n"
              "Average step time(ms):         0.95\n"
              "\n"
              "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
              "[DoAStep]                                          0.950        0.950        1.000\n"
              "[HandleStep]                                       0.600        0.300        2.000\n"
              "[DrawRoom]                                         0.200        0.200        1.000\n"
              "[Collision_Instance]                               0.150        0.075        2.000\n"
              "<?>                                                0.002        0.002        1.000\n");
}

TEST_F(ProfilerTest, ReportBeforeAnyFrameShowsZeros)
{
    const std::string path = folder / "empty.txt";
    g_Profiler.Init(path.c_str(), 0);
    g_Profiler.ProfileDump();
    const std::string report = ReadAll(path);
    EXPECT_NE(report.find("Frame total ms:                0\n"
                          "Average frame time(ms):        0.00\n"
                          "Average step time(ms):         0.00\n"),
              std::string::npos)
        << report;
}

TEST_F(ProfilerTest, BlockCarriesNodesAndSamplesThenStartsAgain)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    OneFrame();
    std::vector<uint8_t> block;
    g_Profiler.WriteProfileData(block);
    const uint32_t none = 0xFFFFFFFF;
    const std::vector<uint32_t> expected = {
        1, Bits(1.0f), Bits(0.95f), Bits(0.0f), 7,
        // nodes: id + kind × 100000, calls, time, first child, next sibling
        0, 0, 0, 1, none,             // root
        600021, 1, 950, 2, none,      // DoAStep
        600004, 2, 600, 3, 4,         // HandleStep
        600001, 1, 100, none, none,   // Collision_Instance under HandleStep
        600012, 1, 200, 5, 6,         // DrawRoom
        600001, 1, 50, none, none,    // Collision_Instance under DrawRoom
        0x0FFFFFFF, 1, 2, none, none, // the built-in
        // samples: frame time, step time, node count, then id, frame time, next << 16 | first
        1, 1000, 950, 7, 0, 0, 0xFFFF0001, 600021, 950, 0xFFFF0002, 600004, 600, 0x00040003, 600001, 100,
        none, 600012, 200, 0x00060005, 600001, 50, none, 0x0FFFFFFF, 2, none};
    EXPECT_EQ(Words(block), expected);

    // Right after a block, until the next frame ends: s32 0 alone.
    block.clear();
    g_Profiler.WriteProfileData(block);
    EXPECT_EQ(Words(block), std::vector<uint32_t>{0});
    At(5000);
    g_Profiler.BeginFrame();
    block.clear();
    g_Profiler.WriteProfileData(block); // in the frame
    EXPECT_EQ(Words(block), std::vector<uint32_t>{0});
    At(5100);
    g_Profiler.EndFrame();
    block.clear();
    g_Profiler.WriteProfileData(block);
    // One frame of 100 µs, 4000 µs after the last frame start, the root alone, and one sample
    // record (whose step time is the last step's: this frame had none).
    EXPECT_EQ(Words(block),
              (std::vector<uint32_t>{1, Bits(0.1f), Bits(0.0f), Bits(4.0f), 1, 1, 100, 950, 1}));
}

TEST_F(ProfilerTest, NoSamplesWithTheNewerLayoutOrADumpFile)
{
    for (const bool tarn : {true, false})
    {
        g_isTarn = tarn;
        const std::string path = folder / "samples.txt";
        g_Profiler.Init(tarn ? nullptr : path.c_str(), 0);
        g_Profiler.Enable(true);
        At(1000);
        g_Profiler.BeginFrame();
        At(1200);
        g_Profiler.EndFrame();
        std::vector<uint8_t> block;
        g_Profiler.WriteProfileData(block);
        EXPECT_EQ(Words(block), (std::vector<uint32_t>{1, Bits(0.2f), Bits(0.0f), Bits(0.0f), 1, 0})) << tarn;
        g_Profiler.Clean();
    }
}

TEST_F(ProfilerTest, PushTimeIsKeptOutOfOpenScopes)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    At(1000);
    g_Profiler.BeginFrame();
    g_Profiler.Push(kProfileSection, kSectionDrawRoom);
    // 300 µs of this frame went into Push calls while DrawRoom was open (deep instrumentation).
    g_Profiler.m_overhead += 300;
    At(2000);
    g_Profiler.Pop();
    At(2100);
    g_Profiler.EndFrame();
    EXPECT_EQ(g_Profiler.m_nodes[1].time, 700u);
    EXPECT_EQ(g_Profiler.m_totalFrameTime, 800);
    At(3000);
    g_Profiler.BeginFrame();
    EXPECT_EQ(g_ProfileCodeTime, 300); // the frame loop takes the last frame's overhead off its wait
    EXPECT_EQ(g_Profiler.m_overhead, 0);
}

TEST_F(ProfilerTest, PauseAndEnableDecideWhetherFramesAreProfiled)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile); // not enabled: the debugger turns it on
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile);
    g_Profiler.Pause(true); // a debugger stop: at once
    EXPECT_FALSE(g_bProfile);
    g_Profiler.EndFrame();
    g_Profiler.BeginFrame();
    EXPECT_FALSE(g_bProfile);
    EXPECT_EQ(g_Profiler.m_frameCount, 0);
    g_Profiler.Pause(false);
    g_Profiler.BeginFrame();
    EXPECT_TRUE(g_bProfile);
    g_Profiler.Enable(false);
    EXPECT_FALSE(g_bProfile);
}

TEST_F(ProfilerTest, KeysKeepTheLowBitsOfTheId)
{
    g_Profiler.Init(nullptr, 0);
    g_Profiler.Enable(true);
    g_Profiler.BeginFrame();
    g_Profiler.Push(kProfileCode, 0x1FFFFFFF);
    g_Profiler.Pop();
    EXPECT_EQ(g_Profiler.m_nodes[1].key, 0x1FFFFFFFu);
    // One more push under the same parent finds the node; under another parent it makes one.
    g_Profiler.Push(kProfileCode, 0x0FFFFFFF);
    g_Profiler.Pop();
    g_Profiler.Push(kProfileSection, kSectionDrawRoom);
    g_Profiler.Push(kProfileCode, 0x0FFFFFFF);
    g_Profiler.Pop();
    g_Profiler.Pop();
    EXPECT_EQ(g_Profiler.m_nodes.size(), 4u);
}

TEST_F(ProfilerTest, DumpsAtTheIntervalOrOnlyAtGameEnd)
{
    for (const int interval : {0, 1})
    {
        const std::string path = folder / ("interval" + std::to_string(interval) + ".txt");
        g_Profiler.Init(path.c_str(), interval);
        for (int64_t frame = 0; frame < 3; ++frame)
        {
            At(1000 + frame * 700000);
            g_Profiler.BeginFrame();
            At(1100 + frame * 700000);
            g_Profiler.EndFrame();
        }
        // The third frame ends 1.4 s after the first: past an interval of 1 s.
        EXPECT_EQ(ReadAll(path).find("Frame Count:                   3\n") != std::string::npos,
                  interval == 1);
        g_Profiler.ProfileDump();
        EXPECT_NE(ReadAll(path).find("Frame Count:                   3\n"), std::string::npos);
        g_Profiler.Clean();
    }
}

TEST_F(ProfilerTest, ABareFileNameGoesToTheSaveArea)
{
    g_ProfilerHooks.saveFileName = [](char* out, int capacity, const char* name)
    {
        std::snprintf(out, size_t(capacity), "/save/%s", name);
        return 0;
    };
    g_Profiler.Init("prof.txt", 0);
    EXPECT_STREQ(g_Profiler.m_fileName.data(), "/save/prof.txt");
    g_Profiler.Init("logs/prof.txt", 0);
    EXPECT_STREQ(g_Profiler.m_fileName.data(), "logs/prof.txt");
}
} // namespace

// Input recording and playback in process: a recorded run's file, the same states replayed step
// by step, held state past the end, files refused before the first step, a write that fails.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "support/CaptureConsole.h"
#include "support/QueuedInput.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

using namespace QueuedInput;

namespace
{
// The state a record holds, in the file's layout (offsets as the file format gives them).
std::string State()
{
    std::string state(kInputRecordBytes, '\0');
    auto put = [&](size_t at, const void* bytes, size_t size) { std::memcpy(&state[at], bytes, size); };
    put(0, &IO_LastChar, 4);
    put(4, IO_InputString, 4100);
    put(4104, &IO_LastKey, 4);
    put(4108, &IO_CurrentKey, 4);
    put(4112, IO_KeyDown, 256);
    put(4368, IO_KeyReleased, 256);
    put(4624, IO_KeyPressed, 256);
    put(4880, IO_LastButton, 40);
    put(4920, IO_CurrentButton, 40);
    put(4960, IO_ButtonDown, 30);
    put(4990, IO_ButtonReleased, 30);
    put(5020, IO_ButtonPressed, 30);
    put(5050, IO_WheelUp, 10);
    put(5060, IO_WheelDown, 10);
    put(5078, &g_MouseX, 4);
    put(5082, &g_MouseY, 4);
    return state;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class InputRecord : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        rel_csol = &console;
    }
    void TearDown() override
    {
        InputTest::TearDown();
        g_IO_Record = g_IO_Playback = 0;
    }
    // Starts the input layer in `mode` on `path`.
    void Start(uint8_t& mode, const std::string& path)
    {
        name = path;
        g_pIO_RecordFileName = name.data();
        mode = 1;
        IO_Init();
    }
    TempFolder folder;
    std::string name;
    CaptureConsole console;
    ScopedOverride<tagIConsole*> m_console{rel_csol};
    ScopedOverride<char*> m_name{g_pIO_RecordFileName};
};

TEST_F(InputRecord, AReplayGivesTheRecordedStatesStepByStep)
{
    const std::string path = folder / "run.rec";
    Start(g_IO_Record, path);
    std::vector<std::string> recorded;
    const std::vector<std::function<void()>> steps = {
        [] { Type(0, "\xc3\xa9"); },
        []
        {
            Move(30, 40);
            Press(1, 30, 40);
            KeyDown(56, kHostModShift);
        },
        [] { Wheel(-1); },
        [] {},
        [] { Release(1, 31, 41); },
    };
    for (const auto& input : steps)
    {
        input();
        Step();
        recorded.push_back(State());
    }
    IO_Quit();
    const std::string file = ReadAll(path);
    ASSERT_EQ(file.size(), steps.size() * size_t(kInputRecordBytes));
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(file.substr(i * kInputRecordBytes, kInputRecordBytes), recorded[i]) << "record " << i;

    // Played back: the same states, whatever the window does meanwhile; the pointer reaches
    // device 0 too.
    Reset();
    IO_Clear();
    g_IO_Record = 0;
    Start(g_IO_Playback, path);
    for (size_t i = 0; i < steps.size(); ++i)
    {
        KeyDown(5);
        Step();
        EXPECT_EQ(State(), recorded[i]) << "step " << i;
    }
    EXPECT_EQ(g_MousePosX[0], 31);
    EXPECT_EQ(g_MousePosY[0], 41);

    // Past the end held state stays, edges go.
    Step();
    EXPECT_TRUE(IO_Key_Down(160) && IO_Key_Down(16));
    EXPECT_FALSE(IO_Button_Released(1, 0));
    EXPECT_EQ(WithoutGamepadLines(console.text), "");
}

TEST_F(InputRecord, DamagedFilesAreRefusedAndTheGameRunsWithoutInput)
{
    // A sound record: the string ends, tables 0 or 1, buttons 0-3.
    std::string sound(kInputRecordBytes, '\0');
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* line;
    };
    std::string unterminated = sound + sound;
    for (size_t i = 0; i < 1025; ++i)
        unterminated[kInputRecordBytes + 4 + 4 * i] = 'x';
    std::string tableByte = sound;
    tableByte[4112 + 65] = 2;
    std::string button = sound;
    button[4920] = 4;
    // Pointer positions just past the limit, and at the ends of the range.
    auto pointer = [&](size_t at, int32_t value)
    {
        std::string record = sound;
        std::memcpy(&record[at], &value, 4);
        return sound + record;
    };
    const Case cases[] = {
        {"cut.rec", sound + sound.substr(0, 100), "record 1 cut short"},
        {"unterminated.rec", unterminated, "record 1 has a string without its end"},
        {"table.rec", tableByte, "record 0 has a table byte other than 0 or 1"},
        {"button.rec", button, "record 0 has a button outside 0-3"},
        {"right.rec", pointer(5078, kPointerLimit + 1),
         "record 1 has a pointer position beyond 16777216 pixels"},
        {"top.rec", pointer(5082, INT32_MIN), "record 1 has a pointer position beyond 16777216 pixels"},
        {"far.rec", pointer(5078, INT32_MAX), "record 1 has a pointer position beyond 16777216 pixels"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        console.text.clear();
        const std::string path = folder / c.name;
        WriteAll(path, c.bytes);
        Start(g_IO_Playback, path);
        EXPECT_EQ(WithoutGamepadLines(console.text), "-playback " + path + " refused: " + c.line + "\n");
        KeyDown(0);
        Step();
        EXPECT_FALSE(IO_Key_Down(65)) << "playback stays on, without input";
        IO_Quit();
        Reset();
    }

    // A file that will not open: no input, nothing said.
    console.text.clear();
    Start(g_IO_Playback, folder / "missing.rec");
    KeyDown(0);
    Step();
    EXPECT_FALSE(IO_Key_Down(65));
    EXPECT_EQ(WithoutGamepadLines(console.text), "");
}

// Files may not grow past one record while recording: the second write fails.
TEST_F(InputRecord, AFailedWriteIsReportedOnceAndRecordingStops)
{
    const std::string path = folder / "short.rec";
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    rlimit one = kept;
    one.rlim_cur = kInputRecordBytes;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &one), 0);
    Start(g_IO_Record, path);
    for (int i = 0; i < 3; ++i)
        Step();
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(WithoutGamepadLines(console.text),
              "Input recording to " + path + " failed: recording stopped\n");
    EXPECT_EQ(ReadAll(path).size(), size_t(kInputRecordBytes));
}

// A FIFO would hold up the start (playback) or, once its pipe is full, the frame loop
// (recording); a device or a folder is no recording either. Each is refused with one line and
// the steps run on without the file; the FIFO stays as it was.
TEST_F(InputRecord, FilesThatAreNotRegularAreRefusedAndTheGameRunsOn)
{
    const std::string fifo = folder / "pipe.rec";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case
    {
        uint8_t* mode;
        std::string option, path;
    } cases[] = {
        {&g_IO_Playback, "-playback", fifo},        {&g_IO_Record, "-record", fifo},
        {&g_IO_Playback, "-playback", "/dev/zero"}, {&g_IO_Record, "-record", "/dev/null"},
        {&g_IO_Record, "-record", folder.Path()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.option + " " + c.path);
        console.text.clear();
        Start(*c.mode, c.path);
        EXPECT_EQ(WithoutGamepadLines(console.text),
                  c.option + " " + c.path + " refused: not a regular file\n");
        // More records than a pipe holds.
        for (int i = 0; i < 20; ++i)
            Step();
        IO_Quit();
        Reset();
        g_IO_Record = g_IO_Playback = 0;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(InputRecord, PlaybackSwitchesRecordingOff)
{
    const std::string path = folder / "empty.rec";
    WriteAll(path, "");
    g_IO_Record = 1;
    Start(g_IO_Playback, path);
    EXPECT_EQ(g_IO_Record, 0);
    Step();
    EXPECT_EQ(ReadAll(path), "");
}
} // namespace

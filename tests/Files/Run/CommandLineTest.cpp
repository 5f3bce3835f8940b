/*
 * Feeds whole command lines to ProcessCommandLine and checks the global settings, the recorded
 * token list and the error text it leaves. Those globals outlive a run, so the fixture clears them
 * around each test, and the loops over refused lines clear them again before each case. Some state
 * is reset by the next run itself, while a game name stays until it is freed, and several tests
 * depend on that difference. A refused line must apply nothing: no setting changes and the token
 * list is left empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/RefString.h"
#include "Files/Run/CommandLine.h"
#include "Files/Support/Timing.h"
#include "support/ScopedOverride.h"

namespace
{
// Copies the recorded tokens out, so that a whole list can be compared in one check.
std::vector<std::string> Parameters()
{
    std::vector<std::string> out;
    for (int i = 0; i < CommandLine_ParameterCount(); ++i)
        out.emplace_back(CommandLine_Parameter(i));
    return out;
}

// Nulling the pointer after the free lets Reset run repeatedly without freeing a text twice, and
// lets tests read null as "never set".
void Forget(char*& text)
{
    QXStrFree(text);
    text = nullptr;
}

// Every test starts with no game name and the consoles as at start, and leaves them so.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // Reset clears what a run would leave standing, such as the game name. The empty line then
        // empties the token list and returns the per-run settings to their defaults.
        Reset();
        ProcessCommandLine("");
    }
    static void Reset()
    {
        Forget(g_pGameName);
        Forget(g_pExitGame);
        Forget(g_pPlayerLaunchArg);
        Forget(g_pIO_RecordFileName);
        Forget(g_pProfileDumpFile);
        Forget(g_DebugConsoleOutputFileName);
        g_DebugConsoleOutput = false;
        // A run with -debugoutput points this at the debug console, so it has to be put back by
        // hand.
        init_csol = &g_dummyConsole;
        g_fNoErrors = g_fVMTrace = g_SteamWorkshop = g_bManualClear = g_RunTest = false;
        g_SleepMargin = 10;
    }
};
} // namespace

TEST_F(CommandLine, Tokenizer)
{
    // The escape in "x\x7Fy" ends before the y only because y is no hex digit; a letter from a to
    // f there would be read as part of the number.
    const struct
    {
        const char* line;
        std::vector<std::string> tokens;
    } cases[] = {
        {"-game a.ios", {"-game", "a.ios"}},
        {"  \t-game\r\n\"my game.ios\"  ", {"-game", "my game.ios"}},
        {"a\"b c\"d", {"ab cd"}},       // quotes toggle inside a token and are not copied
        {"\"\" x \"\"", {"", "x", ""}}, // an empty pair is an empty token, recorded
        {"\"unterminated quote", {"unterminated quote"}},
        {"caf\xC3\xA9 bar", {"caf", "bar"}},             // bytes 0x80-0xFF split outside quotes...
        {"\"caf\xC3\xA9\" bar", {"caf\xC3\xA9", "bar"}}, // ...and are kept inside them
        {"x\x7Fy", {"x\x7Fy"}},                          // 127 is not a separator
        {"   ", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        // Unknown words and a blank line are accepted too; being recorded is all that happens to
        // them.
        ASSERT_TRUE(ProcessCommandLine(c.line));
        EXPECT_EQ(Parameters(), c.tokens);
    }
}

TEST_F(CommandLine, GetNextCmdReadsOneToken)
{
    ProcessCommandLine(nullptr); // defaults only; the list keeps its tokens
    ProcessCommandLine("");      // an empty line empties it
    char token[kCommandTokenCapacity];
    bool found = false;
    const char* line = " one \"two three\"  ";
    // The returned pointer is where the next call must start, so the calls form a chain through
    // the line.
    const char* next = GetNextCmd(line, token, &found);
    EXPECT_TRUE(found);
    EXPECT_STREQ(token, "one");
    next = GetNextCmd(next, token, &found);
    EXPECT_STREQ(token, "two three");
    // Only blanks are left: nothing is found, and the pointer stops on the closing NUL rather than
    // going past it.
    next = GetNextCmd(next, token, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(*next, '\0');
    // GetNextCmd also records each token it finds, without its quotes. The last call found none
    // and added none.
    EXPECT_EQ(Parameters(), (std::vector<std::string>{"one", "two three"}));
}

TEST_F(CommandLine, OptionsSetTheirStateAndConsumeTheirArguments)
{
    ASSERT_TRUE(
        ProcessCommandLine("-GAME x -game \"dir/my game.ios\" -exit back.ios -noerrors -trace -steam -intel "
                           "-minidumpdir d -dir e -qxdebugpath f -software -record rec.bin -sleepmargin 4 "
                           "-runTest"));
    EXPECT_STREQ(g_pGameName, "dir/my game.ios"); // options are case-sensitive: "-GAME" is ignored
    EXPECT_STREQ(g_pExitGame, "back.ios");
    EXPECT_TRUE(g_fNoErrors && g_fVMTrace && g_SteamWorkshop && g_bManualClear && g_fIntel && g_RunTest);
    EXPECT_EQ(g_IO_Record, 1);
    EXPECT_STREQ(g_pIO_RecordFileName, "rec.bin");
    EXPECT_EQ(g_SleepMargin.load(), 4);
    // "Recorded only" options still take their argument: "d", "e" and "f" are not options.
    EXPECT_EQ(CommandLine_ParameterCount(), 22);
    EXPECT_STREQ(CommandLine_Parameter(21), "-runTest");
    // The indexes run from 0 to 21; one past either end gives null.
    EXPECT_EQ(CommandLine_Parameter(22), nullptr);
    EXPECT_EQ(CommandLine_Parameter(-1), nullptr);

    // No Reset comes before this run, so the cleared record flag is the run's own doing. Recording
    // and playback share one file name, which is replaced.
    ASSERT_TRUE(ProcessCommandLine("-playback replay.bin -profiledump prof.txt 30"));
    EXPECT_EQ(g_IO_Playback, 1);
    EXPECT_EQ(g_IO_Record, 0) << "reset by the new run";
    EXPECT_STREQ(g_pIO_RecordFileName, "replay.bin");
    EXPECT_STREQ(g_pProfileDumpFile, "prof.txt");
    EXPECT_EQ(g_ProfileDumpInterval, 30);
}

TEST_F(CommandLine, DebugCountsOnlyBeforeAGameIsKnown)
{
    ASSERT_TRUE(ProcessCommandLine("-debug -audiodebug -game a.ios"));
    EXPECT_TRUE(g_fDebugMode);
    EXPECT_EQ(g_PerfOverlayFlags, 0x12);

    // Without this the name "a.ios" from the first run would still count as known, and the order
    // inside the second line would prove nothing.
    Reset();
    ASSERT_TRUE(ProcessCommandLine("-game a.ios -debug"));
    EXPECT_FALSE(g_fDebugMode);
    EXPECT_EQ(g_PerfOverlayFlags, 0);

    // A game name from an earlier run (or the shell) counts as known, and each run resets first.
    ASSERT_TRUE(ProcessCommandLine("-debug -noaudio -inawindow -ext -oldexec"));
    EXPECT_FALSE(g_fDebugMode);
    // These options work whether or not a game is known. -oldexec is the inverted one: it clears
    // g_fNewExec, which is otherwise true.
    EXPECT_TRUE(g_fNoAudio && g_fInAWindow && ExtDisabled && !g_fNewExec);
    ASSERT_TRUE(ProcessCommandLine("-game a.ios"));
    EXPECT_FALSE(g_fNoAudio || g_fInAWindow || ExtDisabled || !g_fNewExec);
}

TEST_F(CommandLine, DebugModeHooks)
{
    // Static, because the hook lambdas capture nothing and can reach only variables that need no
    // capture.
    static int physics = 0;
    static std::vector<bool> dataStructures, vertexBuffers;
    ScopedOverride<DebugModeHooks> hooks{g_DebugModeHooks,
                                         DebugModeHooks{[](bool debug) { dataStructures.push_back(debug); },
                                                        [](bool debug) { vertexBuffers.push_back(debug); },
                                                        [] { ++physics; }}};

    ASSERT_TRUE(ProcessCommandLine("-debug"));
    // Checked right after the command line, before the direct calls below.
    EXPECT_EQ(physics, 1);
    EXPECT_EQ(g_DebugMode, 1) << "the command line leaves the release-mode switch alone";
    SetDebugMode(false);
    SetDebugMode(true);
    // Just the two SetDebugMode calls are listed, so "-debug" on the command line did not reach
    // these two hooks.
    EXPECT_EQ(dataStructures, (std::vector<bool>{false, true}));
    EXPECT_EQ(vertexBuffers, (std::vector<bool>{false, true}));
    EXPECT_EQ(g_DebugMode, 1);
}

TEST_F(CommandLine, PlayerLaunchArgument)
{
    // One slash at the end is dropped, and so are two after the colon when text follows. With "//"
    // alone one slash is left, and with nothing after the colon the argument is an empty text, not
    // null.
    const struct
    {
        const char* line;
        const char* argument;
    } cases[] = {
        {"vtplayer://level2/", "level2"},
        {"vtplayer:level2", "level2"},
        {"vtplayer:level2/", "level2"},
        {"vtplayer://", "/"},
        {"vtplayer:", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        ASSERT_TRUE(ProcessCommandLine(c.line));
        EXPECT_STREQ(g_pPlayerLaunchArg, c.argument);
    }
}

TEST_F(CommandLine, DebugOutputTurnsTheStartupConsoleOn)
{
    // Both options are taken in order, and the later file name replaces the earlier one.
    ASSERT_TRUE(ProcessCommandLine("-debugoutput first.txt -debugoutput second.txt"));
    EXPECT_EQ(init_csol, dbg_csol);
    EXPECT_TRUE(g_DebugConsoleOutput);
    EXPECT_STREQ(g_DebugConsoleOutputFileName, "second.txt");
}

TEST_F(CommandLine, LimitsAreRefusedAndApplyNothing)
{
    // "-game " is 6 characters, so 8185 more fill the line to exactly 8191.
    const std::string fill = "-game " + std::string(8191 - 6, 'a');
    ASSERT_EQ(fill.size(), 8191u);

    std::string token4095(4095, 't');
    std::string tokens100;
    for (int i = 0; i < 100; ++i)
        tokens100 += "x ";

    const struct
    {
        std::string line;
        bool accepted;
        // The 8192-character line also holds a token over 4095 bytes, yet the length is what gets
        // reported, so that check comes first. Quotes do not count towards a token: 4095 bytes
        // inside a pair are accepted.
        const char* error;
    } cases[] = {
        {fill.substr(0, 6) + std::string(4095, 'a') + " " + std::string(8191 - 6 - 4096, 'b'), true, ""},
        {fill + "b", false, "Command line refused: it is longer than 8191 characters"},
        {"-game " + token4095, true, ""},
        {"-game " + token4095 + "t", false, "Command line refused: a token is longer than 4095 bytes"},
        {"-game \"" + token4095 + "\"", true, ""},
        {tokens100, true, ""},
        {tokens100 + "-game x", false, "Command line refused: more than 100 tokens"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line.substr(0, 40) + "... of " + std::to_string(c.line.size()));
        Reset();
        EXPECT_EQ(ProcessCommandLine(c.line.c_str()), c.accepted);
        // An accepted line leaves an empty error, even straight after a refused one.
        EXPECT_STREQ(CommandLine_Error(), c.error);
        if (!c.accepted)
        {
            EXPECT_EQ(g_pGameName, nullptr) << "nothing applied";
            EXPECT_EQ(CommandLine_ParameterCount(), 0);
        }
    }
    EXPECT_EQ(CommandLine_ParameterCount(), 0);
    // The loop ended on a refused line and an empty list. The full 100 tokens must still be
    // recorded after that.
    ASSERT_TRUE(ProcessCommandLine(tokens100.c_str()));
    EXPECT_EQ(CommandLine_ParameterCount(), 100);
}

// An option whose values are missing at the end of the line is refused, naming it: taking the
// empty text would, for "-game", make start-up look for a data file named by its own next token.
TEST_F(CommandLine, OptionsMissingTheirValuesAreRefused)
{
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"-noaudio -game", "Command line refused: -game needs a value"},
        {"-record", "Command line refused: -record needs a value"},
        {"-sleepmargin", "Command line refused: -sleepmargin needs a value"},
        {"-profiledump prof.txt", "Command line refused: -profiledump needs 2 values"},
        {"-game a.ios -debugoutput", "Command line refused: -debugoutput needs a value"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        Reset();
        EXPECT_FALSE(ProcessCommandLine(c.line));
        EXPECT_STREQ(CommandLine_Error(), c.error);
        // "-game a.ios" is complete in the last case and is still not applied, so the whole line
        // is checked before any option takes effect.
        EXPECT_EQ(g_pGameName, nullptr) << "nothing applied";
        EXPECT_FALSE(g_fNoAudio);
        EXPECT_EQ(CommandLine_ParameterCount(), 0);
    }
    // A value is the next token, whatever it looks like.
    ASSERT_TRUE(ProcessCommandLine("-game -noaudio"));
    EXPECT_STREQ(g_pGameName, "-noaudio");
    EXPECT_FALSE(g_fNoAudio);
}

// The limits count what the user gave: the program's name in front and start-up's own options
// after it are never refused, however long.
TEST_F(CommandLine, LimitsCountOnlyWhatTheUserGave)
{
    std::string tokens100;
    for (int i = 0; i < 100; ++i)
        tokens100 += "x ";
    const std::string name4090(4090, 'n');
    // The 7 covers "-game " and the blank after the name: 7 + 4090 + 4094 = 8191.
    const std::string user8191 = "-game " + name4090 + " " + std::string(8191 - 7 - 4090, 'b');
    ASSERT_EQ(user8191.size(), 8191u);
    // The quoted path is a token of 5009 bytes, over the 4095 allowed to the user.
    const std::string program = "\"/usr/bin/" + std::string(5000, 'p') + "\" ";
    const struct
    {
        std::string line;
        // The stretch of the line that the limits apply to. Given only a start, it reaches the end
        // of the line.
        CommandLineUserPart user;
        bool accepted;
        // The second case gives 7: three tokens from the user and four from start-up. A refused
        // line gives 0.
        int tokens;
    } cases[] = {
        {tokens100 + "-game \"" + name4090 + "\" ", {0, tokens100.size()}, true, 102},
        {user8191 + " -game \"" + name4090 + "\" -debugoutput \"out.txt\" ", {0, user8191.size()}, true, 7},
        {program + tokens100, {program.size()}, true, 101},
        {program + tokens100 + "x", {program.size()}, false, 0},
        {tokens100 + "x -game \"a\" ", {0, tokens100.size() + 2}, false, 0},
        {user8191 + "b -game \"a\" ", {0, user8191.size() + 1}, false, 0},
    };
    // In the last case the run of b's grows to 4095, still a legal token, so only the length of
    // 8192 can refuse it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line.substr(0, 40) + "... of " + std::to_string(c.line.size()));
        Reset();
        EXPECT_EQ(ProcessCommandLine(c.line.c_str(), c.user), c.accepted) << CommandLine_Error();
        EXPECT_EQ(CommandLine_ParameterCount(), c.tokens);
    }
    // The loop checks counts only. This run shows that an option after the user's part is also
    // carried out, with its 4090-byte value whole.
    ASSERT_TRUE(
        ProcessCommandLine((tokens100 + "-game \"" + name4090 + "\" ").c_str(), {0, tokens100.size()}));
    EXPECT_EQ(std::string(g_pGameName), name4090);
}

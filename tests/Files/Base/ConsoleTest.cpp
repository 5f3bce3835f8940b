// Console lines and where they land: standard output, the output files.
#include "Files/Base/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{
// A file that cannot be opened reads as an empty text, so tests for an unwritten file ask the file
// system instead.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two output files in a fresh folder and every switch back to its start value afterwards.
class ConsoleFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs that go on side by side out of each other's
        // folder.
        m_folder = std::filesystem::temp_directory_path() /
                   ("console_test_" + std::to_string(getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
        m_debugFile = (m_folder / "debug.txt").string();
        m_outputFile = (m_folder / "output.txt").string();
    }
    void TearDown() override
    {
        // The switches are globals that outlive the test, and the file names point into this
        // fixture's strings, so they must be cleared before those go.
        g_fInhibitDefaultOutput = false;
        g_DebugConsoleOutput = false;
        g_ConsoleOutput = false;
        g_DebugConsoleOutputFileName = nullptr;
        g_ConsoleOutputFileName = nullptr;
        std::filesystem::remove_all(m_folder);
    }
    void UseDebugOutput()
    {
        g_DebugConsoleOutput = true;
        // The console gets a bare pointer into m_debugFile, which must keep its text unchanged
        // while the switch is on.
        g_DebugConsoleOutputFileName = m_debugFile.data();
    }
    void UseOutput()
    {
        g_ConsoleOutput = true;
        g_ConsoleOutputFileName = m_outputFile.data();
    }

    std::filesystem::path m_folder;
    std::string m_debugFile;
    std::string m_outputFile;
};

TEST_F(ConsoleFiles, DebugOutputFileReceivesLinesOfBothHandlesAsFormatted)
{
    UseDebugOutput();
    g_fInhibitDefaultOutput = true;
    dbg_csol->Output("debug %d\n", 1);
    // No line break is added per call: "release two" and " and more" meet in one line because the
    // first carries none of its own.
    rel_csol->Output("release %s", "two");
    rel_csol->Output("%s\n", " and more");
    EXPECT_EQ(ReadFile(m_debugFile), "debug 1\nrelease two and more\n");
}

TEST_F(ConsoleFiles, OutputFileAloneReceivesNothing)
{
    // Both handles are the debug console, so the "-output" file is never written.
    UseOutput();
    g_fInhibitDefaultOutput = true;
    dbg_csol->Output("one\n");
    rel_csol->Output("two\n");
    EXPECT_FALSE(std::filesystem::exists(m_outputFile));
    EXPECT_FALSE(std::filesystem::exists(m_debugFile));

    // A console without the debug flag is the one that uses it.
    TConsole plain(false);
    plain.Output("three\n");
    EXPECT_EQ(ReadFile(m_outputFile), "three\n");
}

TEST_F(ConsoleFiles, StartUpConsoleDiscards)
{
    UseDebugOutput();
    ::testing::internal::CaptureStdout();
    // Debug output is on and standard output is not inhibited, so an empty capture and no file
    // show that this handle drops the line by itself.
    init_csol->Output("Process Chunk: %s   %d\n", "GEN8", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(std::filesystem::exists(m_debugFile));
}

TEST_F(ConsoleFiles, LongLineIsWholeOnStandardOutputAndCutInFile)
{
    UseDebugOutput();
    const std::string text(5000, 'x');
    ::testing::internal::CaptureStdout();
    // The formatted line has 5001 characters. The file gets the first 4095, so the closing bar
    // that standard output shows is lost there.
    dbg_csol->Output("%s|", text.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), text + "|");
    EXPECT_EQ(ReadFile(m_debugFile), std::string(4095, 'x'));
}

TEST_F(ConsoleFiles, InhibitedStandardOutputStillWritesFile)
{
    UseDebugOutput();
    g_fInhibitDefaultOutput = true;
    ::testing::internal::CaptureStdout();
    dbg_csol->Output("quiet %d\n", 7);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReadFile(m_debugFile), "quiet 7\n");
}

TEST_F(ConsoleFiles, NullFormatOrMissingFileNameDoNothing)
{
    g_DebugConsoleOutput = true; // switch on without a name
    ::testing::internal::CaptureStdout();
    // A null format prints nothing, while a switched-on file with no name skips just the file: the
    // second line still reaches standard output.
    dbg_csol->Output(nullptr);
    dbg_csol->Output("no file\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no file\n");
}

std::string g_debuggerText;
void CollectDebuggerText(const char* text)
{
    g_debuggerText += text;
}

TEST_F(ConsoleFiles, DebuggerReceivesLinesOnlyWhileSwitchedOn)
{
    g_fInhibitDefaultOutput = true;
    // The hook stays set for all three lines, so g_bSendDebuggerOutput alone decides, and just the
    // middle line arrives.
    g_pDebugBufferOutput = &CollectDebuggerText;
    dbg_csol->Output("before\n");
    g_bSendDebuggerOutput = true;
    dbg_csol->Output("during %d\n", 2);
    g_bSendDebuggerOutput = false;
    dbg_csol->Output("after\n");
    // TearDown does not touch the hook, so it is cleared here.
    g_pDebugBufferOutput = nullptr;
    EXPECT_EQ(g_debuggerText, "during 2\n");
}
} // namespace

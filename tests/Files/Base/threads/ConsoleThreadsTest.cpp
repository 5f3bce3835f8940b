// Console lines printed from several threads at once each land whole in the output file.
#include "Files/Base/Console.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

TEST(ConsoleThreads, LinesFromSeveralThreadsStayWhole)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("console_threads_" + std::to_string(getpid()) + ".txt");
    // Lines are added to the file, so one left by an earlier process with the same id would raise
    // the counts.
    std::filesystem::remove(file);
    std::string fileName = file.string();
    g_fInhibitDefaultOutput = true;
    g_DebugConsoleOutputFileName = fileName.data();
    // The switches are set before the threads start and cleared after they have joined, so no
    // thread sees them change.
    g_DebugConsoleOutput = true;

    constexpr int kThreads = 4;
    constexpr int kLines = 100;
    // Lines of different lengths, so a shared buffer would show as mixed or cut lines.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [t]
            {
                // The bodies are 10, 210, 410 and 610 characters long, each made of one letter
                // that belongs to its thread.
                const std::string body(static_cast<size_t>(10 + 200 * t), static_cast<char>('a' + t));
                for (int i = 0; i < kLines; ++i)
                    dbg_csol->Output("%d %s %d\n", t, body.c_str(), i);
            });
    }
    for (std::thread& thread : threads)
        thread.join();

    g_DebugConsoleOutput = false;
    g_DebugConsoleOutputFileName = nullptr;
    g_fInhibitDefaultOutput = false;

    std::ifstream in(file);
    std::map<int, int> linesPerThread;
    std::string line;
    while (std::getline(in, line))
    {
        // The first character names the thread. An empty line gives 0 - 48 = -48 and fails the
        // range check.
        const int t = line[0] - '0';
        ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 40);
        const std::string body(static_cast<size_t>(10 + 200 * t), static_cast<char>('a' + t));
        // The 3 stands for the digit and the two blanks around the body.
        EXPECT_EQ(line.substr(0, body.size() + 3), std::to_string(t) + " " + body + " ");
        ++linesPerThread[t];
    }
    // The counts catch lines that were lost whole, which the loop above cannot notice.
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(linesPerThread[t], kLines) << "thread " << t;
    std::filesystem::remove(file);
}

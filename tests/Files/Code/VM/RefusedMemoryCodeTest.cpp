// The bytecode fuzzing's seeds (the bytecode sample and every bytecode seed description) started,
// then their frames run with the heap refusing every block above 4 KiB: each refusal is a result
// as safe as the error, the error itself, or the end of the game, with no sanitizer report and no
// signal. Once with errors suppressed, as the fuzzed world runs, and once with errors raising as
// in the runner, where an error no script catches ends the process: each seed then runs in a
// child process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Files/Code/Exception.h"
#include "Platform/MemoryManager.h"
#include "support/CodeFuzz.h"
#include "support/TempFolder.h"
#include "support/WadFuzz.h"

namespace
{
constexpr uint64_t kRefusingBlockLimit = 4096;

// The bytecode sample and the packed bytecode seed descriptions, by name.
std::vector<std::pair<std::string, std::vector<uint8_t>>> BytecodeSeeds()
{
    std::string error;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
    seeds.emplace_back("sample", CodeFuzz_Sample(QX_SOURCE_DIR, error));
    EXPECT_FALSE(seeds.back().second.empty()) << error;
    std::vector<std::string> descriptions;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(QX_SOURCE_DIR) + "/fuzz/seeds"))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("bytecode", 0) == 0 && entry.path().extension() == ".json")
            descriptions.push_back(entry.path().string());
    }
    std::sort(descriptions.begin(), descriptions.end());
    EXPECT_FALSE(descriptions.empty());
    for (const std::string& path : descriptions)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WadFuzz_PackDescription(path, QX_SOURCE_DIR, bytes, error)) << path << ": " << error;
        seeds.emplace_back(path, bytes);
    }
    return seeds;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

TEST(RefusedMemoryCode, TheBytecodeSeedsRunWithTheHeapRefusingBlocks)
{
    for (const auto& [name, bytes] : BytecodeSeeds())
    {
        SCOPED_TRACE(name);
        WadFuzzLook look;
        look.frameBlockLimit = kRefusingBlockLimit;
        EXPECT_TRUE(WadFuzz_World(bytes.data(), bytes.size(), 4, &look)) << look.console;
    }
}

TEST(RefusedMemoryCode, TheBytecodeSeedsRunWithErrorsRaisingAndTheHeapRefusingBlocks)
{
    TempFolder folder;
    for (const auto& [name, bytes] : BytecodeSeeds())
    {
        SCOPED_TRACE(name);
        const std::string log = folder / "child.txt";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            WadFuzzLook look;
            look.frameBlockLimit = kRefusingBlockLimit;
            look.errorsRaise = true;
            try
            {
                WadFuzz_World(bytes.data(), bytes.size(), 4, &look);
            }
            catch (const QXKSCException&)
            {
                // An error out of the game's start or frames ends the game as the runner's main
                // loop does (the world, and with it the error's value, is gone by now).
                _exit(1);
            }
            catch (...)
            {
                _exit(4);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        const std::string written = ReadAll(log);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status) << "\n" << written;
        // 0: the frames ran; 1: an error no script caught ended the game; the out-of-memory end
        // (4: something other than a runtime error left the world).
        const int code = WEXITSTATUS(status);
        EXPECT_TRUE(code == 0 || code == 1 || code == kOutOfMemoryExitStatus) << code << "\n" << written;
        EXPECT_EQ(written.find("Sanitizer"), std::string::npos) << written;
        EXPECT_EQ(written.find("runtime error:"), std::string::npos) << written;
    }
}

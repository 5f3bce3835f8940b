// SaveStringToFile: the file holds the text's bytes and one NUL, replaces an earlier file whole,
// and a write that fails leaves the earlier file as it was, with the file layer's line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/Game/Saving/SavingWorld.h"

TEST_F(SavingWorld, SaveStringWritesTheTextAndOneNul)
{
    struct Case
    {
        const char* name;
        std::string file, earlier, text;
    };
    const std::vector<Case> cases = {
        {"empty text: the NUL alone", "empty.sav", "", ""},
        {"UTF-8 text: its bytes", "utf8.sav", "", "Tag 3 \xC3\xBC\xE2\x82\xAC \xF0\x9F\x8C\xB2"},
        {"shorter over longer: no trace of the old", "savedGameOneDays.sav", "Day: 1234567", "Day: 2"},
        {"a settings file", "mute.sav", "0", "1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.earlier.empty()) world.runner.save.WriteFile(c.file, c.earlier + '\0');
        ASSERT_EQ(Run("SaveStringToFile", {Str(c.file.c_str()), Str(c.text.c_str())}), "");
        EXPECT_EQ(SaveFile(c.file), c.text + '\0');
        const std::string first = SaveFile(c.file);
        ASSERT_EQ(Run("SaveStringToFile", {Str(c.file.c_str()), Str(c.text.c_str())}), "");
        EXPECT_EQ(SaveFile(c.file), first); // two saves, the same bytes
    }

    // A name the bundle holds too: the save area gets the file, the bundle keeps its own.
    world.runner.bundle.WriteFile("fullscreen.sav", std::string("0\0", 2));
    ASSERT_EQ(Run("SaveStringToFile", {Str("fullscreen.sav"), Str("1")}), "");
    EXPECT_EQ(SaveFile("fullscreen.sav"), std::string("1\0", 2));
    EXPECT_EQ(FileBytes(world.runner.bundle / "fullscreen.sav"), std::string("0\0", 2));
}

// A target that cannot be written: a folder at its path stays a folder; in a save folder the
// writer may not write to (the test as "nobody" in a child process when it runs as root), the
// earlier file keeps its bytes. Either way the file layer's "_WriteFile" line is printed and
// nothing is raised.
TEST_F(SavingWorld, AFailedWriteKeepsTheEarlierFile)
{
    std::filesystem::create_directories(world.runner.save / "savedGameOne.sav");
    world.runner.debug.text.clear();
    ASSERT_EQ(Run("SaveStringToFile", {Str("savedGameOne.sav"), Str("new")}), "");
    EXPECT_TRUE(std::filesystem::is_directory(world.runner.save / "savedGameOne.sav"));
    EXPECT_NE(world.runner.debug.text.find("_WriteFile"), std::string::npos) << world.runner.debug.text;

    const std::string earlier = std::string("Generation: 4\0", 14);
    world.runner.save.WriteFile("savedGameOneGen.sav", earlier);
    const bool root = geteuid() == 0;
    if (!root) chmod(world.runner.save.Path().c_str(), 0500);
    world.runner.debug.text.clear();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (root && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        const std::string raised =
            Run("SaveStringToFile", {Str("savedGameOneGen.sav"), Str("Generation: 5")});
        _exit(!raised.empty() ? 2 : world.runner.debug.text.find("_WriteFile") == std::string::npos ? 1 : 0);
    }
    int status = -1;
    waitpid(child, &status, 0);
    if (!root) chmod(world.runner.save.Path().c_str(), 0700);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(SaveFile("savedGameOneGen.sav"), earlier);
}

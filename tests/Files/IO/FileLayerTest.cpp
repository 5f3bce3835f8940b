// The bundle that follows the game file, full paths, the current folder and removing save files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Files/Code/RefString.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/CommandLine.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace
{
std::string DefaultBundle()
{
    return (fs::read_symlink("/proc/self/exe").parent_path() / "assets").string();
}

// Runs the test inside `folder` and goes back afterwards.
class ScopedCurrentFolder
{
public:
    explicit ScopedCurrentFolder(const std::string& folder) : m_old(fs::current_path())
    {
        fs::current_path(folder);
    }
    ~ScopedCurrentFolder() { fs::current_path(m_old); }

private:
    fs::path m_old;
};

std::string AnyFileAtTheRoot()
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/", error))
        if (entry.is_regular_file(error)) return entry.path().string();
    return "";
}

TEST(FileLayer, TheBundleFollowsTheGameFile)
{
    TempFolder games;
    games.WriteFile("sub/game.ios");
    games.WriteFile("game.ios");
    ScopedCurrentFolder inside(games.Path());
    const std::string root = AnyFileAtTheRoot();

    const struct
    {
        std::string game;
        std::string bundle;
    } cases[] = {
        {"", DefaultBundle()},
        {"game.ios", DefaultBundle()}, // a bare name, even of a file here
        {games / "sub/game.ios", games / "sub"},
        {"sub/game.ios", games / "sub"},
        {"sub\\game.ios", DefaultBundle()}, // no such file: '\' is not a separator on disk
        {"./sub/../sub/game.ios", games / "sub"},
        {games / "missing/game.ios", DefaultBundle()},
        {games / "sub", DefaultBundle()}, // a folder is no game file
        {root, DefaultBundle()},          // every file would be a bundle file
    };
    for (const auto& c : cases)
    {
        LoadSave::SetGameFile(c.game.c_str());
        EXPECT_FALSE(g_InitFilePathBuffer) << c.game;
        EXPECT_EQ(LoadSave::BundleFolder(), c.bundle) << c.game;
        EXPECT_TRUE(g_InitFilePathBuffer) << c.game;
        EXPECT_EQ(std::string(sysGetFilePrePend()), c.bundle + "/") << c.game;
    }

    // The prefix is kept until the flag is cleared (a new game name, the runtime's end).
    LoadSave::SetGameFile((games / "sub/game.ios").c_str());
    EXPECT_EQ(LoadSave::BundleFolder(), games / "sub");
    fs::remove(games / "sub/game.ios");
    EXPECT_EQ(LoadSave::BundleFolder(), games / "sub");
    g_InitFilePathBuffer = false;
    EXPECT_EQ(LoadSave::BundleFolder(), DefaultBundle());

    // A folder the shell or a test set wins.
    LoadSave::SetGameFile((games / "game.ios").c_str());
    LoadSave::SetBundleFolder((games / "sub").c_str());
    EXPECT_EQ(LoadSave::BundleFolder(), games / "sub");
    LoadSave::SetBundleFolder(nullptr);
    EXPECT_EQ(LoadSave::BundleFolder(), games.Path());
    LoadSave::SetGameFile(nullptr);
    EXPECT_EQ(LoadSave::BundleFolder(), DefaultBundle());
}

TEST(FileLayer, TheGameOptionNamesTheBundle)
{
    TempFolder games;
    games.WriteFile("Chosen Game/data.ios");
    games.WriteFile("Chosen Game/Level One.txt");
    const std::string line = "-game \"" + (games / "Chosen Game/data.ios") + "\"";
    ASSERT_TRUE(ProcessCommandLine(line.c_str()));
    EXPECT_EQ(LoadSave::BundleFolder(), games / "Chosen Game");
    EXPECT_TRUE(LoadSave::BundleFileExists("level one.txt") == false); // bundle names are lower-cased
    games.WriteFile("Chosen Game/level_one.txt");
    EXPECT_TRUE(LoadSave::BundleFileExists("Level One.txt"));
    ProcessCommandLine(nullptr);
    QXStrFree(g_pGameName);
    g_pGameName = nullptr;
    LoadSave::SetGameFile(nullptr);
}

TEST(FileLayer, FullPathNames)
{
    TempFolder bundle;
    LoadSave::SetBundleFolder(bundle.Path().c_str());
    const std::string home = getenv("HOME") ? getenv("HOME") : "";
    ASSERT_FALSE(home.empty());
    const struct
    {
        const char* working; // the working directory, null for none
        const char* name;
        std::string full;
    } cases[] = {
        {"/games/one/", "level.txt", "/games/one/level.txt"},
        {"/games/one/", "a\\b\\..\\c.txt", "/games/one/a/c.txt"},
        {"/games/one/", "../../../x", "/x"},
        {"/games/one/", "/abs//./y/", "/abs/y"},
        {"/games/one/", "~", home},
        {"/games/one/", "~/saves/z", home + "/saves/z"},
        {"/games/one/", "~other/z", "/games/one/~other/z"},
        {nullptr, "level.txt", bundle / "level.txt"},
        {"", "level.txt", bundle / "level.txt"},
        {nullptr, "", bundle.Path()},
    };
    for (const auto& c : cases)
    {
        g_pWorkingDirectory = c.working ? QXStrDup(c.working) : nullptr;
        char out[1024] = "garbage";
        EXPECT_TRUE(GetFullPathName(c.name, out, sizeof out)) << c.name;
        EXPECT_EQ(std::string(out), c.full) << c.name;
        QXStrFree(g_pWorkingDirectory);
        g_pWorkingDirectory = nullptr;
    }
    // A path that does not fit is refused, never cut into another path.
    char small[8] = "garbage";
    EXPECT_FALSE(GetFullPathName("/abcdefgh", small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(GetFullPathName("/abcdef", small, sizeof small));
    EXPECT_FALSE(GetFullPathName(nullptr, small, sizeof small));
    LoadSave::SetBundleFolder(nullptr);
}

TEST(FileLayer, CurrentFolder)
{
    TempFolder here;
    ScopedCurrentFolder inside(here.Path());
    char* folder = GetCurrentDir();
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(fs::path(folder), fs::current_path());
    // A block of the engine heap: tracked, or of a size class once a game's start enabled them.
    EXPECT_TRUE(MemoryManager::IsAllocated(folder) || bucketSize(folder) > 0);
    MemoryManager::Free(folder);
}

TEST(FileLayer, RemoveSaveFile)
{
    TempFolder save;
    TempFolder outside;
    LoadSave::SetSaveFolder(save.Path().c_str());
    save.WriteFile("slot/one.sav");
    outside.WriteFile("keep.txt");
    EXPECT_TRUE(LoadSave::RemoveSaveFile("slot\\one.sav"));
    EXPECT_FALSE(fs::exists(save / "slot/one.sav"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile("slot/one.sav")); // gone
    EXPECT_FALSE(LoadSave::RemoveSaveFile("slot"));         // a folder
    EXPECT_TRUE(fs::exists(save / "slot"));
    EXPECT_FALSE(LoadSave::RemoveSaveFile((outside / "keep.txt").c_str()));
    EXPECT_FALSE(LoadSave::RemoveSaveFile(
        ("../" + fs::path(outside.Path()).filename().string() + "/keep.txt").c_str()));
    EXPECT_FALSE(LoadSave::RemoveSaveFile(nullptr));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    LoadSave::SetSaveFolder(nullptr);
}
} // namespace

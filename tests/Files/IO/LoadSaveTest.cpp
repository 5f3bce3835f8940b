#include <gtest/gtest.h>

#include "Files/IO/LoadSave.h"
#include "support/TempFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace
{
class LoadSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LoadSave::SetSaveFolder(m_save.Path().c_str());
        LoadSave::SetBundleFolder(m_bundle.Path().c_str());
    }
    void TearDown() override
    {
        LoadSave::SetSaveFolder(nullptr);
        LoadSave::SetBundleFolder(nullptr);
    }

    static std::string SaveName(const std::string& name, int capacity = 2048)
    {
        std::string out(size_t(capacity), '?');
        EXPECT_EQ(LoadSave::_GetSaveFileName(out.data(), capacity, name.c_str()), 0);
        return out.c_str();
    }
    static std::string BundleName(const std::string& name)
    {
        char out[2048];
        EXPECT_EQ(LoadSave::_GetBundleFileName(out, sizeof(out), name.c_str()), 0);
        return out;
    }

    TempFolder m_save, m_bundle;
};

// Restores an environment variable when the test ends.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};
} // namespace

TEST_F(LoadSaveTest, NamesAreNormalisedIntoTheArea)
{
    const struct
    {
        const char* name;
        const char* inside; // path under the save folder
    } cases[] = {
        {"file.sav", "file.sav"},
        {"dir/sub/file.sav", "dir/sub/file.sav"},
        {"dir\\sub\\file.sav", "dir/sub/file.sav"},
        {"./a/./b", "a/b"},
        {"a//b/", "a/b"},
        {"a/../b", "b"},
        {"a\\..\\b", "b"},
        {"My Save.sav", "My Save.sav"}, // the save area keeps letter case and spaces
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveName(c.name), m_save / c.inside) << c.name;
    // An absolute name that lies inside the area stays there.
    EXPECT_EQ(SaveName(m_save / "x/../inside.txt"), m_save / "inside.txt");
}

TEST_F(LoadSaveTest, NamesLeavingTheAreaAreRefused)
{
    const std::string saveFolderName = fs::path(m_save.Path()).filename().string();
    const std::string refused[] = {
        "..",
        "../x",
        "a/../../x",
        "a\\..\\..\\x",
        "../" + saveFolderName + "x/file", // a sibling whose name starts like the area's
        "/etc/passwd",
        "\\etc\\passwd", // backslashes make it absolute
        m_save.Path() + "/../x",
        m_save.Path() + "x/file",
        "",
        ".",
        "a/..", // the area itself is not a file in it
    };
    for (const std::string& name : refused)
    {
        EXPECT_EQ(SaveName(name), "") << name;
        EXPECT_EQ(BundleName(name), "") << name;
        EXPECT_FALSE(LoadSave::SaveFileExists(name.c_str())) << name;
        EXPECT_FALSE(LoadSave::BundleFileExists(name.c_str())) << name;
    }
}

TEST_F(LoadSaveTest, BundleNamesAreLowerCasedWithUnderscores)
{
    EXPECT_EQ(BundleName("Sprites/My Image.png"), m_bundle / "sprites/my_image.png");
    EXPECT_EQ(BundleName("A\\B C\\Ä.TXT"), m_bundle / "a/b_c/Ä.txt"); // ASCII letters only
    EXPECT_EQ(BundleName(m_bundle / "Data/X.ini"), m_bundle / "data/x.ini");
}

TEST_F(LoadSaveTest, NullNamesAndShortOutputs)
{
    char out[8] = "garbage";
    EXPECT_EQ(LoadSave::_GetSaveFileName(out, sizeof(out), nullptr), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(LoadSave::_GetBundleFileName(out, sizeof(out), nullptr), -1);
    EXPECT_EQ(LoadSave::_GetSaveFileName(nullptr, 100, "a"), -1);
    EXPECT_FALSE(LoadSave::SaveFileExists(nullptr));
    EXPECT_FALSE(LoadSave::BundleFileExists(nullptr));

    // A path that does not fit is refused rather than cut into another path.
    const std::string full = m_save / "file.sav";
    EXPECT_EQ(SaveName("file.sav", int(full.size())), "");
    EXPECT_EQ(SaveName("file.sav", int(full.size()) + 1), full);
}

TEST_F(LoadSaveTest, ExistenceChecksLookOnlyInsideTheirArea)
{
    m_save.WriteFile("Slot/Saved.sav");
    m_bundle.WriteFile("data/level one.txt"); // a name the bundle rule can never reach
    m_bundle.WriteFile("data/level_one.txt");
    TempFolder beside;
    beside.WriteFile("secret");

    EXPECT_TRUE(LoadSave::SaveFileExists("Slot/Saved.sav"));
    EXPECT_TRUE(LoadSave::SaveFileExists("Slot")); // any existing path
    EXPECT_FALSE(LoadSave::SaveFileExists("slot/saved.sav"));
    EXPECT_FALSE(LoadSave::BundleFileExists("Slot/Saved.sav"));
    EXPECT_TRUE(LoadSave::BundleFileExists("Data\\Level One.txt"));
    EXPECT_FALSE(LoadSave::SaveFileExists((beside / "secret").c_str()));
    const std::string relativeBeside = "../" + fs::path(beside.Path()).filename().string() + "/secret";
    EXPECT_FALSE(LoadSave::SaveFileExists(relativeBeside.c_str()));
}

TEST(LoadSaveFolders, SaveAreaFollowsXdgDataHomeAndTheBundleIdentifier)
{
    ScopedEnv home("HOME", "/home/tester");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data/");
        EXPECT_EQ(LoadSave::SaveFolder(), "/xdg/data/com.quixal.runner");
        ASSERT_TRUE(LoadSave::SetBundleIdentifier("org.example.game"));
        EXPECT_EQ(LoadSave::SaveFolder(), "/xdg/data/org.example.game");
        for (const char* bad : {"", ".", "..", "a/b", "a\\b"})
            EXPECT_FALSE(LoadSave::SetBundleIdentifier(bad)) << bad;
        EXPECT_FALSE(LoadSave::SetBundleIdentifier(nullptr));
        EXPECT_EQ(LoadSave::BundleIdentifier(), "org.example.game");
        ASSERT_TRUE(LoadSave::SetBundleIdentifier("com.quixal.runner"));
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data"); // ignored: not absolute
        EXPECT_EQ(LoadSave::SaveFolder(), "/home/tester/.local/share/com.quixal.runner");
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(LoadSave::SaveFolder(), "/home/tester/.local/share/com.quixal.runner");

    LoadSave::SetSaveFolder("/tmp/x/../saves/");
    EXPECT_EQ(LoadSave::SaveFolder(), "/tmp/saves");
    LoadSave::SetSaveFolder(nullptr);
    EXPECT_EQ(LoadSave::SaveFolder(), "/home/tester/.local/share/com.quixal.runner");
}

TEST(LoadSaveFolders, BundleIsTheAssetsFolderBesideTheExecutable)
{
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(LoadSave::BundleFolder(), (exe.parent_path() / "assets").string());
}

TEST(LoadSaveDelete, RemovesFilesAndTreesAndIgnoresFailure)
{
    TempFolder temp;
    temp.WriteFile("tree/a/b.txt");
    temp.WriteFile("single.txt");
    iDeleteDirectory((temp / "tree").c_str());
    iDeleteDirectory((temp / "single.txt").c_str());
    EXPECT_FALSE(fs::exists(temp / "tree"));
    EXPECT_FALSE(fs::exists(temp / "single.txt"));
    iDeleteDirectory((temp / "missing").c_str());
    iDeleteDirectory(nullptr);
}

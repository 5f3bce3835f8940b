/*
 * Exercises the path helpers: splitting a path into its parts, making and removing folder trees,
 * looking files up in the save and bundle areas, choosing free temporary names and reading
 * environment variables. Helpers that return text give memory the caller must free, so their
 * results pass through Take, which also keeps null apart from an empty text. The plain tests work
 * on literals or on a TempFolder of their own. The tests in FileAreasTest use the shared file
 * areas and the global tempdir, which has to be null again when each one ends.
 */
#include <gtest/gtest.h>

#include "Files/IO/LoadSave.h"
#include "Files/Support/FilePath.h"
#include "Platform/MemoryManager.h"
#include "support/FileAreaTest.h"
#include "support/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace
{
// Takes a helper's engine-heap text, frees it, and gives it back as a std::string ("<null>" for null).
std::string Take(char* text)
{
    if (!text) return "<null>";
    // The copy has to be made before the free, as text points into the block being released.
    std::string copy(text);
    MemoryManager::Free(text);
    return copy;
}

// Does not follow links: a link to a folder gives false, as does a missing path.
bool IsDir(const std::string& path)
{
    return fs::is_directory(fs::symlink_status(path));
}
} // namespace

TEST(FilePath, ExtractPartsOfAPath)
{
    const struct
    {
        const char* path;
        const char* name;
        const char* ext;
        const char* pathKept;
        const char* pathBare;
    } cases[] = {
        {"dir\\sub/file.txt", "file.txt", ".txt", "dir\\sub/", "dir\\sub"},
        {"a.b/c", "c", ".b/c", "a.b/", "a.b"}, // the dot search does not stop at separators
        {"file", "file", "", "", ""},
        {"file.tar.gz", "file.tar.gz", ".gz", "", ""},
        {"/file", "file", "", "/", ""}, // the part before the separator would be empty
        {"dir/", "", "", "dir/", "dir"},
        {"", "", "", "", ""},
    };
    // The last two columns are the folder with and without its final separator. For "file.tar.gz"
    // only the part from the last dot counts as the extension, and the drive helper gives the
    // whole path back in every case.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Take(ExtractFileName(c.path)), c.name);
        EXPECT_EQ(Take(ExtractFileExt(c.path)), c.ext);
        EXPECT_EQ(Take(ExtractFilePath(c.path, true)), c.pathKept);
        EXPECT_EQ(Take(ExtractFilePath(c.path, false)), c.pathBare);
        EXPECT_EQ(Take(ExtractFileDrive(c.path)), c.path);
    }
}

TEST(FilePath, IsPathDelimiter)
{
    // In "a/" index 2 is the terminator and -1 lies before the text; both give false, as does a
    // null path.
    const struct
    {
        const char* path;
        int index;
        bool expected;
    } cases[] = {
        {"/a", 0, false}, // index 0 is never a delimiter
        {"a/", 1, true},  {"a\\b", 1, true}, {"ab", 1, false},
        {"a/", 2, false}, {"a/", -1, false}, {nullptr, 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPathDelimiter(c.path, c.index), c.expected)
            << (c.path ? c.path : "null") << " " << c.index;
}

TEST(FilePath, ExcludeTrailingPathDelimiterWorksInPlace)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {{"a/", "a"}, {"ab\\", "ab"}, {"/", "/"}, {"ab", "ab"}, {"", ""}};
    for (const auto& c : cases)
    {
        // The helper writes into its argument, so it needs a changeable copy rather than the
        // literal. A lone "/" is kept, since cutting it would turn the root into an empty path.
        std::string text = c.in;
        EXPECT_EQ(ExcludeTrailingPathDelimiter(text.data()), text.data());
        EXPECT_STREQ(text.c_str(), c.out);
    }
}

TEST(FilePath, ForceDirectoriesMakesEveryMissingLevelWithMode0775)
{
    TempFolder temp;
    // With the mask at 0 the folders show the mode exactly as requested; a common mask of 022
    // would turn 0775 into 0755.
    const mode_t savedMask = umask(0);
    EXPECT_TRUE(ForceDirectories((temp / "a/b/c/").c_str()));
    // Put back before the ASSERT lines, which can leave the test early and would otherwise leave
    // the whole process with mask 0.
    umask(savedMask);
    for (const char* level : {"a", "a/b", "a/b/c"})
    {
        ASSERT_TRUE(IsDir(temp / level)) << level;
        struct stat info;
        ASSERT_EQ(stat((temp / level).c_str(), &info), 0);
        // Masking with 0777 drops the file type bits and leaves only the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0775u) << level;
    }
    EXPECT_TRUE(ForceDirectories((temp / "a/b/c").c_str())); // already there
}

TEST(FilePath, ForceDirectoriesTakesBackslashesAsSeparatorsAndReportsFailure)
{
    TempFolder temp;
    const std::string windowsStyle = temp.Path() + "\\x\\y";
    EXPECT_TRUE(ForceDirectories(windowsStyle.c_str()));
    EXPECT_TRUE(IsDir(temp / "x/y"));
    EXPECT_EQ(windowsStyle, temp.Path() + "\\x\\y"); // the caller's text is left alone

    temp.WriteFile("plain");
    // "plain" is a file, so no folder can be made below it.
    EXPECT_FALSE(ForceDirectories((temp / "plain/sub").c_str()));
    EXPECT_FALSE(ForceDirectories(""));
    EXPECT_FALSE(ForceDirectories(nullptr));
}

TEST(FilePath, DestroyDirRemovesTheTreeButNotWhatLinksPointAt)
{
    TempFolder temp;
    temp.WriteFile("outside/keep.txt");
    temp.WriteFile("doomed/a/b/file.txt");
    // The link sits inside the tree to be removed and points outside it. A removal that followed
    // it would delete keep.txt.
    fs::create_symlink(temp / "outside", temp / "doomed/a/link");

    DestroyDir((temp / "doomed").c_str());
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / "doomed")));
    EXPECT_TRUE(fs::exists(temp / "outside/keep.txt"));
    DestroyDir(nullptr);
    DestroyDir((temp / "missing").c_str());
}

namespace
{
class FileAreasTest : public FileAreaTest
{
protected:
    // tempdir may point into a string local to a test. Clearing it here also covers a test that a
    // failed ASSERT ended early, so no later test reads a dangling pointer.
    void TearDown() override
    {
        tempdir = nullptr;
        FileAreaTest::TearDown();
    }
    // A third folder that belongs to neither the save area nor the bundle.
    TempFolder m_beside;
};
} // namespace

TEST_F(FileAreasTest, FileExistsLooksInTheSaveAreaThenTheBundle)
{
    m_save.WriteFile("slot/saved.sav");
    m_bundle.WriteFile("sprites/my_image.png");
    m_beside.WriteFile("secret.txt");
    // Climbs one level up and enters the third folder by name, to show that ".." does not lead out
    // of the areas.
    const std::string besideFromSave = "../" + fs::path(m_beside.Path()).filename().string() + "/secret.txt";

    EXPECT_TRUE(FileExists("slot/saved.sav"));
    EXPECT_TRUE(FileExists("slot\\saved.sav"));
    // Matches sprites/my_image.png: the capitals become small letters and the space an underscore.
    EXPECT_TRUE(FileExists("Sprites/My Image.png")); // the bundle's naming rule
    EXPECT_FALSE(FileExists("nothing.txt"));
    EXPECT_FALSE(FileExists(besideFromSave.c_str())); // exists, but outside both areas
    EXPECT_FALSE(FileExists((m_beside / "secret.txt").c_str()));
    EXPECT_FALSE(FileExists(nullptr));
}

TEST_F(FileAreasTest, TempFileIsAFreeNumberedNameJoinedWithSlash)
{
    // The cast gives both list items the type const char*, without which the list's type could not
    // be deduced.
    for (const char* folder : {static_cast<const char*>(nullptr), "tmpfolder"})
    {
        std::string folderText = folder ? folder : "";
        // tempdir points into folderText, which must therefore live until the helper has been
        // called.
        tempdir = folder ? folderText.data() : nullptr;
        const std::string name = Take(File_TempFile(".tmp"));
        const std::string prefix = folder ? folderText + "/" : "";
        SCOPED_TRACE(name);
        ASSERT_EQ(name.compare(0, prefix.size(), prefix), 0);
        // Guarantees at least one character between the prefix and ".tmp". Without it the length
        // computed on the next line could wrap around, as sizes are unsigned.
        ASSERT_GT(name.size(), prefix.size() + 4);
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
        EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_LT(std::stol(digits), 100000);
        EXPECT_FALSE(FileExists(name.c_str()));
    }
    // The string that tempdir last pointed into ended with the loop, so it must be reset before
    // the next call. With no folder and no extension the name is digits alone.
    tempdir = nullptr;
    const std::string bare = Take(File_TempFile(nullptr));
    EXPECT_EQ(bare.find_first_not_of("0123456789"), std::string::npos) << bare;
    EXPECT_EQ(Take(File_TempDir()), "<null>");
}

TEST(FilePath, EnvironmentGetVariableCopiesOrGivesNull)
{
    setenv("QX_FILEPATH_TEST", "value here", 1);
    EXPECT_EQ(Take(EnvironmentGetVariable("QX_FILEPATH_TEST")), "value here");
    // Once the variable is gone the result is null, not an empty text, and Take shows the
    // difference.
    unsetenv("QX_FILEPATH_TEST");
    EXPECT_EQ(Take(EnvironmentGetVariable("QX_FILEPATH_TEST")), "<null>");
    EXPECT_EQ(Take(EnvironmentGetVariable(nullptr)), "<null>");
}

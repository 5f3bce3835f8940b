#include <gtest/gtest.h>

#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Platform/MemoryManager.h"
#include "support/CaptureConsole.h"
#include "support/FileAreaTest.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class LoadSaveTest : public FileAreaTest
{
protected:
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
    // The whole file through the layer's reader; "<null>" when it reads nothing.
    static std::string Read(char* (*reader)(const char*, int*), const std::string& name)
    {
        int length = -1;
        char* block = reader(name.c_str(), &length);
        if (!block) return "<null>";
        std::string text(block, size_t(length));
        MemoryManager::Free(block);
        return text;
    }
    static std::string FileText(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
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

TEST_F(LoadSaveTest, WholeFilesGoOnlyWhereTheNameMaps)
{
    TempFolder beside;
    const std::string escape = "qx_escape_" + std::to_string(getpid()) + ".txt";
    const struct
    {
        std::string name;
        const char* save;   // where a write lands under the save folder; null: refused
        const char* bundle; // where a read looks under the bundle folder; null: refused
    } cases[] = {
        {"file.txt", "file.txt", "file.txt"},
        {"Dir/Sub/File.txt", "Dir/Sub/File.txt", "dir/sub/file.txt"},
        {"Dir\\Back\\File.txt", "Dir/Back/File.txt", "dir/back/file.txt"},
        {"a/../x.txt", "x.txt", "x.txt"},
        {"..", nullptr, nullptr},
        {"../" + escape, nullptr, nullptr},
        {"a/../../" + escape, nullptr, nullptr},
        {m_save / "Abs/In Save.txt", "Abs/In Save.txt", nullptr},
        {m_bundle / "Abs/In Bundle.txt", "Abs/In Bundle.txt", "abs/in_bundle.txt"},
        {beside / escape, nullptr, nullptr},
        {"\\" + escape, nullptr, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(LoadSave::WriteFile(c.name.c_str(), "saved", 5), c.save != nullptr) << c.name;
        EXPECT_EQ(LoadSave::SaveFileExists(c.name.c_str()), c.save != nullptr) << c.name;
        EXPECT_EQ(Read(LoadSave::ReadSaveFile, c.name), c.save ? "saved" : "<null>") << c.name;
        if (c.save)
        {
            EXPECT_EQ(FileText(m_save / c.save), "saved") << c.name;
        }

        if (c.bundle) m_bundle.WriteFile(c.bundle, "bundled");
        EXPECT_EQ(LoadSave::BundleFileExists(c.name.c_str()), c.bundle != nullptr) << c.name;
        EXPECT_EQ(Read(LoadSave::ReadBundleFile, c.name), c.bundle ? "bundled" : "<null>") << c.name;
    }
    // Nothing escaped beside the areas.
    EXPECT_FALSE(fs::exists(fs::path(m_save.Path()).parent_path() / escape));
    EXPECT_FALSE(fs::exists(beside / escape));
    EXPECT_FALSE(fs::exists("/" + escape));

    // The bundle reader reads the mapped path, never an existing path as given.
    beside.WriteFile("secret.txt", "secret");
    EXPECT_EQ(Read(LoadSave::ReadBundleFile, beside / "secret.txt"), "<null>");
    EXPECT_EQ(Read(LoadSave::_ReadFile, beside / "secret.txt"), "secret");
    EXPECT_EQ(Read(LoadSave::_ReadFile, beside.Path()), "<null>"); // a directory has no contents
    EXPECT_FALSE(LoadSave::WriteFile(nullptr, "x", 1));
    EXPECT_FALSE(LoadSave::WriteFile("neg.txt", "x", -1));
    ASSERT_TRUE(LoadSave::WriteFile("empty.txt", nullptr, 0));
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, "empty.txt"), "");
}

TEST_F(LoadSaveTest, AFailedWriteLeavesTheEarlierFileIntact)
{
    ASSERT_TRUE(LoadSave::WriteFile("slots/slot1.sav", "first version", 13));

    // Files may not grow past 4 bytes while the second version is written.
    rlimit kept{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    rlimit tiny = kept;
    tiny.rlim_cur = 4;
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const std::string second(100, 'x');
    const bool written = LoadSave::WriteFile("slots/slot1.sav", second.data(), int(second.size()));
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(written);
    EXPECT_EQ(FileText(m_save / "slots/slot1.sav"), "first version");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_save / "slots"), fs::directory_iterator()), 1);

    ASSERT_TRUE(LoadSave::WriteFile("slots/slot1.sav", second.data(), int(second.size())));
    EXPECT_EQ(FileText(m_save / "slots/slot1.sav"), second);
}

// The write's stages, each with what the path and the temporary file hold then: a writer that
// dies at any of them leaves the earlier bytes or the new ones whole.
TEST_F(LoadSaveTest, AWriteTellsItsStagesWithTheFileWholeAtEach)
{
    ASSERT_TRUE(LoadSave::WriteFile("slot1.sav", "earlier", 7));
    struct Seen
    {
        LoadSaveWriteStage stage;
        std::string path, atPath, temporary;
    };
    static std::vector<Seen> seen;
    seen.clear();
    ScopedOverride hooks(g_LoadSaveHooks.writeStage,
                         [](const char* path, LoadSaveWriteStage stage)
                         {
                             std::string temporary = "<none>";
                             for (const fs::directory_entry& entry :
                                  fs::directory_iterator(fs::path(path).parent_path()))
                                 if (entry.path() != path) temporary = FileText(entry.path());
                             seen.push_back({stage, path, FileText(path), temporary});
                         });
    ASSERT_TRUE(LoadSave::WriteFile("slot1.sav", "the new bytes", 13));
    const std::string path = m_save / "slot1.sav";
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].stage, LoadSaveWriteStage::HalfWritten);
    EXPECT_EQ(seen[0].atPath, "earlier");
    EXPECT_EQ(seen[0].temporary, "the ne");
    EXPECT_EQ(seen[1].stage, LoadSaveWriteStage::Synced);
    EXPECT_EQ(seen[1].atPath, "earlier");
    EXPECT_EQ(seen[1].temporary, "the new bytes");
    EXPECT_EQ(seen[2].stage, LoadSaveWriteStage::Renamed);
    EXPECT_EQ(seen[2].atPath, "the new bytes");
    EXPECT_EQ(seen[2].temporary, "<none>");
    EXPECT_EQ(seen[3].stage, LoadSaveWriteStage::FolderSynced);
    EXPECT_EQ(seen[3].atPath, "the new bytes");
    for (const Seen& each : seen)
        EXPECT_EQ(each.path, path);
}

// A folder sync that fails once the new file is renamed into place: the path holds the new bytes
// and is read as such, so the write answers true (a caller told false would go on as if the
// earlier file were kept), one line names the failure, and no temporary file is left.
TEST_F(LoadSaveTest, AFolderSyncFailingAfterTheRenameLeavesTheWriteWritten)
{
    ASSERT_TRUE(LoadSave::WriteFile("slot1.sav", "earlier", 7));
    static std::vector<LoadSaveWriteStage> stages;
    stages.clear();
    ScopedOverride told(g_LoadSaveHooks.writeStage,
                        [](const char*, LoadSaveWriteStage stage) { stages.push_back(stage); });
    ScopedOverride sync(g_LoadSaveHooks.syncFolder,
                        [](const char*)
                        {
                            errno = EIO;
                            return false;
                        });
    CaptureConsole debug;
    ScopedOverride console(dbg_csol, static_cast<tagIConsole*>(&debug));

    EXPECT_TRUE(LoadSave::WriteFile("slot1.sav", "the new bytes", 13));
    EXPECT_EQ(FileText(m_save / "slot1.sav"), "the new bytes");
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, "slot1.sav"), "the new bytes");
    EXPECT_EQ(debug.text,
              "_WriteFile : " + (m_save / "slot1.sav") + " folder not synced: " + std::strerror(EIO) + "\n");
    EXPECT_EQ(stages,
              (std::vector<LoadSaveWriteStage>{LoadSaveWriteStage::HalfWritten, LoadSaveWriteStage::Synced,
                                               LoadSaveWriteStage::Renamed}))
        << "the folder is not told synced";
    EXPECT_EQ(std::distance(fs::directory_iterator(m_save.Path()), fs::directory_iterator()), 1);
}

// Links in the save area lead no write out of it, however deep; links that stay inside it, a
// save folder reached through a link and whitelisted paths outside are written as before.
TEST_F(LoadSaveTest, WritesFollowNoLinkOutOfTheSaveArea)
{
    TempFolder outside, home;
    fs::create_directories(m_save / "real");
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_save / "out").c_str()), 0);
    ASSERT_EQ(symlink("real", (m_save / "inside").c_str()), 0);
    CaptureConsole debug;
    tagIConsole* const saved = dbg_csol;
    dbg_csol = &debug;

    EXPECT_FALSE(LoadSave::WriteFile("out/a.sav", "a", 1));
    EXPECT_FALSE(LoadSave::WriteFile("out/new/b.sav", "b", 1));
    EXPECT_FALSE(LoadSave::_WriteFile((m_save / "out/c.sav").c_str(), "c", 1));
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "nothing written or made outside";
    EXPECT_EQ(debug.text, (m_save / "out/a.sav") + " leads out of the save area\n" +
                              (m_save / "out/new/b.sav") + " leads out of the save area\n" +
                              (m_save / "out/c.sav") + " leads out of the save area\n");

    EXPECT_TRUE(LoadSave::WriteFile("inside/d.sav", "d", 1));
    EXPECT_EQ(FileText(m_save / "real/d.sav"), "d");
    AddToWhiteList(g_pSaveWhitelist, (outside / "chosen.sav").c_str(), false);
    EXPECT_TRUE(LoadSave::_WriteFile((outside / "chosen.sav").c_str(), "e", 1));
    ASSERT_EQ(symlink(m_save.Path().c_str(), (home / "data").c_str()), 0);
    LoadSave::SetSaveFolder((home / "data").c_str());
    EXPECT_TRUE(LoadSave::WriteFile("f.sav", "f", 1));
    EXPECT_EQ(FileText(m_save / "f.sav"), "f");
    dbg_csol = saved;
}

// Links in the save area lead no read out of it, through any reader of the layer: a file, a
// folder or a device linked from outside reads nothing, with one line naming it. Links that stay
// inside, a save folder reached through a link, the bundle and whitelisted paths read as before.
TEST_F(LoadSaveTest, ReadsFollowNoLinkOutOfTheSaveArea)
{
    TempFolder outside, home;
    outside.WriteFile("secret.txt", "secret");
    m_save.WriteFile("real/kept.txt", "kept");
    ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (m_save / "file.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_save / "folder").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (m_save / "device.txt").c_str()), 0);
    ASSERT_EQ(symlink("real/kept.txt", (m_save / "near.txt").c_str()), 0);
    ASSERT_EQ(symlink((m_save / "real").c_str(), (m_save / "inside").c_str()), 0);
    ASSERT_EQ(symlink((outside / "secret.txt").c_str(), (m_bundle / "bundled.txt").c_str()), 0);
    CaptureConsole debug;
    tagIConsole* const saved = dbg_csol;
    dbg_csol = &debug;

    const struct
    {
        const char* what;
        std::string (*read)(const std::string& name);
    } readers[] = {
        {"save reader", [](const std::string& name) { return Read(LoadSave::ReadSaveFile, name); }},
        {"either area", [](const std::string& name) { return Read(LoadSave::ReadSaveOrBundleFile, name); }},
        {"path reader", [](const std::string& name) { return Read(LoadSave::_ReadFile, SaveName(name)); }},
        {"script handle",
         [](const std::string& name)
         {
             _QXFILE* file = LoadSave::fopen(name.c_str(), "r");
             if (!file) return std::string("<null>");
             std::string text(16, '\0');
             text.resize(size_t(LoadSave::fread(text.data(), 1, text.size(), file)));
             LoadSave::fdiscard(file);
             return text;
         }},
    };
    const struct
    {
        const char* name;
        const char* read; // null: refused
    } names[] = {
        {"file.txt", nullptr}, {"folder/secret.txt", nullptr}, {"device.txt", nullptr},
        {"near.txt", "kept"},  {"inside/kept.txt", "kept"},
    };
    for (const auto& reader : readers)
        for (const auto& c : names)
        {
            debug.text.clear();
            EXPECT_EQ(reader.read(c.name), c.read ? c.read : "<null>") << reader.what << ": " << c.name;
            if (!c.read)
            {
                EXPECT_EQ(debug.text, "_ReadFile : " + (m_save / c.name) + " leads out of the save area\n")
                    << reader.what << ": " << c.name;
            }
        }
    const int fd = LoadSave::_OpenRegularFile((m_save / "file.txt").c_str(), nullptr, nullptr);
    const int error = errno;
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, EACCES);

    EXPECT_EQ(Read(LoadSave::ReadBundleFile, "bundled.txt"), "secret");
    AddToWhiteList(g_pSaveWhitelist, (outside / "secret.txt").c_str(), false);
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, outside / "secret.txt"), "secret");
    ASSERT_EQ(symlink(m_save.Path().c_str(), (home / "data").c_str()), 0);
    LoadSave::SetSaveFolder((home / "data").c_str());
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, "near.txt"), "kept");
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, "file.txt"), "<null>");
    dbg_csol = saved;
}

// Every crash in the middle of a save leaves its temporary file behind. The next write of the
// same file, and its removal, remove those of processes that are gone; a file of this process or
// of one still running may be being written and stays, and so does anything not of that exact
// form.
TEST_F(LoadSaveTest, StaleTemporaryFilesOfTheTargetGoWhenItIsWrittenOrRemoved)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child), self = std::to_string(getpid());
    const std::string stale[] = {"slot.sav.tmp" + gone + ".0", "slot.sav.tmp" + gone + ".17"};
    const std::string kept[] = {"slot.sav.tmp" + self + ".3",  "slot.sav.tmp1.2",
                                "other.sav.tmp" + gone + ".0", "slot.sav.tmp" + gone + ".x",
                                "slot.sav.tmp" + gone,         "slot.sav.tmp" + gone + ".4~"};
    const struct
    {
        const char* what;
        bool (*act)();
        const char* left; // the file's text afterwards; null: removed
    } acts[] = {
        {"a write", [] { return LoadSave::WriteFile("slots/slot.sav", "whole", 5); }, "whole"},
        {"a removal", [] { return LoadSave::RemoveSaveFile("slots/slot.sav"); }, nullptr},
    };
    for (const auto& act : acts)
    {
        SCOPED_TRACE(act.what);
        fs::remove_all(m_save / "slots");
        m_save.WriteFile("slots/slot.sav", "earlier");
        for (const std::string& name : stale)
            m_save.WriteFile("slots/" + name, "half");
        for (const std::string& name : kept)
            m_save.WriteFile("slots/" + name, "half");
        fs::create_directories(m_save / ("slots/slot.sav.tmp" + gone + ".5"));

        ASSERT_TRUE(act.act());
        for (const std::string& name : stale)
            EXPECT_FALSE(fs::exists(m_save / ("slots/" + name))) << name;
        for (const std::string& name : kept)
            EXPECT_TRUE(fs::exists(m_save / ("slots/" + name))) << name;
        EXPECT_TRUE(fs::is_directory(m_save / ("slots/slot.sav.tmp" + gone + ".5")));
        if (act.left)
            EXPECT_EQ(FileText(m_save / "slots/slot.sav"), act.left);
        else
            EXPECT_FALSE(fs::exists(m_save / "slots/slot.sav"));
    }
}

// A FIFO opened for reading would wait for a writer for ever, and one opened for writing for a
// reader: neither is opened that way, nor is any other file that is not a regular one read or
// replaced. Each refusal prints one line naming the file.
TEST_F(LoadSaveTest, FilesThatAreNotRegularAreNeitherReadNorReplaced)
{
    ASSERT_EQ(mkfifo((m_save / "pipe.dat").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((m_bundle / "pipe.dat").c_str(), 0600), 0);
    fs::create_directories(m_save / "folder.dat");
    CaptureConsole debug;
    tagIConsole* const saved = dbg_csol;
    dbg_csol = &debug;

    const struct
    {
        const char* what;
        std::string (*read)();
        std::string path; // named by the line
    } reads[] = {
        {"save area", [] { return Read(LoadSave::ReadSaveFile, "pipe.dat"); }, m_save / "pipe.dat"},
        {"bundle", [] { return Read(LoadSave::ReadBundleFile, "pipe.dat"); }, m_bundle / "pipe.dat"},
        {"either area", [] { return Read(LoadSave::ReadSaveOrBundleFile, "pipe.dat"); }, m_save / "pipe.dat"},
        {"a folder", [] { return Read(LoadSave::ReadSaveFile, "folder.dat"); }, m_save / "folder.dat"},
        {"a device", [] { return Read(LoadSave::_ReadFile, "/dev/zero"); }, "/dev/zero"},
    };
    for (const auto& c : reads)
    {
        debug.text.clear();
        EXPECT_EQ(c.read(), "<null>") << c.what;
        EXPECT_EQ(debug.text, "_ReadFile : " + c.path + " not a regular file\n") << c.what;
    }

    ASSERT_EQ(symlink("/dev/null", (m_save / "device.dat").c_str()), 0);
    for (const char* name : {"pipe.dat", "folder.dat", "device.dat"})
    {
        debug.text.clear();
        EXPECT_FALSE(LoadSave::WriteFile(name, "x", 1)) << name;
        EXPECT_EQ(debug.text, "_WriteFile : " + (m_save / name) + " not a regular file\n");
    }
    EXPECT_TRUE(fs::is_fifo(m_save / "pipe.dat"));
    EXPECT_TRUE(fs::is_directory(m_save / "folder.dat"));
    EXPECT_EQ(fs::read_symlink(m_save / "device.dat"), "/dev/null");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_save.Path()), fs::directory_iterator()), 3)
        << "no temporary file is left behind";

    // A missing file keeps the system's reason and the second line.
    debug.text.clear();
    EXPECT_EQ(Read(LoadSave::ReadSaveFile, "missing.dat"), "<null>");
    EXPECT_EQ(debug.text, "_ReadFile : " + (m_save / "missing.dat") +
                              " No such file or directory\nfilename is " + (m_save / "missing.dat") + "\n");
    dbg_csol = saved;
}

TEST_F(LoadSaveTest, WhitelistsAdmitOnlyTheChosenPaths)
{
    TempFolder outside;
    outside.WriteFile("Chosen.txt", "chosen");
    outside.WriteFile("dir/Inner.txt", "inner");
    outside.WriteFile("dirx/other.txt", "other");
    EXPECT_EQ(SaveName(outside / "Chosen.txt"), "");

    AddToWhiteList(g_pSaveWhitelist, (outside / "chosen.TXT").c_str(), false);
    AddToWhiteList(g_pLoadWhitelist, (outside.Path() + "\\dir\\").c_str(), true);
    AddToWhiteList(g_pLoadWhitelist, "relative/dir", true); // ignored

    EXPECT_EQ(SaveName(outside / "Chosen.txt"), outside / "Chosen.txt"); // a file entry ignores case
    EXPECT_EQ(SaveName(outside / "sub/../Chosen.txt"), outside / "Chosen.txt");
    EXPECT_EQ(BundleName(outside / "Chosen.txt"), "");                           // not on the load list
    EXPECT_EQ(BundleName(outside / "dir/Inner.txt"), outside / "dir/Inner.txt"); // case kept
    EXPECT_EQ(BundleName(outside / "dirx/other.txt"), "");                       // whole components only
    EXPECT_EQ(BundleName(outside / "dir/../dirx/other.txt"), "");                // resolved before the check
    EXPECT_EQ(BundleName("relative/dir/x"), m_bundle / "relative/dir/x");
    EXPECT_EQ(Read(LoadSave::ReadBundleFile, outside / "dir/Inner.txt"), "inner");
    EXPECT_TRUE(IsDirectoryInWhitelist(g_pLoadWhitelist, (outside / "dir").c_str()));
    EXPECT_FALSE(IsDirectoryInWhitelist(g_pSaveWhitelist, (outside / "Chosen.txt").c_str()));
    EXPECT_TRUE(IsFilenameInWhiteList(g_pSaveWhitelist, (outside / "CHOSEN.txt").c_str()));
    EXPECT_FALSE(IsFilenameInWhiteList(g_pSaveWhitelist, nullptr));
}

TEST_F(LoadSaveTest, PrefixesAreTheAreaFolders)
{
    EXPECT_EQ(std::string(sysGetFilePrePend()), m_bundle.Path() + "/");
    EXPECT_EQ(std::string(sysGetSavePrePend()), m_save.Path() + "/");
    const char* kept = sysGetSavePrePend();
    EXPECT_EQ(sysGetSavePrePend(), kept); // stable while the folder stays
}

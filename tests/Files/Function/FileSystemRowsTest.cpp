// Whole files, directories, names, search, programs, parameters, the environment and the legacy
// file through their registered rows.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Files/Function/FileWorld.h"
#include "Files/Run/Runner.h"
#include "Files/Support/FilePath.h"
#include "support/ScopedOverride.h"

namespace
{
// These tests place files straight into the save and bundle areas, call the registered rows
// through RunSteps, then compare the disk and the captured console with what the calls should have
// left. Steps within one script share state, such as the files on disk, the running search and the
// one open legacy file, so reordering them changes the expected outcomes. The fixture adds nothing
// to FileWorld, whose TearDown finalizes the file functions after each test. Two cases use plain
// TEST instead and do their own setup.
class FileSystemRows : public FileWorld
{
};

TEST_F(FileSystemRows, WholeFilesAndDirectories)
{
    m_save.WriteFile("s.txt", "save");
    m_save.WriteFile("gone.txt", "gone");
    m_save.WriteFile("keep/inner.txt", "inner");
    m_bundle.WriteFile("b.txt", "bundle");
    const std::string s = m_save.Path();
    // Success codes differ by row: delete, rename and directory_create answer 1 for success, while
    // file_copy answers 0 and uses -1 for a missing source or a refused destination. Order matters
    // too: the second delete of gone.txt gives 0 because the first removed it, and the copies read
    // r.txt, which exists only after the rename.
    RunSteps({
        {"file_exists", {Str("b.txt")}, N(1)},
        {"file_exists", {Str("s.txt")}, N(1)},
        {"file_exists", {Str("none.txt")}, N(0)},
        {"file_delete", {Str("b.txt")}, N(0)}, // the bundle is never changed
        {"file_delete", {Str("gone.txt")}, N(1)},
        {"file_delete", {Str("gone.txt")}, N(0)},
        {"file_delete", {Str("")}, N(0)}, // the area itself
        {"file_delete", {Str(".")}, N(0)},
        {"file_delete", {Str("keep/..")}, N(0)},
        {"file_delete", {Str("keep")}, N(0)}, // never a folder
        {"file_rename", {Str("none.txt"), Str("x.txt")}, N(0)},
        {"file_rename", {Str("b.txt"), Str("x.txt")}, N(0)},
        {"file_rename", {Str("s.txt"), Str("r.txt")}, N(1)},
        {"file_copy", {Str("r.txt"), Str("copies/c.txt")}, N(0)},
        {"file_copy", {Str("b.txt"), Str("copies/b.txt")}, N(0)},
        {"file_copy", {Str("none.txt"), Str("n.txt")}, N(-1)},
        {"file_copy", {Str("r.txt"), Str("../out.txt")}, N(-1)},
        {"file_attributes", {Str("r.txt"), Real(0)}, N(0)},
        {"file_attributes", {Str("none.txt"), Real(0)}, N(0)},
        {"directory_exists", {Str("keep")}, N(1)},
        {"directory_exists", {Str("keep/inner.txt")}, N(0)},
        {"directory_create", {Str("made/deep")}, N(1)},
        {"directory_exists", {Str("made/deep")}, N(1)},
        {"directory_create", {Str("../made")}, N(0)},
        {"directory_destroy", {Str("")}, U()}, // the area stays
        {"directory_destroy", {Str("keep")}, U()},
        {"directory_exists", {Str("keep")}, N(0)},
    });
    EXPECT_EQ(FileBytes(m_bundle / "b.txt"), "bundle");
    // Only regular files are listed, so the empty made/deep needs its own check below. That
    // keep/inner.txt is absent shows directory_destroy removes a folder with its contents.
    EXPECT_EQ(FilesBelow(s), (std::vector<std::string>{"copies/b.txt", "copies/c.txt", "r.txt"}));
    EXPECT_EQ(Saved("copies/c.txt"), "save");
    EXPECT_EQ(Saved("copies/b.txt"), "bundle");
    EXPECT_TRUE(DirectoryExists((m_save / "made/deep").c_str()));
    // The whole console is compared, so this also shows that the refused deletes, renames and
    // "../made" print nothing. The missing source gives the first line; the copy to ../out.txt
    // gives the other two.
    EXPECT_EQ(console.text, "Unable to open source file none.txt\n"
                            "_WriteFile : ../out.txt name outside the save area\n"
                            "Unable to open destination file ../out.txt\n");
}

// Links someone placed in the save area: one to a folder outside it, one to a file outside it.
// No row writes, makes, renames or removes anything outside through them; the link to the file
// is replaced by the file written.
TEST_F(FileSystemRows, LinksNeverLeadChangesOutOfTheSaveArea)
{
    TempFolder outside;
    outside.WriteFile("victim.txt", "victim");
    outside.WriteFile("tree/leaf.txt", "leaf");
    // ASSERT rather than EXPECT: without the links, the steps would meet ordinary missing names
    // and prove nothing about links.
    ASSERT_EQ(symlink(outside.Path().c_str(), (m_save / "out").c_str()), 0);
    ASSERT_EQ(symlink((outside / "victim.txt").c_str(), (m_save / "peek.txt").c_str()), 0);
    m_save.WriteFile("mine.txt", "mine");
    // Looking through a link is allowed, so file_exists gives 1, but changes through it are
    // refused. Deleting "out" must stay last, since the earlier steps need that link.
    RunSteps({
        {"file_exists", {Str("out/victim.txt")}, N(1)},
        {"file_delete", {Str("out/victim.txt")}, N(0)},
        {"file_rename", {Str("mine.txt"), Str("out/mine.txt")}, N(0)},
        {"file_rename", {Str("out/victim.txt"), Str("stolen.txt")}, N(0)},
        {"file_copy", {Str("mine.txt"), Str("out/copy.txt")}, N(-1)},
        {"directory_create", {Str("out/made")}, N(0)},
        {"directory_destroy", {Str("out/tree")}, U()},
        {"file_copy", {Str("mine.txt"), Str("peek.txt")}, N(0)},
        {"file_delete", {Str("out")}, N(1)}, // the link itself goes
    });
    // directory_destroy gives undefined whether or not it removes anything, so only the surviving
    // tree/leaf.txt proves that it was refused.
    EXPECT_EQ(FilesBelow(outside.Path()), (std::vector<std::string>{"tree/leaf.txt", "victim.txt"}));
    EXPECT_EQ(FileBytes(outside / "victim.txt"), "victim");
    // Reading peek.txt follows a link, so this alone would also pass if the copy had written into
    // victim.txt. The victim's bytes above and the link check below rule that out.
    EXPECT_EQ(Saved("peek.txt"), "mine");
    EXPECT_FALSE(std::filesystem::is_symlink(m_save / "peek.txt"));
    EXPECT_EQ(console.text.find("_WriteFile"), std::string::npos) << console.text;
    // The message names whichever side of a rename passes through the link: the target for
    // out/mine.txt, the source for out/victim.txt.
    for (const char* name : {"out/victim.txt", "out/mine.txt", "out/copy.txt", "out/made", "out/tree"})
        EXPECT_NE(console.text.find((m_save / name) + " leads out of the save area\n"), std::string::npos)
            << name;
}

// DirectoryExists is called directly with full paths, so no save or bundle area is needed. Null
// counts as no folder.
TEST(DirectoryExistsTest, AFileAFolderAndNothing)
{
    TempFolder folder;
    folder.WriteFile("file", "x");
    EXPECT_FALSE(DirectoryExists((folder / "file").c_str()));
    EXPECT_TRUE(DirectoryExists(folder.Path().c_str()));
    EXPECT_FALSE(DirectoryExists((folder / "nothing").c_str()));
    EXPECT_FALSE(DirectoryExists(nullptr));
}

TEST_F(FileSystemRows, Names)
{
    m_save.WriteFile("here.txt");
    m_bundle.WriteFile("there.txt");
    const std::string s = m_save.Path(), b = m_bundle.Path();
    // Both slash kinds separate folders. An extension starts at the last dot even inside a folder
    // name, hence ".b/c". filename_change_ext supplies a dot only when the name had none: "a.txt"
    // with "png" gives "apng", "a" with "png" gives "a.png". A bare name has no folder in its
    // text, so filename_path and filename_dir answer with the area that holds the file, or empty
    // text if neither does.
    RunSteps({
        {"filename_name", {Str("a/b\\c.txt")}, T("c.txt")},
        {"filename_name", {Str("plain")}, T("plain")},
        {"filename_drive", {Str("a/b\\c.txt")}, T("a/b\\c.txt")},
        {"filename_ext", {Str("a.b/c")}, T(".b/c")},
        {"filename_ext", {Str("a/b")}, T("")},
        {"filename_change_ext", {Str("a.txt"), Str("png")}, T("apng")},
        {"filename_change_ext", {Str("a"), Str("png")}, T("a.png")},
        {"filename_change_ext", {Str("a"), Str(".png")}, T("a.png")},
        {"filename_change_ext", {Str("a"), Str("")}, T("a")},
        {"filename_path", {Str("d/e\\f.txt")}, T("d/e\\")},
        {"filename_dir", {Str("d/e\\f.txt")}, T("d/e")},
        {"filename_path", {Str("here.txt")}, T(s + "/")},
        {"filename_dir", {Str("there.txt")}, T(b)},
        {"filename_path", {Str("nowhere.txt")}, T("")},
    });
}

TEST_F(FileSystemRows, SearchListsTheSaveAreaThenNewBundleNames)
{
    // b.sav is written before a.sav, so the expected a, b, d shows sorting rather than creation
    // order. The bundle then adds only c.sav, because its b.sav was already listed from the save
    // area.
    m_save.WriteFile("b.sav");
    m_save.WriteFile("a.sav");
    m_save.WriteFile("other.txt");
    m_bundle.WriteFile("c.sav");
    m_bundle.WriteFile("b.sav");
    m_save.WriteFile("d.sav/inner"); // a folder matches like a file
    RunSteps({
        {"file_find_next", {}, T("")}, // no search yet
        {"file_find_first", {Str("*.sav"), Real(0)}, T("a.sav")},
        {"file_find_next", {}, T("b.sav")},
        {"file_find_next", {}, T("d.sav")},
        {"file_find_next", {}, T("c.sav")},
        {"file_find_next", {}, T("")},
        {"file_find_next", {}, T("")},
        {"file_find_first", {Str("*.none"), Real(0)}, T("")},
        {"file_find_next", {}, T("")},
        {"file_find_first", {Str("?ther.*"), Real(0)}, T("other.txt")},
        {"file_find_close", {}, U()},
        {"file_find_next", {}, T("")},
        {"file_find_first", {Str("../*"), Real(0)}, T("")},
    });
}

// The save area's own name may hold pattern characters; they match only themselves.
TEST(FileSearch, TheAreaFolderIsNotAPattern)
{
    TempFolder root;
    const std::string area = root / "sa[v]e*";
    std::filesystem::create_directories(area);
    // This sibling is the decoy: read as a pattern, "sa[v]e*" matches the folder "save*" but not
    // itself, so the search would find y.sav instead of x.sav.
    std::filesystem::create_directories(root / "save*");
    std::ofstream(area + "/x.sav") << "x";
    std::ofstream(root / "save*/y.sav") << "y";
    LoadSave::SetSaveFolder(area.c_str());
    LoadSave::SetBundleFolder((root / "none").c_str());
    EXPECT_EQ(RowText("file_find_first", {Str("*.sav"), Real(0)}), "x.sav");
    EXPECT_EQ(RowText("file_find_next"), "");
    // Without the fixture's TearDown, the search and both folders must be reset here, or they
    // would carry over into later tests.
    FINALIZE_Function_File();
    LoadSave::SetSaveFolder(nullptr);
    LoadSave::SetBundleFolder(nullptr);
}

TEST_F(FileSystemRows, ProgramsParametersAndEnvironment)
{
    // The arrays are writable because g_argv takes char pointers, and they are declared before the
    // overrides so that they outlive them. The count includes the program name, so valid indexes
    // are 0 to 2, and 3 or -1 gives empty text.
    char program[] = "runner", first[] = "-game", second[] = "x.ios";
    char* arguments[] = {program, first, second};
    ScopedOverride count(g_argc, 3);
    ScopedOverride vector(g_argv, arguments);
    setenv("QX_FILE_TEST", "value", 1);
    unsetenv("QX_FILE_UNSET");
    RunSteps({
        {"execute_program", {Str("prog"), Str("args"), Real(1)}, N(-1)},
        {"execute_shell", {Str("sh"), Str("-c")}, N(-1)},
        {"parameter_count", {}, N(3)},
        {"parameter_string", {Real(0)}, T("runner")},
        {"parameter_string", {Real(2)}, T("x.ios")},
        {"parameter_string", {Real(3)}, T("")},
        {"parameter_string", {Real(-1)}, T("")},
        {"environment_get_variable", {Str("QX_FILE_TEST")}, T("value")},
        {"environment_get_variable", {Str("QX_FILE_UNSET")}, T("")},
    });
    EXPECT_EQ(console.text, "Cannot execute prog\nCannot execute sh\n");
}

TEST_F(FileSystemRows, LegacyFile)
{
    m_save.WriteFile("old.txt", "one\r\ntwo\r\n 2.5 last");
    m_bundle.WriteFile("b.txt", "x");
    // There is one current file and no handle, so opening another replaces it and changes whether
    // reading or writing is allowed. A failed open raises nothing itself; the next read or write
    // raises the error. Closing twice is harmless. file_read_string leaves the line end for
    // file_readln, which is why the first file_readln returns just "\n".
    RunSteps({
        {"file_eof", {}, E("File is not opened for reading.")},
        {"file_read_string", {}, E("File not opened for reading.")},
        {"file_write_string", {Str("x")}, E("File not opened for writing.")},
        {"file_open_read", {Str("none.txt")}, U()},
        {"file_readln", {}, E("File not opened for reading.")},
        {"file_open_read", {Str("old.txt")}, U()},
        {"file_read_string", {}, T("one")}, // the CR of CR LF is taken, the LF left
        {"file_readln", {}, T("\n")},
        {"file_readln", {}, T("two\r\n")},
        {"file_read_real", {}, N(2.5)},
        {"file_eof", {}, N(0)},
        {"file_readln", {}, T(" last")}, // no LF at the end
        {"file_eof", {}, N(1)},
        {"file_read_real", {}, N(0)},
        {"file_write_real", {Real(1)}, E("File not opened for writing.")},
        {"file_open_read", {Str("b.txt")}, U()},
        {"file_read_real", {}, N(0)},
        {"file_eof", {}, N(0)}, // a failed number read stops before the 'x'
        {"file_read_string", {}, T("x")},
        {"file_eof", {}, N(1)},
        {"file_open_write", {Str("new/legacy.txt")}, U()},
        {"file_write_string", {Str("a\nb")}, U()},
        {"file_write_real", {Real(3.14159)}, U()},
        {"file_writeln", {}, U()},
        {"file_eof", {}, E("File is not opened for reading.")},
        {"file_close", {}, U()},
        {"file_open_append", {Str("new/legacy.txt")}, U()},
        {"file_write_string", {Str("end")}, U()},
        {"file_close", {}, U()},
        {"file_close", {}, U()},
        {"file_open_write", {Str("../escape.txt")}, U()},
        {"file_write_string", {Str("x")}, E("File not opened for writing.")},
    });
    // 3.14159 is written with four decimals behind four spaces, ten characters in all.
    // file_writeln adds a bare LF, and append continues right after it.
    EXPECT_EQ(Saved("new/legacy.txt"), "a\nb    3.1416\nend");
    EXPECT_EQ(FileBytes(m_bundle / "b.txt"), "x");
}

// A 1,023-character line is read in two pieces.
TEST_F(FileSystemRows, LegacyLinesStopAt1023Characters)
{
    // Appended in place: GCC 12 reports a false out-of-bounds copy at -O2 for a temporary's concatenation.
    std::string text(1030, 'a');
    text += "\nb";
    m_save.WriteFile("long.txt", text);
    Do("file_open_read", {Str("long.txt")});
    // The first piece has no LF because the line is not finished; the next call resumes there and
    // returns the remaining 1030 - 1023 = 7 characters with the LF.
    EXPECT_EQ(RowText("file_readln"), std::string(1023, 'a'));
    EXPECT_EQ(RowText("file_readln"), std::string(7, 'a') + "\n");
    EXPECT_EQ(RowText("file_read_string"), "b");
}
} // namespace

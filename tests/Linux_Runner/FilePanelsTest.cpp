// The file panels: their rules as a table (the preset field, where a relative entry lands, which
// names OK accepts), and the panel on the null host's window answered by queued input: a typed
// path confirmed, Escape, and no window at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Function/Function_Interaction_Dialog.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/IO/IO_View.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Events.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/FilePanels.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/ViewInput.h"
#include "support/CaptureConsole.h"
#include "support/QueuedInput.h"
#include "support/ScopedOverride.h"
#include "support/TempFolder.h"
#include "tests/Linux_Runner/PositionCodes.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace file_panels
{
using Extensions = std::vector<std::string>;

// The rules are checked without a window or any input; only the names that OK accepts need real
// files.
TEST(FilePanelRules, PresetResolveAndAccept)
{
    // Folder and name are joined by exactly one slash, whether or not the folder already ends in
    // one.
    EXPECT_EQ(FilePanel_Preset("a.txt", "/data"), "/data/a.txt");
    EXPECT_EQ(FilePanel_Preset("a.txt", "/data/"), "/data/a.txt");
    EXPECT_EQ(FilePanel_Preset("a.txt", ""), "a.txt");
    // Without a name the field holds the folder and a closing slash, ready for a name to be typed
    // after it.
    EXPECT_EQ(FilePanel_Preset(nullptr, "/data"), "/data/");
    EXPECT_EQ(FilePanel_Preset(nullptr, nullptr), "");

    // Dot segments are resolved in the text alone: "/data/b/../c.txt" becomes "/data/c.txt" though
    // no such folder is made here. An absolute entry ignores the start directory.
    EXPECT_EQ(FilePanel_Resolve("b/../c.txt", "/data"), "/data/c.txt");
    EXPECT_EQ(FilePanel_Resolve("/x/./y.txt", "/data"), "/x/y.txt");
    // Without a start directory the save area's prefix goes straight before the name, with no
    // separator added.
    EXPECT_EQ(FilePanel_Resolve("c.txt", nullptr), std::string(sysGetSavePrePend()) + "c.txt");
    // An empty entry stays empty instead of turning into the directory, and the table below
    // refuses it.
    EXPECT_EQ(FilePanel_Resolve("", "/data"), "");

    TempFolder folder;
    folder.WriteFile("notes.TXT", "n");
    folder.WriteFile("archive.tar.gz", "z");
    folder.WriteFile("plain", "p");
    const struct
    {
        // When saving, the file need not exist, but its extension must still match: missing.txt
        // passes and missing.png does not.
        bool save;
        std::string path;
        // Written without the leading dot. An empty list or a "*" anywhere in it admits any
        // extension, and an entry may itself hold a dot, as "tar.gz" does.
        Extensions extensions;
        bool accepted;
    } cases[] = {
        {false, folder / "notes.TXT", {"txt"}, true}, // case ignored
        {false, folder / "notes.TXT", {"png", "jpg"}, false},
        {false, folder / "notes.TXT", {"png", "*"}, true},
        {false, folder / "notes.TXT", {}, true},
        {false, folder / "archive.tar.gz", {"tar.gz"}, true},
        {false, folder / "plain", {"txt"}, false},
        {false, folder / "missing.txt", {"txt"}, false}, // open: only existing files
        {true, folder / "missing.txt", {"txt"}, true},
        {true, folder / "missing.png", {"txt"}, false},
        {false, folder.Path(), {}, false}, // a directory
        {true, folder.Path(), {}, false},
        {true, "", {}, false},
        {false, folder / ".txt", {"txt"}, false}, // no name before the extension
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePanel_Accepts(c.save, c.path, c.extensions), c.accepted) << c.save << " " << c.path;
}

class FilePanelWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NullHost_Reset();
        bool context = false;
        // Null means the window opened. On failure gtest skips the test body but still runs
        // TearDown.
        ASSERT_EQ(Host_OpenMainWindow(640, 480, false, &context), nullptr);
        Graphics_SetDeviceSize(640, 480);
        InputQuery_Reset();
        DialogPanels_Reset();
        DialogPanels_Install();
        FilePanels_Install();
        ViewInput_Reset();
        View_ResetTables();
    }
    void TearDown() override
    {
        InputQuery_Reset();
        DialogPanels_Reset();
        // The hooks are globals that outlive the fixture, so the defaults go back for the tests
        // that run after it.
        g_DialogPanelHooks = DialogPanelHooks::Default();
        g_DialogShell = DialogShellHooks::Default();
        Graphics_SetDeviceSize(0, 0);
        View_ResetTables();
        NullHost_Reset();
    }

    // Declared before the overrides that hold its address, so it is destroyed after them.
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
    ScopedOverride<MessageHooks> m_messages{g_MessageHooks};
};

TEST_F(FilePanelWindow, ATypedPathIsConfirmedAndEscapeCancels)
{
    TempFolder folder;
    folder.WriteFile("level.txt", "1");
    // The field starts as "<folder>/save.txt": eight Backspaces and the new name typed.
    for (int i = 0; i < 8; ++i)
        QueuedInput::KeyDown(kBackspace);
    QueuedInput::Text("level.txt");
    // All keys are queued before the call, because FilePanel_Run returns only with the panel's
    // answer.
    QueuedInput::KeyDown(kReturn);
    EXPECT_EQ(FilePanel_Run(false, "save.txt", folder.Path().c_str(), "Load a level", {"txt"}),
              folder / "level.txt");
    // -1 means that no panel is left open.
    EXPECT_EQ(DialogPanels_Kind(), -1);

    // Text typed before Escape is dropped with the rest of the field: the result is empty, not a
    // path.
    QueuedInput::Text("x.txt");
    QueuedInput::KeyDown(kEscape);
    EXPECT_EQ(FilePanel_Run(true, "a.txt", folder.Path().c_str(), nullptr, {}), "");
    EXPECT_EQ(DialogPanels_Kind(), -1);

    // A relative entry lands in the start directory.
    QueuedInput::KeyDown(kReturn);
    // Return alone confirms the preset. The file may be missing because this is a save, and "sav"
    // satisfies the list.
    EXPECT_EQ(FilePanel_Run(true, "sub/../new.sav", folder.Path().c_str(), nullptr, {"sav"}),
              folder / "new.sav");
}

TEST(FilePanelHeadless, WithoutAWindowThePanelIsCancelled)
{
    ScopedOverride<MessageHooks> messages{g_MessageHooks};
    NullHost_Reset();
    DialogPanels_Install();
    FilePanels_Install();
    // No input is queued, so the call has to come back by itself.
    EXPECT_EQ(FilePanel_Run(false, "a.txt", "/tmp", "t", {}), "");
    // Restored by hand, since this test does not use the fixture's TearDown.
    g_DialogPanelHooks = DialogPanelHooks::Default();
    g_DialogShell = DialogShellHooks::Default();
}
} // namespace file_panels

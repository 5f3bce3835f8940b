// The virtual-key, URL, advertising, clickable, rating and session-key rows: virtual keys fill
// the input layer's slots (and one added by compiled code is pressed by the pointer), url_open
// opens web and mail links and the areas' files through the null host and refuses the rest.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_ViewSetup.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "PlatformConsoleRows.h"
#include "support/QueuedInput.h"
#include "support/ScopedOverride.h"

namespace
{
class ServiceRows : public PlatformConsoleRows
{
protected:
    // The base registers the rows and empties the consoles first. The key slots are made before
    // they are cleared, so each test starts with all of them free and its first virtual_key_add
    // answers 1.
    void SetUp() override
    {
        PlatformConsoleRows::SetUp();
        NullHost_Reset();
        g_PlatformServiceHooks.openURL = Host_OpenURL;
        VirtualKeys_Make();
        DeleteAllVirtualKeys();
    }
    void TearDown() override
    {
        DeleteAllVirtualKeys();
        NullHost_Reset();
        PlatformConsoleRows::TearDown();
    }

    // The unnamed stream is closed when the statement ends, so the file is complete before a row
    // looks for it.
    static void WriteFile(const std::string& path, const char* text) { std::ofstream(path) << text; }
    // A reference to the host's own list, so clearing it here clears what the host has noted.
    static std::vector<std::string>& Opened() { return NullHost_Window().openedURLs; }

    // Members are built before SetUp runs, so this takes hold of the hook table before openURL is
    // changed.
    ScopedOverride<PlatformServiceHooks> m_hooks{g_PlatformServiceHooks};
};

TEST_F(ServiceRows, VirtualKeysFillFreeShowAndHideSlots)
{
    // A handle is the slot's index plus one: slot 0 answers 1, which leaves 0 free to be an
    // illegal handle.
    EXPECT_EQ(Num("virtual_key_add", {Real(10), Real(20), Real(30), Real(40), Real(65)}), 1);
    const SVirtualKeyDef& key = g_pVirtualKeys[0];
    EXPECT_EQ(key.flags, kVirtualKeyInUse);
    // The row takes a corner and a size, and the slot keeps both corners as well: x2 is 10 + 30 =
    // 40 and y2 is 20 + 40 = 60.
    EXPECT_EQ((std::vector<int32_t>{key.x1, key.y1, key.x2, key.y2, key.w, key.h, key.key, key.button}),
              (std::vector<int32_t>{10, 20, 40, 60, 30, 40, 65, 0}));
    EXPECT_EQ(Num("Quixal_AddVirtualKey", {Real(0), Real(0), Real(1), Real(1), Real(0)}), 2);

    EXPECT_TRUE(IsUndefined(CallRow("virtual_key_show", {Real(1)})));
    EXPECT_EQ(key.flags, kVirtualKeyInUse | kVirtualKeyShown);
    Do("virtual_key_hide", {Real(1)});
    EXPECT_EQ(key.flags, kVirtualKeyInUse);
    // Clearing the flags is what frees the slot, as virtual_key_add looks for one that is not in
    // use.
    Do("virtual_key_delete", {Real(1)});
    EXPECT_EQ(key.flags, 0);
    // Show and hide of a freed slot change nothing: no ghost key is drawn, and the slot is the
    // next one given out.
    Do("virtual_key_show", {Real(1)});
    EXPECT_EQ(key.flags, 0);
    // Handle 1 again, although handle 2 is still held: the lowest free slot is taken, not the one
    // after the last key.
    EXPECT_EQ(Num("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(0)}), 1);

    // Wrong handles, and a bad fifth argument, which leaves the slot free.
    for (double handle : {0.0, -1.0, double(g_NumSoftwareKeys + 1)})
        for (const char* row : {"virtual_key_show", "virtual_key_hide", "virtual_key_delete"})
            EXPECT_EQ(ErrorOfRow(row, {Real(handle)}), "Illegal virtual key handle") << row << handle;
    EXPECT_NE(ErrorOfRow("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Str("k")}), "");
    // Slots 0 and 1 hold keys by now, so slot 2 is the one the failed call would have filled.
    EXPECT_EQ(g_pVirtualKeys[2].flags, 0);

    // Setting the flag alone is enough to make every slot count as taken; with none left the row
    // answers -1 and raises no error.
    for (int32_t i = 0; i < g_NumSoftwareKeys; ++i)
        g_pVirtualKeys[i].flags = kVirtualKeyInUse;
    EXPECT_EQ(Num("virtual_key_add", {Real(0), Real(0), Real(1), Real(1), Real(0)}), -1);
}

TEST_F(ServiceRows, UrlOpenOpensWebAndMailLinksOnly)
{
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* opened; // null: nothing opened
        const char* error;
    } cases[] = {
        {"url_open", {Str("http://example.invalid/a?b=c")}, "http://example.invalid/a?b=c", ""},
        {"url_open", {Str("HTTPS://example.invalid/")}, "HTTPS://example.invalid/", ""},
        {"url_open", {Str("MailTo:someone@example.invalid")}, "MailTo:someone@example.invalid", ""},
        {"url_open_ext", {Str("https://a.invalid/"), Str("_blank")}, "https://a.invalid/", ""},
        {"url_open_full", {Str("https://b.invalid/"), Str("_self"), Str("opts")}, "https://b.invalid/", ""},
        {"url_open", {Str("ftp://example.invalid/x")}, nullptr, ""},
        {"url_open", {Str("javascript:alert(1)")}, nullptr, ""},
        {"url_open", {Str("made-up+scheme:whatever")}, nullptr, ""},
        {"url_open", {Str("FILE:///etc/passwd")}, nullptr, "file URI protocol not support."},
        {"url_open", {Str("file:x")}, nullptr, "file URI protocol not support."},
        {"url_open",
         {Str("nosuchfile.txt")},
         nullptr,
         "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
         "included "
         "file."},
        {"url_open", {Real(5)}, nullptr, "Illegal argument type"},
        {"url_open", {}, nullptr, "Illegal argument count"},
        {"url_open_ext", {}, nullptr, "Illegal argument count"},
        {"url_open", {Str("http://a.invalid/"), Str("b")}, nullptr, "Illegal argument count"},
    };
    for (const Case& c : cases)
    {
        // Emptied for each case, so the comparison below sees only this call's link.
        Opened().clear();
        const RowCalled called = CallRow(c.row, c.args);
        EXPECT_EQ(called.error, c.error) << c.row;
        // The result is checked only for calls without an error; an unopened scheme still answers
        // 0.
        if (c.error[0] == '\0')
        {
            EXPECT_EQ(NumberOf(called), 0);
        }
        // The whole list is compared, so a link opened twice, or one opened despite an error,
        // fails too.
        EXPECT_EQ(Opened(), c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
            << c.row;
    }
    // The schemes left unopened printed one line each, naming only the scheme.
    EXPECT_EQ(TakeDebug(), "url_open: \"ftp:\" links are not opened on this platform\n"
                           "url_open: \"javascript:\" links are not opened on this platform\n"
                           "url_open: \"made-up+scheme:\" links are not opened on this platform\n");
    EXPECT_EQ(RowText("url_get_domain", {Real(3)}), "localhost");
}

TEST_F(ServiceRows, UrlOpenOfAFileOpensItsAreaPathAsAFileURL)
{
    WriteFile(m_save.Path() + "/my save.txt", "s");
    WriteFile(m_bundle.Path() + "/read_me.txt", "b");
    EXPECT_EQ(Num("url_open", {Str("my save.txt")}), 0);
    EXPECT_EQ(Num("url_open", {Str("Read Me.txt")}), 0); // the bundle's names: lower case, '_' for ' '
    ASSERT_EQ(Opened().size(), 2u);
    // The space in the file's name becomes %20 in the URL, while the slashes of the path stay as
    // they are.
    EXPECT_EQ(Opened()[0], "file://" + m_save.Path() + "/my%20save.txt");
    EXPECT_EQ(Opened()[1], "file://" + m_bundle.Path() + "/read_me.txt");
    // A path longer than the URL's buffer is not cut short into another file's name.
    const std::string deep(1100, 'd');
    // Five folders of 200 characters and "/f" make 1006 characters before the area's own path is
    // added. The length is spread over folders because a single file name is limited to 255 bytes
    // on the usual Linux file systems.
    const std::string name = deep.substr(0, 200) + "/" + deep.substr(0, 200) + "/" + deep.substr(0, 200) +
                             "/" + deep.substr(0, 200) + "/" + deep.substr(0, 200) + "/f";
    // Dropping the last two characters, "/f", leaves just the folders to create.
    std::filesystem::create_directories(m_save.Path() + "/" + name.substr(0, name.size() - 2));
    WriteFile(m_save.Path() + "/" + name, "x");
    // Proves that the file is there, so the error below comes from the length of its path and not
    // from a missing file.
    ASSERT_TRUE(LoadSave::SaveFileExists(name.c_str()));
    EXPECT_NE(ErrorOfRow("url_open", {Str(name.c_str())}).find("Protocol missing"), std::string::npos);
    // Still the two URLs from above: the long path opened nothing, not even a shortened name.
    EXPECT_EQ(Opened().size(), 2u);
}

// The rows that check a slot take 0 to 4: 4 passes, while -1 and 5 raise the slot error.
// ads_enable does not check, so its 9 passes.
TEST_F(ServiceRows, AdvertisingRatingAndClickablesCheckTheirArguments)
{
    const char* slotError = "Illegal advertising slot number";
    // An error of "?" stands for any message that is not empty; other values must match exactly.
    // The result is compared even when an error is raised, as with ads_get_display_height, which
    // answers 0 for slot 5.
    struct Case
    {
        const char* row;
        std::vector<TestValue> args;
        const char* result; // "undefined" or "0"
        const char* error;
    } cases[] = {
        {"ads_move", {Real(0), Real(0), Real(5)}, "undefined", slotError},
        {"ads_move", {Str("x"), Real(0), Real(4)}, "undefined", "?"}, // the slot is read first
        {"ads_disable", {Real(-1)}, "undefined", slotError},
        {"ads_disable", {Real(4)}, "undefined", ""},
        {"Quixal_DisableAds", {}, "undefined", ""},
        {"ads_get_display_width", {Real(0)}, "0", ""},
        {"ads_get_display_height", {Real(5)}, "0", slotError},
        {"ads_enable", {Real(1), Real(2), Real(9)}, "undefined", ""},
        {"Quixal_EnableAds", {Real(1), Real(2), Real(3), Real(4), Real(5)}, "undefined", ""},
        {"ads_setup", {Str("id"), Real(0)}, "undefined", ""},
        {"ads_event", {}, "undefined", "?"},
        {"ads_interstitial_available", {}, "0", ""},
        {"ads_engagement_active", {Real(1)}, "0", ""},
        {"ads_engagement_launch", {Real(1)}, "undefined", ""},
        {"shop_leave_rating", {Str("a"), Str("b"), Str("c"), Str("d")}, "undefined", ""},
        {"Quixal_GetSessionKey", {}, "0", ""},
        {"clickable_add", {Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}, "undefined", ""},
        {"clickable_exists", {Real(1)}, "undefined", ""},
    };
    for (const Case& c : cases)
    {
        const RowCalled called = CallRow(c.row, c.args);
        // Wrapped in a string so that the text is compared, not the pointers.
        if (std::string(c.error) == "?")
            EXPECT_NE(called.error, "") << c.row; // the typed reader's own message
        else
            EXPECT_EQ(called.error, c.error) << c.row;
        const bool undefined = called.value.v.kind == VALUE_UNDEFINED;
        EXPECT_EQ(undefined ? "undefined" : std::to_string(int(called.value.v.val)), c.result) << c.row;
    }
    // Read once after the loop, so it covers all the cases: none of them may print a debug line.
    EXPECT_EQ(TakeDebug(), "");
}

// A key added by compiled code acts as its key when the pointer presses inside it.
class CompiledVirtualKey : public QueuedInput::InputTest
{
    // Window points are GUI points here; a game run by an earlier case leaves its GUI's scale.
    ScopedOverride<qxMatrix> m_screenToGUI{g_ScreenToGUITransform,
                                           qxMatrix{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
};

TEST_F(CompiledVirtualKey, IsPressedThroughThePointer)
{
    // The key covers 100 to 150 both ways, so the pointer at 120, 130 falls inside it.
    const QXRValue handle =
        Gate(nullptr, "virtual_key_add", {Real(100), Real(100), Real(50), Real(50), Real(75)});
    EXPECT_EQ(handle.val, 1);
    // The press is only queued here; the Step after it lets the input layer act on it.
    QueuedInput::Press(1, 120, 130);
    Step();
    EXPECT_TRUE(IO_Key_Pressed(75));
    // The pointer is let go before the key is deleted. Otherwise key 75 could still be down from
    // the first press, and the checks at the end would say nothing about the deleted key.
    QueuedInput::Release(1, 120, 130);
    Step();
    Gate(nullptr, "virtual_key_delete", {Real(1)});
    // The same point as before, so the only difference is that the key is gone.
    QueuedInput::Press(1, 120, 130);
    Step();
    EXPECT_FALSE(IO_Key_Pressed(75));
    EXPECT_FALSE(IO_Key_Down(75));
}
} // namespace

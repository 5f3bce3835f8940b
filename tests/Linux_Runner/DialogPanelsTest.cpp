// The dialog panels and the message window on the null host's window, answered by injected input:
// typing, Tab, Backspace, Enter and Escape, clicks on their buttons; a synchronous question
// answered in its own loop; the message window's button layout and its click rule.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Graphics/Graphics_Device.h"
#include "Files/IO/IO_View.h"
#include "Files/Run/Run_Events.h"
#include "Files/Base/RunFlags.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Runner.h"
#include "Linux_Runner/DialogPanels.h"
#include "Platform/MemoryManager.h"
#include "Linux_Runner/Host/Host.h"
#include "Linux_Runner/Host/Null/HostNullWindow.h"
#include "Linux_Runner/ViewInput.h"
#include "support/CaptureConsole.h"
#include "support/PostedEvents.h"
#include "support/QueuedInput.h"
#include "support/ScopedOverride.h"
#include "tests/Linux_Runner/PositionCodes.h"

// Named, not anonymous: the folder's sources share unity batches.
namespace dialog_panels
{

// A key of -1 stands for no key, because 0 is a real key code: the first test sends it and looks
// at slot 65 of the key table. Text longer than the event's buffer is cut by snprintf.
HostInput Input(HostInputKind kind, int32_t key = -1, const char* text = "")
{
    HostInput input;
    input.kind = kind;
    input.key = key;
    std::snprintf(input.text, sizeof input.text, "%s", text);
    return input;
}

HostInput At(HostInputKind kind, int32_t x, int32_t y)
{
    HostInput input;
    input.kind = kind;
    input.button = 1;
    input.x = x;
    input.y = y;
    return input;
}

// Asynchronous dialogs are driven by handing events straight to ViewInput_Handle and collecting
// the answer with DeliverCompleted. Synchronous ones run their own loop, so their tests fill
// QueuedInput before the call. Both use a 640 x 480 window and a device of the same size, so panel
// coordinates can be used as mouse coordinates unchanged.
class Panels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NullHost_Reset();
        bool context = false;
        // A null result means the window opened.
        ASSERT_EQ(Host_OpenMainWindow(640, 480, false, &context), nullptr);
        Graphics_SetDeviceSize(640, 480);
        Run_InstallAsyncHooks();
        InputQuery_Reset();
        DialogPanels_Reset();
        DialogPanels_Install();
        ViewInput_Reset();
        View_ResetTables();
    }
    void TearDown() override
    {
        // Requests and hooks are global, so whatever a test left open or installed is dropped
        // here, before the next test opens its own window.
        HttpRequests_FreeAll();
        InputQuery_Reset();
        DialogPanels_Reset();
        g_DialogPanelHooks = DialogPanelHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
        Graphics_SetDeviceSize(0, 0);
        View_ResetTables();
        NullHost_Reset();
    }
    static PanelRect Window() { return Panel_Window(640, 480); }
    // Presses and releases at the centre: the lone button at (240, 320), 160 x 20, is clicked at
    // (320, 330).
    static void Click(const PanelRect& rect)
    {
        const int32_t x = rect.x + rect.width / 2, y = rect.y + rect.height / 2;
        ViewInput_Handle(At(HostInputKind::ButtonDown, x, y));
        ViewInput_Handle(At(HostInputKind::ButtonUp, x, y));
    }

    // Declared before the overrides that point to it, so it is destroyed after them and the
    // consoles never refer to a dead object.
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_debug{dbg_csol, &m_console};
    ScopedOverride<tagIConsole*> m_release{rel_csol, &m_console};
    ScopedOverride<MessageHooks> m_messages{g_MessageHooks};
};

TEST_F(Panels, TheInputPanelTakesKeyDownsAndTextAndAnswersOnEnter)
{
    const int32_t id = InputQuery::InputAsync("Name", "Your name?", "An");
    ASSERT_EQ(DialogPanels_Kind(), kDialogInput);
    EXPECT_EQ(DialogPanels_Field(0), "An");
    // A key-down adds no character; the letters come from the Text events that follow.
    ViewInput_Handle(Input(HostInputKind::KeyDown, 0));
    ViewInput_Handle(Input(HostInputKind::Text, -1, "n"));
    ViewInput_Handle(Input(HostInputKind::Text, -1, "\xc3\xa9"));
    EXPECT_EQ(DialogPanels_Field(0), "Ann\xc3\xa9");
    // The last character is two bytes of UTF-8, and one Backspace must remove both.
    ViewInput_Handle(Input(HostInputKind::KeyDown, kBackspace));
    EXPECT_EQ(DialogPanels_Field(0), "Ann");
    EXPECT_EQ(g_mac_keysDown[65], 0) << "key-downs are the panel's";
    EXPECT_FALSE(DialogPanels_Input(Input(HostInputKind::KeyUp, 0))) << "key-ups reach the window's tables";
    ViewInput_Handle(Input(HostInputKind::KeyDown, kReturn));
    // Enter closes the panel at once, but the answer waits as a completed request until
    // DeliverCompleted hands it out. The whole map is compared, so an extra or missing entry fails
    // too.
    EXPECT_EQ(DialogPanels_Kind(), -1);
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].values,
              (std::map<std::string, std::string>{
                  {"id", std::to_string(id)}, {"result", "Ann"}, {"value", "0"}, {"status", "1"}}));
}

TEST_F(Panels, TheFieldHoldsAtMost1024Characters)
{
    InputQuery::InputAsync("", "", std::string(1020, 'x').c_str());
    // Only 4 of the 8 characters fit after 1020: the text is cut at the limit, not refused as a
    // whole.
    ViewInput_Handle(Input(HostInputKind::Text, -1, "abcdefgh"));
    EXPECT_EQ(DialogPanels_Field(0), std::string(1020, 'x') + "abcd");
}

TEST_F(Panels, TheLoginPanelTabsToTheMaskedPasswordAndTheOkButtonAnswers)
{
    const int32_t id = InputQuery::LoginASync("bob", "");
    ASSERT_EQ(DialogPanels_Kind(), kDialogLogin);
    ViewInput_Handle(Input(HostInputKind::KeyDown, kTab));
    ViewInput_Handle(Input(HostInputKind::Text, -1, "pa#ss"));
    EXPECT_EQ(DialogPanels_Field(1), "pa#ss");
    // OK is the first of two buttons. The login answers with status 4, where the input panel gives
    // 1.
    Click(Panel_Button(Window(), 0, 2));
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].values,
              (std::map<std::string, std::string>{
                  {"id", std::to_string(id)}, {"username", "bob"}, {"password", "pa#ss"}, {"status", "4"}}));
    // Both consoles write to m_console, so this covers debug and release output: the password must
    // appear in neither.
    EXPECT_EQ(m_console.text.find("pa#ss"), std::string::npos) << m_console.text;
}

TEST_F(Panels, ClicksOutsideArePassedOnAndEscapeCancels)
{
    InputQuery::InputAsync("", "Number?", "5");
    // False means the panel did not take the event.
    EXPECT_FALSE(DialogPanels_Input(At(HostInputKind::ButtonDown, 5, 5))) << "outside the panel: the game's";
    ViewInput_Handle(At(HostInputKind::ButtonUp, 5, 5));
    const PanelRect window = Window();
    // Pressed inside, released on no button: nothing.
    ViewInput_Handle(At(HostInputKind::ButtonDown, window.x + 5, window.y + 5));
    ViewInput_Handle(At(HostInputKind::ButtonUp, window.x + 6, window.y + 5));
    EXPECT_EQ(DialogPanels_Kind(), kDialogInput);
    // Cancelling gives status 0 and an empty result, although the field still holds the 5 it was
    // opened with.
    ViewInput_Handle(Input(HostInputKind::KeyDown, kEscape));
    const std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].values.at("status"), "0");
    EXPECT_EQ(delivered[0].values.at("result"), "");

    // A message's OK is the sheet form's answer; the next dialog comes up after the delivery.
    InputQuery::ShowMessageASync("Caption", "Text");
    // Asked while the message is still up, so it has to wait: the kind stays kDialogMessage until
    // the message's answer has been delivered.
    InputQuery::QuestionAsync("Q", "Sure?");
    ASSERT_EQ(DialogPanels_Kind(), kDialogMessage);
    Click(Panel_Button(Window(), 0, 1));
    ASSERT_EQ(DeliverCompleted().at(0).values.at("status"), "1");
    ASSERT_EQ(DialogPanels_Kind(), kDialogQuestion);
    // The second of the two buttons is the refusal, hence the result 0.
    Click(Panel_Button(Window(), 1, 2));
    EXPECT_EQ(DeliverCompleted().at(0).values.at("result"), "0");
}

TEST_F(Panels, ASynchronousQuestionIsAnsweredInItsOwnLoop)
{
    // Queued first, because Question does not return until it is answered. Enter means yes and
    // Escape no; the text sent before the Escape has no effect on a question.
    QueuedInput::KeyDown(kReturn);
    EXPECT_TRUE(InputQuery::Question("Q", "Sure?"));
    QueuedInput::Text("x");
    QueuedInput::KeyDown(kEscape);
    EXPECT_FALSE(InputQuery::Question("Q", "Sure?"));
    QueuedInput::Text("42");
    QueuedInput::KeyDown(kReturn);
    char* text = nullptr;
    EXPECT_TRUE(InputQuery::Input("I", "Number?", "", &text));
    EXPECT_STREQ(text, "42");
    // The answer is handed over to the caller, who must release it through the MemoryManager.
    MemoryManager::Free(text);
    EXPECT_FALSE(Run_Paused);
}

TEST(PanelLayout, ButtonsSitAlongTheBottom)
{
    const PanelRect window = Panel_Window(640, 480);
    EXPECT_EQ(window.x, 160);
    EXPECT_EQ(window.width, 320);
    // Button centres are spaced by the panel's 320 divided by count + 1, in whole numbers. For two
    // buttons that is 106: the width is three quarters, 79, and the first x is 160 + 106 - 39 =
    // 227, the second 160 + 212 - 39 = 333. A lone button takes the full spacing of 160.
    const struct
    {
        int32_t index, count, spriteWidth, spriteHeight, x, y, width, height;
    } cases[] = {
        {0, 1, 0, 0, 240, 320, 160, 20}, // one button centred at W / 2
        // Two and three share the width: three quarters of their spacing each.
        {0, 2, 0, 0, 227, 320, 79, 20},
        {1, 2, 0, 0, 333, 320, 79, 20},
        {0, 3, 0, 0, 210, 320, 60, 20},
        {2, 3, 0, 0, 370, 320, 60, 20},
        {0, 1, 32, 16, 304, 324, 32, 16},
    };
    for (const auto& c : cases)
    {
        // A sprite size other than 0 replaces the computed one: 32 x 16 stays centred on x 320 and
        // moves down to y 324, so its bottom edge is still at 340.
        const PanelRect button = Panel_Button(window, c.index, c.count, c.spriteWidth, c.spriteHeight);
        EXPECT_EQ((std::vector<int32_t>{button.x, button.y, button.width, button.height}),
                  (std::vector<int32_t>{c.x, c.y, c.width, c.height}))
            << c.index << " of " << c.count;
    }
}

// The message window refuses to open unless the game is running, so this is set before each test.
// Run_Paused starts as false so that the tests can see the window leave it that way.
class MessageWindowTest : public Panels
{
protected:
    ScopedOverride<bool> m_running{Run_Running, true};
    ScopedOverride<bool> m_paused{Run_Paused, false};
};

TEST_F(MessageWindowTest, APressOutsideAButtonReleasedInsideItClicks)
{
    const PanelRect button = Panel_Button(Window(), 0, 1);
    // The press lands on the bare panel and the release on the button: where the button goes up
    // decides, not where it went down.
    QueuedInput::Move(Window().x + 2, Window().y + 2);
    QueuedInput::Press(1, Window().x + 2, Window().y + 2);
    QueuedInput::Move(button.x + 2, button.y + 2);
    QueuedInput::Release(1, button.x + 2, button.y + 2);
    // Set as if a key were held when the window opens, to show that it does not stay down
    // afterwards.
    g_mac_keysDown[65] = 1;
    // Only the second button's text: one button, centred.
    EXPECT_EQ(Message_ShowMessage("Hello", "", "OK", ""), 0);
    // The 0 returned above would not prove a click by itself, as refused calls return it too; the
    // window must also be down again.
    EXPECT_FALSE(Message_Up());
    EXPECT_FALSE(Run_Paused);
    EXPECT_EQ(g_mac_keysDown[65], 0) << "the view's keys are cleared";
}

// Text entry types letters, digits and space from the keys in their order, ignores other keys,
// deletes with Backspace and Delete, and closes on Enter.
TEST_F(MessageWindowTest, TextEntryTypesFromTheKeysAndClosesOnEnter)
{
    // Starting from "x": A gives "xA", period and Tab are ignored, then space and two ones give
    // "xA 11". Backspace leaves "xA 1", two Bs give "xA 1BB", and Delete, which also removes the
    // last character, leaves "xA 1B" for Enter to return.
    for (int32_t key : {kA, kPeriod, kTab, kSpace, kOne, kOne, kBackspace, kB, kB, kForwardDelete, kReturn})
    {
        QueuedInput::KeyDown(key);
        QueuedInput::KeyUp(key);
    }
    g_mac_keysDown[90] = 1;
    EXPECT_EQ(Message_GetString("Name?", "x"), "xA 1B");
    EXPECT_FALSE(Message_Up());
    EXPECT_FALSE(Run_Paused);
    EXPECT_EQ(g_mac_keysDown[90], 0) << "the view's keys are cleared";
}

// The single button sits at three quarters of the width: a click where a message's lone button
// would be does nothing.
TEST_F(MessageWindowTest, TextEntrysButtonIsBesideTheField)
{
    const PanelRect message = Panel_Button(Window(), 0, 1);
    const int32_t y = message.y + 2;
    auto click = [](int32_t x, int32_t y)
    {
        QueuedInput::Move(x, y);
        QueuedInput::Press(1, x, y);
        QueuedInput::Release(1, x, y);
    };
    // This click is at x 242, inside the lone button's 240 to 400; the later one is at 160 + 240 =
    // 400. The space typed between them tells which one closed the window: had the first done so,
    // the result would be empty.
    click(message.x + 2, y);
    QueuedInput::KeyDown(kSpace);
    click(Window().x + Window().width * 3 / 4, y);
    EXPECT_EQ(Message_GetString("Name?", ""), " ");
}

TEST_F(MessageWindowTest, NoMessageWhileTheGameEndsOrWithoutAWindow)
{
    Run_Running = false;
    EXPECT_EQ(Message_ShowMessage("Bye", "OK", "", ""), 0);
    EXPECT_NE(m_console.text.find("Messages are disabled whilst game is quitting on Mac (Bye)\n"),
              std::string::npos);
    EXPECT_EQ(Message_GetString("Bye", "as given"), "as given");
    // Running again, so the calls below are refused for the missing window alone. In both cases
    // text entry returns the given default unchanged.
    Run_Running = true;
    Host_CloseMainWindow();
    EXPECT_EQ(Message_ShowMessage("Hello", "", "", ""), 0);
    EXPECT_EQ(Message_GetString("Hello", "as given"), "as given");
    EXPECT_FALSE(Message_Up());
}
} // namespace dialog_panels

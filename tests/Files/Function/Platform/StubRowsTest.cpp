// The rows that answer for services this platform does not have: notifications, the store, the
// Windows store, other platforms' services and the phone tiles. Their results and the lines they
// print, and the notification queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/Function/Function_Push.h"
#include "Platform/MemoryManager.h"
#include "PlatformConsoleRows.h"
#include "support/GoldenRows.h"

namespace
{
using StubRows = PlatformConsoleRows;

constexpr const char* kPhoneLine = "Windows Phone functionality not supported on this platform\n";
constexpr const char* kUndefined = "undefined";

// The lines and the error are compared whole, so an empty text means that nothing may be printed
// or raised.
struct StubCase
{
    const char* name;
    std::vector<TestValue> args;
    const char* result; // "undefined", or the number's text
    const char* debugLine;
    const char* releaseLine;
    const char* error;
};

// A result that is neither undefined nor a real number becomes "kind" and its number. No case
// expects that text, so a wrong kind fails and the message shows which one came back.
std::string ResultText(const RowCalled& called)
{
    if (called.value.v.kind == VALUE_UNDEFINED) return kUndefined;
    if (called.value.v.kind != VALUE_REAL) return "kind " + std::to_string(called.value.v.kind);
    return std::to_string(int(called.value.v.val));
}

TEST_F(StubRows, AnswerAndPrintTheirLines)
{
    // Kept as named strings because the cases store only their c_str pointers, which must stay
    // valid until the loop ends.
    const std::string wrongTitle = "incorrect arguments to winphone_tile_title( title )\n";
    const std::string wrongCycle =
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to filename9 )\n";
    // One more than the nine file names the row accepts.
    std::vector<TestValue> tenTexts(10, Str("f"));
    // Wrong arguments are answered in two ways: winphone_tile_title prints its usage line and
    // raises no error, while winphone_tile_cycle_images does both. The latter accepts a text
    // followed by a number but refuses a number in first place.
    const StubCase cases[] = {
        {"push_local_notification",
         {Real(1), Str("a"), Str("b"), Real(2)},
         "0",
         "Push notification functionality not supported on this platform\n",
         "",
         ""},
        {"push_get_first_local_notification", {Str("x")}, "-1", "", "", ""},
        {"push_get_first_local_notification", {}, "-1", "", "", ""},
        {"push_set_application_badge_number", {Real(3)}, "-1", "", "", ""},
        {"iap_acquire",
         {Str("x"), Str("y")},
         kUndefined,
         "",
         "iap_acquire: the in-app purchase functions are deprecated and do nothing on this platform\n",
         ""},
        {"iap_files_purchased",
         {},
         kUndefined,
         "",
         "iap_files_purchased: the in-app purchase functions are deprecated and do nothing on this "
         "platform\n",
         ""},
        {"win8_share_text",
         {Str("a"), Str("b"), Str("c")},
         "0",
         "Windows8 functionality not supported\n",
         "",
         ""},
        {"uwp_appbar_enable", {Real(1)}, "0", "Windows UWP functionality not supported\n", "", ""},
        {"xboxone_get_user_count", {}, "-1", "", "", ""},
        {"switch_show_store", {Real(1), Real(2), Real(3)}, "-1", "", "", ""},
        {"psn_tick", {Str("extra")}, "-1", "", "", ""},
        {"winphone_tile_title", {Str("a")}, "0", kPhoneLine, "", ""},
        {"winphone_tile_title", {Real(5)}, "0", wrongTitle.c_str(), "", ""},
        {"winphone_tile_title", {}, "0", wrongTitle.c_str(), "", ""},
        {"winphone_tile_title", {Str("a"), Str("b")}, "0", wrongTitle.c_str(), "", ""},
        {"winphone_tile_back_image_wide",
         {Real(1)},
         "0",
         "incorrect arguments to winphone_tile_back_image_wide( filename )\n",
         "",
         ""},
        {"winphone_tile_small_background_image", {Str("f")}, "0", kPhoneLine, "", ""},
        {"winphone_tile_count", {Real(3)}, kUndefined, kPhoneLine, "", ""},
        {"winphone_tile_background_color", {}, kUndefined, kPhoneLine, "", ""},
        {"winphone_tile_wide_content", {Real(1), Real(2)}, "0", kPhoneLine, "", ""},
        {"winphone_tile_cycle_images", {Str("a"), Real(7)}, "0", kPhoneLine, "", ""},
        {"winphone_tile_cycle_images", {Real(7)}, "0", wrongCycle.c_str(), "", "Illegal argument count"},
        {"winphone_tile_cycle_images", tenTexts, "0", wrongCycle.c_str(), "", "Illegal argument count"},
        {"winphone_tile_cycle_images", {}, "0", wrongCycle.c_str(), "", "Illegal argument count"},
    };
    for (const StubCase& c : cases)
    {
        const RowCalled called = CallRow(c.name, c.args);
        EXPECT_EQ(called.error, c.error) << c.name;
        EXPECT_EQ(ResultText(called), c.result) << c.name;
        // Both consoles are taken in every pass, which also empties them, so a line printed by one
        // row cannot be counted for the next.
        EXPECT_EQ(TakeDebug(), c.debugLine) << c.name;
        EXPECT_EQ(TakeRelease(), c.releaseLine) << c.name;
    }
}

// Every name of another platform's service answers -1 and prints nothing, whatever it is given.
TEST_F(StubRows, EveryOtherPlatformNameAnswersMinusOneInSilence)
{
    const int row = RowId("xboxone_get_user_count"); // may register the table first
    // One routine serves all these names, so its pointer picks them out of the table whatever they
    // are called.
    const BuiltinRoutine notSupported = the_functions[row].routine;
    int names = 0;
    for (int id = 0; id < the_numb; ++id)
    {
        if (the_functions[id].routine != notSupported) continue;
        ++names;
        // Called with nothing and with three mixed arguments, because the routine must not check
        // their count or their types.
        for (const std::vector<TestValue>& args : {std::vector<TestValue>{}, {Str("a"), Real(2), Str("c")}})
        {
            const RowCalled called = CallRow(the_functions[id].name, args);
            EXPECT_EQ(ResultText(called), "-1") << the_functions[id].name;
            EXPECT_EQ(called.error, "");
        }
    }
    // Without the count, a name moved to another routine would drop out of the loop unnoticed.
    // Adding or removing such a name means changing this number.
    EXPECT_EQ(names, 339);
    // Nothing is taken inside the loop, so this one look covers the calls to every name.
    EXPECT_EQ(TakeDebug(), "");
    EXPECT_EQ(TakeRelease(), "");
}

// Queued notifications are freed by the dispatch (the leak checker sees any left behind), and a
// dispatch of an empty queue does nothing.
TEST_F(StubRows, QueuedNotificationsAreFreedUndelivered)
{
    // The queue is still empty here, and this call must print nothing: the debug text compared
    // below holds only the two queue lines.
    Push_DispatchEvents();
    Push_SendEvent(true, 3, "first");
    // A notification may come without a text.
    Push_SendEvent(false, 4, nullptr);
    EXPECT_EQ(TakeDebug(), "Queue PushEvent: type=3\nQueue PushEvent: type=4\n");
    // An ASSERT, because the next lines read through the pointer.
    ASSERT_NE(g_pPushHead, nullptr);
    // New entries go in at the head, so type 4, sent last, comes first and type 3 follows it.
    EXPECT_EQ(g_pPushHead->type, 4);
    EXPECT_EQ(std::string(g_pPushHead->next->text), "first");
    // The true given to Push_SendEvent is kept as the number 1.
    EXPECT_EQ(g_pPushHead->next->flag, 1);
    Push_DispatchEvents();
    // The head must be null again after the entries are freed; otherwise the second dispatch would
    // walk over freed memory.
    EXPECT_EQ(g_pPushHead, nullptr);
    Push_DispatchEvents();
}
} // namespace

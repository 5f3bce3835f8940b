// Dialogs through the request list: queued, shown one at a time oldest first, answered by the
// panels' answer routines and delivered as event 63 with their maps; without a window each kind
// is answered at once.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Files/Base/TextUtils.h"
#include "Files/Debug/InputQuery.h"
#include "Files/Run/Run_Events.h"
#include "Platform/MemoryManager.h"
#include "support/PostedEvents.h"
#include "support/ScopedOverride.h"

namespace
{
// Panels that record what they were asked to show.
std::vector<std::string> g_shown;
// Read through the availability hook at the time of each call, so a test can switch the window off
// after SetUp has installed the hooks.
bool g_available = true;

// Replaces the panels with recorders, so each dialog shown becomes one line in g_shown that begins
// with its kind: 0 input, 1 question, 2 message, 3 login. Nothing answers on its own; a test calls
// the answer routine and then DeliverCompleted.
class Dialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Run_InstallAsyncHooks();
        InputQuery_Reset();
        g_shown.clear();
        g_available = true;
        DialogPanelHooks hooks = DialogPanelHooks::Default();
        hooks.available = [] { return g_available; };
        // Null strings are recorded as "-", which keeps a missing default text apart from an empty
        // one.
        hooks.show = [](int32_t kind, const char* caption, const char* message, const char* defaultText)
        {
            g_shown.push_back(std::to_string(kind) + " " + (caption ? caption : "-") + " " +
                              (message ? message : "-") + " " + (defaultText ? defaultText : "-"));
        };
        g_DialogPanelHooks = hooks;
        // Messages and logins come through MessageHooks rather than the panel hooks, so their kind
        // digit is written here by hand to keep one common order in g_shown.
        m_messages.showMessageAsync = [](const char* title, const char* text, int)
        { g_shown.push_back(std::string("2 ") + title + " " + text); };
        m_messages.loginDialog = [](const char* user, const char*, int)
        { g_shown.push_back(std::string("3 ") + user); };
        g_MessageHooks = m_messages;
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with requests still waiting; freeing them here keeps
        // them out of the next test's deliveries.
        HttpRequests_FreeAll();
        InputQuery_Reset();
        g_DialogPanelHooks = DialogPanelHooks::Default();
        g_AsyncContainerHooks = AsyncContainerHooks::Default();
    }

    MessageHooks m_messages = MessageHooks::Default();
    // Puts g_MessageHooks back when the fixture is destroyed, which is why TearDown does not reset
    // it.
    ScopedOverride<MessageHooks> m_savedMessages{g_MessageHooks};
};

TEST_F(Dialogs, QueuedDialogsShowOneAtATimeOldestFirst)
{
    const int32_t first = InputQuery::InputAsync("Name", "Your name?", "Ann");
    const int32_t second = InputQuery::QuestionAsync("Sure", "Really?");
    const int32_t third = InputQuery::ShowMessageASync("Hello", "Welcome");
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(g_shown, std::vector<std::string>{"0 Name Your name? Ann"});
    EXPECT_EQ(g_idDialog, first);

    // Answering clears the current dialog at once, but the record stays queued until
    // DeliverCompleted runs, and only then is the next dialog shown.
    InputQueryHandleReturn("12.5");
    EXPECT_EQ(g_idDialog, -1);
    EXPECT_EQ(g_shown.size(), 1u) << "the next one waits for the delivery";
    std::vector<Delivered> delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].subtype, 63);
    // The whole map is compared, so an extra key fails too. An input carries its raw text as
    // result and the number read from it as value.
    EXPECT_EQ(delivered[0].values,
              (std::map<std::string, std::string>{
                  {"id", std::to_string(first)}, {"result", "12.5"}, {"value", "12.5"}, {"status", "1"}}));
    ASSERT_EQ(g_shown.size(), 2u);
    EXPECT_EQ(g_shown[1], "1 Sure Really? -");

    // A question has no text of its own: true arrives as "1" in both result and value.
    InputQueryQuestionHandleReturn(true);
    delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].values,
              (std::map<std::string, std::string>{
                  {"id", std::to_string(second)}, {"result", "1"}, {"value", "1"}, {"status", "1"}}));
    EXPECT_EQ(g_shown.back(), "2 Hello Welcome");

    InputQueryMessageReturn();
    InputQueryMessageReturn(); // a second OK answers nothing
    delivered = DeliverCompleted();
    ASSERT_EQ(delivered.size(), 1u);
    // A message has nothing to report but its closing, so its map holds no result or value.
    EXPECT_EQ(delivered[0].values,
              (std::map<std::string, std::string>{{"id", std::to_string(third)}, {"status", "1"}}));
    // Each delivery unlinks its record, so the list is empty after the third.
    EXPECT_EQ(g_pFirstDialog, nullptr);
}

TEST_F(Dialogs, AnswersCarryTheirTextValueAndStatus)
{
    const struct
    {
        const char* answer;
        const char* value;
        // Status is 0 only for the empty answer; "abc" has no number but still counts as answered.
        // The value is the leading number: " -3e2x" skips the space, reads -3e2 as -300 and stops
        // at x, while "1,5" stops at the comma and gives 1.
        const char* status;
    } cases[] = {
        {"", "0", "0"}, {"abc", "0", "1"}, {" -3e2x", "-300", "1"}, {"+7", "7", "1"}, {"1,5", "1", "1"},
    };
    for (const auto& c : cases)
    {
        // Each answer is delivered before the next dialog is queued, so exactly one event is
        // expected per pass.
        InputQuery::InputAsync("Caption", "Message", "");
        InputQueryHandleReturn(c.answer);
        const std::vector<Delivered> delivered = DeliverCompleted();
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].values.at("result"), c.answer);
        EXPECT_EQ(delivered[0].values.at("value"), c.value) << c.answer;
        EXPECT_EQ(delivered[0].values.at("status"), c.status) << c.answer;
    }
}

TEST_F(Dialogs, LoginsSplitAtTheFirstSeparatorAfterTheUserName)
{
    const struct
    {
        bool confirm;
        const char* user;
        const char* password;
        // A confirmed login gives 4, but an empty user name gives 0 even though the typed password
        // is still delivered. The password "pa#ss#" contains the separator itself and must come
        // back whole, so only the first # after the name may split.
        const char* status;
    } cases[] = {
        {true, "bob", "pa#ss#", "4"},
        {true, "", "secret", "0"},
        {false, "bob", "", "0"},
    };
    for (const auto& c : cases)
    {
        // The preset password "x" is in no expected map, so a preset leaking into the event would
        // be noticed.
        const int32_t id = InputQuery::LoginASync("bob", "x");
        if (c.confirm)
            InputQueryLoginReturn(c.user, c.password);
        else
            InputQueryLoginCancel();
        const std::vector<Delivered> delivered = DeliverCompleted();
        ASSERT_EQ(delivered.size(), 1u);
        const std::map<std::string, std::string> expected = {{"id", std::to_string(id)},
                                                             {"username", c.confirm ? c.user : ""},
                                                             {"password", c.confirm ? c.password : ""},
                                                             {"status", c.status}};
        EXPECT_EQ(delivered[0].values, expected);
    }
    // With no login pending the buttons do nothing.
    InputQueryLoginCancel();
    EXPECT_TRUE(DeliverCompleted().empty());
}

TEST_F(Dialogs, WithoutAWindowEachKindIsAnsweredAtOnce)
{
    g_available = false;
    InputQuery::InputAsync("a", "b", "default");
    InputQuery::QuestionAsync("a", "b");
    InputQuery::ShowMessageASync("a", "b");
    InputQuery::LoginASync("user", "password");
    std::vector<std::map<std::string, std::string>> maps;
    // One pass more than there are dialogs: the order of events is kept however they are spread
    // over the passes, and a surplus fifth event would show up.
    for (int pass = 0; pass < 5; ++pass)
        for (Delivered& delivered : DeliverCompleted())
        {
            // Ids differ from call to call, so they are dropped before comparing.
            delivered.values.erase("id");
            maps.push_back(delivered.values);
        }
    // Without a window the input's default text is not used as its answer. The message alone
    // reports status 1; the other three count as cancelled.
    const std::vector<std::map<std::string, std::string>> expected = {
        {{"result", ""}, {"value", "0"}, {"status", "0"}},
        {{"result", "0"}, {"value", "0"}, {"status", "0"}},
        {{"status", "1"}},
        {{"username", ""}, {"password", ""}, {"status", "0"}},
    };
    EXPECT_EQ(maps, expected);
    EXPECT_TRUE(g_shown.empty());

    // The blocking form returns false yet still hands out an allocated empty string, which the
    // caller has to release with MemoryManager::Free.
    char* text = nullptr;
    EXPECT_FALSE(InputQuery::Input("a", "b", "default", &text));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    MemoryManager::Free(text);
    EXPECT_FALSE(InputQuery::Question("a", "b"));
}

TEST_F(Dialogs, AnAnswerForAGoneRecordIsDropped)
{
    // No record has this id, so the result has nowhere to go and no event may be made from it.
    InputQuery::SetResult(12345, 1, "x");
    InputQuery::SetUserNamePassword(12345, 1, "x#y");
    EXPECT_TRUE(DeliverCompleted().empty());
    // The panel routine answers the current dialog; with none open the text is dropped as well.
    InputQueryHandleReturn("nothing pending");
    EXPECT_TRUE(DeliverCompleted().empty());
}
} // namespace

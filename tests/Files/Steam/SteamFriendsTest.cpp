// Overlay pages, persona names and screenshots through the rows with the test library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SteamLibrary.h"
#include "support/PostedEvents.h"

namespace
{
using SteamFriends = SteamRunning;

// Drives the overlay, persona name and screenshot rows against a started test library, checking
// both their answers and what reaches the library or the event queue. The tests script answers
// through m_state and hand in notifications with Post, which Steam_Process must deliver before the
// matching row is read.
TEST_F(SteamFriends, OverlayPagesAreIndicesZeroToFive)
{
    EXPECT_EQ(Num("steam_activate_overlay", {Real(5)}), 1);
    EXPECT_EQ(Num("steam_activate_overlay", {Real(6)}), 0);
    EXPECT_EQ(Num("steam_activate_overlay", {Real(-1)}), 0);
    EXPECT_EQ(Num("steam_activate_overlay", {Real(0)}), 1);
    // Pages 5 and 0 reached the library, in call order; 6 and -1 were refused without a call.
    EXPECT_EQ(m_state->calls,
              (std::vector<std::string>{"ActivateGameOverlay Achievements", "ActivateGameOverlay Friends"}));
    EXPECT_EQ(Num("steam_is_overlay_activated"), 0);
    m_state->Post(k_iGameOverlayActivated, 0, GameOverlayActivated_t{1});
    Steam_Process();
    EXPECT_EQ(Num("steam_is_overlay_activated"), 1);
}

TEST_F(SteamFriends, EachKnownPersonaNameRequestGetsItsOwnIdAndEvent)
{
    m_state->personaNames[42] = "Friend";
    const double first = Num("steam_get_user_persona_name", {Int64(42)});
    const double second = Num("steam_get_user_persona_name", {Int64(42)});
    EXPECT_NE(first, second);
    // Both events are posted by the row calls themselves: no Steam_Process runs in between.
    const std::vector<PostedEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].values.at("event_type"), "user_persona_name");
    EXPECT_EQ(events[0].values.at("persona_name"), "Friend");
    EXPECT_EQ(events[0].values.at("id"), std::to_string(int(first)));
    EXPECT_EQ(events[1].values.at("id"), std::to_string(int(second)));
    // Still to be fetched: -1 and no event, so the script asks again later.
    m_state->needsUserInformation = true;
    EXPECT_EQ(Num("steam_get_user_persona_name", {Int64(43)}), -1);
    // TakeEvents above removed the two earlier events, so an empty list here speaks for the
    // request for 43 alone.
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(SteamFriends, AScreenshotRequestIsReadOnce)
{
    m_state->Post(k_iScreenshotRequested, 0, ScreenshotRequested_t{});
    Steam_Process();
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 1);
    EXPECT_EQ(Num("steam_is_screenshot_requested"), 0);
    EXPECT_EQ(Num("steam_send_screenshot", {Str("missing.png"), Real(2), Real(3)}), -1);
    EXPECT_NE(m_debug.text.find("steam_send_screenshot: failed to find file missing.png\n"),
              std::string::npos);
}
} // namespace

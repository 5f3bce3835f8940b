// The asset-server download in process: defaults written when missing, the archive fetched from
// the test server, expanded and its game started; retries that wait longer each time; archives
// that are refused, cut, too large or broken leaving nothing half made and never starting an
// older game; a new download that silences the one it replaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "Files/Graphics/Graphics_Device.h"
#include "Linux_Runner/DialogPanels.h"
#include "Linux_Runner/Download.h"
#include "Linux_Runner/Host/Host.h"
#include "ShellWorld.h"
#include "support/HttpTestServer.h"
#include "support/QueuedInput.h"
#include "support/ZipBytes.h"
#include "tests/Linux_Runner/PositionCodes.h"

namespace
{
namespace fs = std::filesystem;

// Ticks (with a little real time for the transfers) while the state is `state`, at most 10 s.
bool TickWhile(int32_t state)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ShellWorld::State() == state && std::chrono::steady_clock::now() < limit)
    {
        if (!Shell_Tick()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return ShellWorld::State() != state;
}

void Click(const PanelRect& rect)
{
    const int32_t x = rect.x + rect.width / 2, y = rect.y + rect.height / 2;
    QueuedInput::Move(x, y);
    QueuedInput::Press(1, x, y);
    QueuedInput::Release(1, x, y);
}

void PointAt(int port)
{
    Host_SetUserDefault("host_ip_address_preference", "127.0.0.1");
    Host_SetUserDefault("host_port_preference", std::to_string(port).c_str());
}

// Files in the save area's game folder (names only), for checking that nothing half made stays.
std::vector<std::string> GameFolderNames(const TempFolder& save)
{
    std::vector<std::string> names;
    if (!fs::exists(save / "game")) return names;
    for (const auto& entry : fs::directory_iterator(save / "game"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ShellDownload, MissingDefaultsAreWrittenThenTheArchiveRunsItsGame)
{
    const std::string archive =
        ZipBytes({{"assets/game.ios", ShellWorld::SmallGame()}, {"assets/options.ini", ""}});
    HttpTestServer server([&](const TestHttpRequest&) { return TestHttpReply{200, {}, archive}; });
    ShellWorld world;
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_EQ(ShellWorld::State(), EngineState_AssetServerStart);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetServerStart);
    EXPECT_EQ(Host_UserDefault("host_ip_address_preference"), "127.0.0.1");
    EXPECT_EQ(Host_UserDefault("host_port_preference"), "51268");
    EXPECT_NE(world.debug.text.find("Download settings: "), std::string::npos);

    PointAt(server.Port());
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetDownloading);
    ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
    // The completion arrives before the step, which reports it and moves on to the expansion.
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetExpanding);
    ASSERT_TRUE(server.Received().size() == 1);
    EXPECT_EQ(server.Received()[0].target, "/GameAssetsMac.zip");
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    EXPECT_TRUE(Run_Running);
    EXPECT_EQ(std::string(g_pGameName), world.save / "game/assets/game.ios");
    EXPECT_EQ(GameFolderNames(world.save), (std::vector<std::string>{"GameAssetsMac.zip", "assets"}));
    for (const char* line : {"127.0.0.1 port ", "Connecting...", "Downloaded: Expanding..."})
        EXPECT_NE(world.debug.text.find(line), std::string::npos) << line;
}

TEST(ShellDownload, AnArchiveNamedOnTheCommandLineIsExpandedBeforeTheStart)
{
    ShellWorld world;
    world.bundle.WriteFile("pack.zip", ZipBytes({{"assets/game.ios", ShellWorld::SmallGame()}}));
    ASSERT_TRUE(world.Launch({"-runTest", "-game", world.bundle / "pack.zip"}));
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetExpanding);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_EngineStartup);
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    EXPECT_EQ(std::string(g_pGameName), world.save / "game/assets/game.ios");
}

// A link someone put in place of the game folder, to a folder outside the save area: the
// download neither lands nor expands there; the link goes and the game runs from the save area.
TEST(ShellDownload, ALinkInPlaceOfTheGameFolderLeadsNothingOutOfTheSaveArea)
{
    const std::string archive = ZipBytes({{"assets/game.ios", ShellWorld::SmallGame()}});
    HttpTestServer server([&](const TestHttpRequest&) { return TestHttpReply{200, {}, archive}; });
    TempFolder outside;
    ShellWorld world;
    ASSERT_EQ(symlink(outside.Path().c_str(), (world.save / "game").c_str()), 0);
    ASSERT_TRUE(world.Launch({"-runTest"}));
    PointAt(server.Port());
    ASSERT_TRUE(Shell_Tick());
    ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
    EXPECT_TRUE(fs::is_empty(outside.Path())) << "the archive landed outside";
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    EXPECT_TRUE(fs::is_empty(outside.Path()));
    EXPECT_FALSE(fs::is_symlink(world.save / "game"));
    EXPECT_EQ(GameFolderNames(world.save), (std::vector<std::string>{"GameAssetsMac.zip", "assets"}));
}

TEST(ShellDownload, ADownServerIsAskedAgainAtGrowingIntervals)
{
    int port = 0;
    {
        HttpTestServer gone([](const TestHttpRequest&) { return TestHttpReply{}; });
        port = gone.Port();
    }
    ShellWorld world;
    ASSERT_TRUE(world.Launch());
    PointAt(port);
    for (double wait : {1.0, 2.0, 4.0})
    {
        SCOPED_TRACE(wait);
        ASSERT_TRUE(Shell_Tick());
        ASSERT_EQ(ShellWorld::State(), EngineState_AssetDownloading);
        ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
        // The failure goes through the retry state back to the start, which waits.
        ASSERT_TRUE(world.TickUntil(EngineState_AssetServerStart));
        world.Advance(wait - 0.01);
        ASSERT_TRUE(Shell_Tick());
        EXPECT_EQ(ShellWorld::State(), EngineState_AssetServerStart);
        world.Advance(0.01);
    }
    EXPECT_NE(world.debug.text.find("Download Error : "), std::string::npos);
}

TEST(ShellDownload, RefusedArchivesLeaveTheEarlierGameAloneAndStartNothing)
{
    const struct
    {
        const char* name;
        TestHttpReply reply;
        int64_t limit; // download limit in bytes, -1 the default
        const char* line;
    } cases[] = {
        {"game file at the top level",
         {200, {}, ZipBytes({{"game.ios", ShellWorld::SmallGame()}})},
         -1,
         "Not an iOS package, will retry..."},
        {"not an archive",
         {200, {}, "PK but not really a zip archive"},
         -1,
         "Error on Expand, will retry..."},
        {"cut short", {200, {}, std::string(100000, 'z'), false, 4096, -1, 50000}, -1, "Download Error : "},
        {"too large", {200, {}, std::string(100000, 'z')}, 1000, "Download Error : "},
        {"not found", {404, {}, "missing"}, -1, "Download Error : HTTP status 404"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const TestHttpRequest&) { return c.reply; });
        ShellWorld world;
        // An earlier download's game and archive.
        world.save.WriteFile("game/assets/game.ios", "earlier");
        world.save.WriteFile("game/GameAssetsMac.zip", "earlier archive");
        const HostHttpLimits saved = Host_HttpGetLimits();
        HostHttpLimits limits = saved;
        if (c.limit >= 0) limits.maxDownloadBytes = c.limit;
        Host_HttpSetLimits(limits);
        ASSERT_TRUE(world.Launch());
        PointAt(server.Port());
        ASSERT_TRUE(Shell_Tick());
        ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
        for (int i = 0; i < 4 && ShellWorld::State() != EngineState_AssetServerStart; ++i)
        {
            ASSERT_TRUE(Shell_Tick());
            EXPECT_NE(ShellWorld::State(), EngineState_EngineStartup);
        }
        Host_HttpSetLimits(saved);
        EXPECT_EQ(ShellWorld::State(), EngineState_AssetServerStart);
        EXPECT_NE(world.debug.text.find(c.line), std::string::npos) << world.debug.text;
        EXPECT_EQ(g_pGameName, nullptr);
        std::ifstream earlier(world.save / "game/assets/game.ios");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
        // A failed transfer leaves no part of itself; a whole one is kept for the next try.
        const std::vector<std::string> names = GameFolderNames(world.save);
        EXPECT_EQ(names, (std::vector<std::string>{"GameAssetsMac.zip", "assets"}));
        EXPECT_FALSE(fs::exists(world.save / "game.expanding"));
    }
}

TEST(ShellDownload, ANewDownloadSilencesTheOneItReplaces)
{
    const std::string archive = ZipBytes({{"assets/game.ios", ShellWorld::SmallGame()}});
    std::atomic<int> served{0};
    HttpTestServer server(
        [&](const TestHttpRequest&)
        {
            // The first reply stalls part way; the second comes whole.
            TestHttpReply reply{200, {}, archive};
            if (served++ == 0)
            {
                reply.pauseAt = archive.size() / 2;
                reply.pauseMs = 800;
            }
            return reply;
        });
    ShellWorld world;
    ASSERT_TRUE(world.Launch({"-runTest"}));
    PointAt(server.Port());
    ASSERT_TRUE(Shell_Tick());
    ASSERT_EQ(ShellWorld::State(), EngineState_AssetDownloading);
    while (server.Received().empty())
    {
        ASSERT_TRUE(Shell_Tick());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The first reply stalls at half: the download panel's progress follows it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (DownloadPanels_State().received < int64_t(archive.size() / 2) &&
           std::chrono::steady_clock::now() < limit)
    {
        ASSERT_TRUE(Shell_Tick());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GE(DownloadPanels_State().received, int64_t(archive.size() / 2));
    EXPECT_LE(DownloadPanels_State().received, int64_t(archive.size()));
    EXPECT_EQ(DownloadPanels_State().total, int64_t(archive.size()));
    restartDownload();
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetServerStart);
    // The new download starts at once and is the one that finishes.
    ASSERT_TRUE(Shell_Tick());
    ASSERT_EQ(ShellWorld::State(), EngineState_AssetDownloading);
    ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
    // The completion arrives before the step, which reports it and moves on to the expansion.
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetExpanding);
    EXPECT_EQ(server.Received().size(), 2u);
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    EXPECT_EQ(world.debug.text.find("Download Error"), std::string::npos) << world.debug.text;
    EXPECT_EQ(GameFolderNames(world.save), (std::vector<std::string>{"GameAssetsMac.zip", "assets"}));
}
// The panels: the settings panel filled from the defaults, its port retyped and Enter pressed,
// starts the download at the typed server with the download panel up; the panels go when the game
// starts.
TEST(ShellDownload, TheSettingsPanelStartsTheDownloadAtTheServerTyped)
{
    const std::string archive = ZipBytes({{"assets/game.ios", ShellWorld::SmallGame()}});
    HttpTestServer server([&](const TestHttpRequest&) { return TestHttpReply{200, {}, archive}; });
    ShellWorld world;
    ASSERT_TRUE(world.Launch({"-runTest"}));
    ASSERT_TRUE(Shell_Tick());
    DownloadPanelsState panels = DownloadPanels_State();
    EXPECT_TRUE(panels.settingsVisible);
    EXPECT_FALSE(panels.viewVisible);
    EXPECT_EQ(panels.address, "127.0.0.1");
    EXPECT_EQ(panels.port, "51268");
    EXPECT_TRUE(NullHost_Window().shown) << "the panel shows the window";

    const std::string port = std::to_string(server.Port());
    QueuedInput::KeyDown(kTab);
    for (int i = 0; i < 5; ++i)
        QueuedInput::KeyDown(kBackspace);
    QueuedInput::Text(port.c_str());
    QueuedInput::KeyDown(kReturn);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_EQ(ShellWorld::State(), EngineState_AssetDownloading);
    EXPECT_EQ(Host_UserDefault("host_port_preference"), port);
    panels = DownloadPanels_State();
    EXPECT_FALSE(panels.settingsVisible);
    EXPECT_TRUE(panels.viewVisible);
    EXPECT_EQ(panels.label, "127.0.0.1 port " + port);
    EXPECT_EQ(panels.message, "Connecting...");

    ASSERT_TRUE(TickWhile(EngineState_AssetDownloading));
    ASSERT_TRUE(world.TickUntil(EngineState_GameRunning));
    panels = DownloadPanels_State();
    EXPECT_FALSE(panels.viewVisible || panels.settingsVisible);
}

// The download panel's buttons: Settings shows the settings panel over it; Exit ends the
// application.
TEST(ShellDownload, TheDownloadPanelsButtonsChangeTheSettingsAndExit)
{
    int port = 0;
    {
        HttpTestServer gone([](const TestHttpRequest&) { return TestHttpReply{}; });
        port = gone.Port();
    }
    ShellWorld world;
    ASSERT_TRUE(world.Launch({"-runTest"}));
    PointAt(port);
    ASSERT_TRUE(Shell_Tick());
    ASSERT_TRUE(DownloadPanels_State().viewVisible);
    const PanelRect window = Panel_Window(g_DeviceWidth, g_DeviceHeight);
    Click(Panel_Button(window, 1, 2));
    ASSERT_TRUE(Shell_Tick());
    EXPECT_TRUE(DownloadPanels_State().settingsVisible);
    EXPECT_EQ(DownloadPanels_State().port, std::to_string(port));
    // The settings panel is over the download panel: a click on Exit's place is its own.
    Click(Panel_Button(window, 0, 2));
    ASSERT_TRUE(Shell_Tick());
    QueuedInput::KeyDown(kReturn);
    ASSERT_TRUE(Shell_Tick());
    EXPECT_FALSE(DownloadPanels_State().settingsVisible);
    // The running download's failure, reported in the same tick, does not bring the download back.
    Click(Panel_Button(window, 0, 2));
    EXPECT_FALSE(Shell_Tick()) << "Exit ends the application";
}
} // namespace

// Two runner twins talking over loopback: one serves on a port the test picks, the other connects
// with network_connect_async; framed packets go both ways, then the client leaves. Each prints
// what its networking events carried, and both end on their own.
#include <sstream>
#include <thread>

#include "NetWorld.h"
#include "support/OneObjectGame.h"
#include "support/ObjectFile.h"
#include "support/RunnerProcess.h"
#include "support/TempFolder.h"

namespace
{
class NetworkTwin : public NetWorld
{
protected:
    // A game whose one instance runs row 0 as its step event and row 1 as its networking event.
    static std::string Game()
    {
        OneObjectGame game;
        game.header.projectName = "NetworkTwin";
        game.header.width = 320;
        game.header.height = 240;
        game.header.flags = 0x2 | 0x20 | 0x40 | 0x80;
        game.room.name = "rm_network";
        game.room.width = 320;
        game.room.height = 240;
        game.object = Obj("oNetwork", -1, {Ev(3, 0, 0), Ev(7, kNetworkingEvent, 1)});
        const std::vector<uint8_t> bytes = game.Build();
        return std::string(bytes.begin(), bytes.end());
    }

    ProcessOutcome Run(const TempFolder& folder, const std::string& role) const
    {
        return RunTwinGame(
            folder, {"QX_TWIN=network", "QX_TWIN_ROLE=" + role, "QX_TWIN_PORT=" + std::to_string(m_port)});
    }

    static std::vector<std::string> TwinLines(const std::string& out)
    {
        std::vector<std::string> lines;
        std::istringstream text(out);
        for (std::string line; std::getline(text, line);)
            if (line.rfind("twin: ", 0) == 0) lines.push_back(line.substr(6));
        return lines;
    }
};

TEST_F(NetworkTwin, TwoRunnersExchangeFramedPacketsOverLoopback)
{
    TempFolder serving, connecting;
    serving.WriteFile("game.ios", Game());
    connecting.WriteFile("game.ios", Game());
    // The client starts at the same time and tries again each step until the server is there.
    ProcessOutcome server;
    std::thread serverRun([&] { server = Run(serving, "server"); });
    const ProcessOutcome client = Run(connecting, "client");
    serverRun.join();

    EXPECT_EQ(TwinLines(server.out), (std::vector<std::string>{
                                         "server created yes",
                                         "server connect socket=1 ip=127.0.0.1",
                                         "server data id=1 size=4 ping",
                                         "server disconnect socket=1",
                                     }))
        << server.out << server.err;
    EXPECT_EQ(TwinLines(client.out), (std::vector<std::string>{
                                         "client connected succeeded=1",
                                         "client data id=0 size=4 pong",
                                     }))
        << client.out << client.err;
    EXPECT_EQ(server.status, 0) << server.err;
    EXPECT_EQ(client.status, 0) << client.err;
    EXPECT_FALSE(server.stalled || client.stalled);
}
} // namespace

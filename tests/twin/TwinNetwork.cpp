// The network scenario: two twins on loopback, one serving and one connecting (QX_TWIN_ROLE
// "server" or "client", QX_TWIN_PORT the port, bound to 127.0.0.1). Row 0 (the step event) makes
// the server on the first step, or connects with network_connect_async until the server is there;
// row 1 (the networking event) prints what each event carried and answers it: the client sends
// "ping" once connected, the server answers "pong", the client leaves on the answer and the server
// ends once it has gone. Either side gives up after a bound of steps, so a fault ends the run.
#include <cstdlib>
#include <string>

#include "Files/Base/RunFlags.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/QXKSC.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "twin/TwinScenarios.h"

// A named namespace: the twin's sources share unity batches, and their file-local helpers would
// clash.
namespace TwinNetworkScenario
{
constexpr int kGiveUpSteps = 1800; // half a minute at 60 steps a second

struct NetworkTwin
{
    bool server = std::string(std::getenv("QX_TWIN_ROLE") ? std::getenv("QX_TWIN_ROLE") : "") == "server";
    int port = std::atoi(std::getenv("QX_TWIN_PORT") ? std::getenv("QX_TWIN_PORT") : "0");
    int slot = -1; // the server, or the client's socket
    int steps = 0;
    bool connected = false;
};
NetworkTwin s_twin;

QXRValue Number(double value)
{
    return QXRValue(value);
}

QXRValue Text(const char* text)
{
    QXRValue value;
    value = text;
    return value;
}

// Sends `text` as one framed packet on a socket slot.
void SendPacket(CInstance* self, int socket, const std::string& text)
{
    const int buffer = CreateBuffer(int(text.size()), eBuffer_Format_Fixed, 1);
    std::copy(text.begin(), text.end(), GetIBuffer(buffer)->GetData());
    Twin_CallBuiltin(self, "network_send_packet",
                     {Number(socket), Number(buffer), Number(double(text.size()))});
    FreeIBuffer(buffer);
}

const RValue* MapEntry(int32_t map, const char* name)
{
    CDS_Map* found = GetDsMap(map);
    RValue key{};
    QXCreateString(&key, name);
    const MapStore* store = found ? found->Find(&key) : nullptr;
    FREE_RValue(&key);
    return store ? &store->m_value : nullptr;
}

int Whole(int32_t map, const char* name)
{
    const RValue* value = MapEntry(map, name);
    return value ? int(value->val) : -1;
}

std::string Received(int32_t map)
{
    const IBuffer* buffer = GetIBuffer(Whole(map, "buffer"));
    if (!buffer) return "<no buffer>";
    return std::string(reinterpret_cast<const char*>(buffer->GetData()), size_t(Whole(map, "size")));
}

void End(const char* why)
{
    if (why) Twin_Print("%s %s", s_twin.server ? "server" : "client", why);
    New_Room = ROOM_END_GAME;
}

void Step(CInstance* self)
{
    g_NetworkBindLoopback = true;
    if (++s_twin.steps > kGiveUpSteps) return End("gave up");
    if (s_twin.server)
    {
        if (s_twin.slot >= 0) return;
        s_twin.slot = int(
            Twin_CallBuiltin(self, "network_create_server", {Number(0), Number(s_twin.port), Number(4)}).val);
        Twin_Print("server created %s", s_twin.slot >= 0 ? "yes" : "no");
        if (s_twin.slot < 0) End(nullptr);
        return;
    }
    if (s_twin.connected) return;
    if (s_twin.slot < 0) s_twin.slot = int(Twin_CallBuiltin(self, "network_create_socket", {Number(0)}).val);
    // Refused until the other twin serves: tried again next step.
    const QXRValue result = Twin_CallBuiltin(self, "network_connect_async",
                                             {Number(s_twin.slot), Text("127.0.0.1"), Number(s_twin.port)});
    s_twin.connected = result.val >= 0;
}

void Event(CInstance* self)
{
    const int32_t map = g_HTTP_AsyncLoad;
    const int type = Whole(map, "type");
    const char* role = s_twin.server ? "server" : "client";
    switch (type)
    {
    case 1:
        Twin_Print("%s connect socket=%d ip=%s", role, Whole(map, "socket"),
                   RValue_Text(MapEntry(map, "ip")));
        return;
    case 2:
        Twin_Print("%s disconnect socket=%d", role, Whole(map, "socket"));
        return End(nullptr);
    case 3:
    {
        const std::string data = Received(map);
        Twin_Print("%s data id=%d size=%d %s", role, Whole(map, "id"), Whole(map, "size"), data.c_str());
        if (s_twin.server) return SendPacket(self, Whole(map, "id"), "pong");
        Twin_CallBuiltin(self, "network_destroy", {Number(s_twin.slot)});
        return End(nullptr);
    }
    case 4:
        Twin_Print("%s connected succeeded=%d", role, Whole(map, "succeeded"));
        if (Whole(map, "succeeded") == 1) SendPacket(self, s_twin.slot, "ping");
        return;
    default:
        Twin_Print("%s event type %d", role, type);
    }
}
} // namespace TwinNetworkScenario

void Twin_NetworkStep(CInstance* self)
{
    TwinNetworkScenario::Step(self);
}

void Twin_NetworkEvent(CInstance* self)
{
    TwinNetworkScenario::Event(self);
}

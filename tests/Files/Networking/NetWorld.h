#pragma once
// A fixture for the network: an empty socket pool bound to loopback, a captured debug console,
// and the networking events posted since the last look, each as one line of its map's keys in
// key order (a data event adds its buffer's bytes as "data=").
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Files/Buffer/BufferTable.h"
#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Networking.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Networking/qxServer.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_Map.h"
#include "support/CaptureConsole.h"
#include "support/RowCall.h"
#include "support/ScopedOverride.h"

class NetWorld : public ::testing::Test
{
protected:
    CaptureConsole m_console;
    ScopedOverride<tagIConsole*> m_csol{dbg_csol, &m_console};
    ScopedOverride<bool> m_loopback{g_NetworkBindLoopback, true};
    ScopedOverride<bool> m_broadcast{g_NetworkBroadcastLoopback, true};
    ScopedOverride<bool> m_async{g_network_async_connect, false};
    ScopedOverride<int32_t> m_timeout{g_network_connect_timeout, 50000};
    int m_port = FreePort();

    void SetUp() override
    {
        RowId("network_create_socket"); // registers the families once
        for (SocketSlot& slot : g_SocketPool)
            slot = SocketSlot{};
        HttpRequests_FreeAll();
    }
    void TearDown() override
    {
        QuitNetworkingFunctions();
        HttpRequests_FreeAll();
    }

    // The events posted since the last call (which are then dropped), oldest first.
    std::vector<std::string> Events()
    {
        std::vector<const HTTP_REQ_CONTEXT*> records;
        for (const HTTP_REQ_CONTEXT* r = g_pHttpHead; r; r = r->m_pNext)
            if (r->m_pCompletion == PB_DSMap) records.push_back(r);
        std::sort(records.begin(), records.end(), [](auto* a, auto* b) { return a->m_id < b->m_id; });
        std::vector<std::string> lines;
        for (const HTTP_REQ_CONTEXT* r : records)
        {
            const auto* event = static_cast<const AsyncMapEvent*>(r->m_pUserData);
            EXPECT_EQ(event->subtype, kNetworkingEvent);
            lines.push_back(MapLine(event->map, event->buffer));
        }
        HttpRequests_FreeAll();
        return lines;
    }

    static std::string MapLine(int32_t map, int32_t buffer)
    {
        std::string line;
        for (const char* key :
             {"buffer", "id", "ip", "other_port", "port", "size", "socket", "succeeded", "type"})
        {
            const std::string value = MapValue(map, key);
            if (value == "<none>") continue;
            if (std::string(key) == "buffer" || std::string(key) == "port" ||
                std::string(key) == "other_port")
            {
                line += std::string(key) + " ";
                continue; // varies from run to run
            }
            line += std::string(key) + "=" + value + " ";
        }
        if (IBuffer* bytes = GetIBuffer(buffer))
            line += "data=" +
                    std::string(reinterpret_cast<const char*>(bytes->GetData()), size_t(bytes->GetSize()));
        return line;
    }

    static std::string MapValue(int32_t map, const char* name)
    {
        CDS_Map* found = GetDsMap(map);
        RValue key{};
        QXCreateString(&key, name);
        const MapStore* store = found ? found->Find(&key) : nullptr;
        FREE_RValue(&key);
        if (!store) return "<none>";
        if (KIND_RValue(&store->m_value) == VALUE_STRING) return RValue_Text(&store->m_value);
        return std::to_string(int64_t(store->m_value.val));
    }

    int Server(int kind, int maxClients, bool raw = false)
    {
        return int(Num(raw ? "network_create_server_raw" : "network_create_server",
                       {Real(kind), Real(m_port), Real(maxClients)}));
    }
    static int Socket(int kind) { return int(Num("network_create_socket", {Real(kind)})); }
    int Connect(int socket, const char* row = "network_connect")
    {
        return int(Num(row, {Real(socket), Str("127.0.0.1"), Real(m_port)}));
    }
    static int Send(int socket, const std::string& bytes, const char* row = "network_send_packet")
    {
        return int(Num(row, {Real(socket), Real(BufferOf(bytes)), Real(double(bytes.size()))}));
    }
    // A plain client socket on the server's port, outside the pool.
    int RawPeer() const
    {
        const int peer = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(m_port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return peer;
    }
    static std::string ReadSome(int descriptor)
    {
        pollfd watch{descriptor, POLLIN, 0};
        if (poll(&watch, 1, 5000) <= 0) return std::string();
        char bytes[256];
        const ssize_t got = read(descriptor, bytes, sizeof bytes);
        return got > 0 ? std::string(bytes, size_t(got)) : std::string();
    }
    static int ClientCount(int serverSlot) { return g_SocketPool[serverSlot].server->m_ClientCount; }

    // Steps the network until `done` holds, waiting on the descriptors between steps; false when
    // it never does (a bound so a fault fails instead of hanging).
    static bool StepUntil(const std::function<bool()>& done)
    {
        for (int round = 0; round < 5000; ++round)
        {
            ProcessNetworking();
            if (done()) return true;
            poll(nullptr, 0, 1);
        }
        return false;
    }

    // A port nothing listens on right now.
    static int FreePort()
    {
        const int probe = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        close(probe);
        return ntohs(address.sin_port);
    }

    // A buffer holding `bytes`; its index.
    static int BufferOf(const std::string& bytes)
    {
        const int index = CreateBuffer(int(bytes.size()), eBuffer_Format_Fixed, 1);
        std::copy(bytes.begin(), bytes.end(), GetIBuffer(index)->GetData());
        return index;
    }

    static std::string Framed(const std::string& payload, uint32_t announced)
    {
        std::string bytes(12, '\0');
        Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()), kPacketMagic);
        Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()) + 4, kPacketHeaderSize);
        Wire_PutWord(reinterpret_cast<uint8_t*>(bytes.data()) + 8, announced);
        return bytes + payload;
    }
    static std::string Framed(const std::string& payload)
    {
        return Framed(payload, uint32_t(payload.size()));
    }
    // One WebSocket frame: the first byte (FIN and opcode), the length, and the payload, masked
    // with a fixed key when `masked`.
    static std::string WSFrame(uint8_t first, const std::string& payload, bool masked = false)
    {
        std::string frame(1, char(first));
        const size_t n = payload.size();
        const char maskBit = masked ? char(0x80) : 0;
        if (n < 126)
            frame += char(maskBit | char(n));
        else if (n < 65536)
            frame += std::string{char(maskBit | 126), char(n >> 8), char(n)};
        else
        {
            frame += char(maskBit | 127);
            for (int shift = 56; shift >= 0; shift -= 8)
                frame += char(uint64_t(n) >> shift);
        }
        if (!masked) return frame + payload;
        const char key[4] = {0x11, 0x22, 0x33, 0x44};
        frame.append(key, 4);
        for (size_t i = 0; i < n; ++i)
            frame += char(payload[i] ^ key[i % 4]);
        return frame;
    }
    // Reads until the other side closes the connection; false when it stays open 5 s without a
    // byte. What was read goes to `bytes`.
    static bool ReadUntilClosed(int descriptor, std::string* bytes = nullptr)
    {
        char chunk[4096];
        for (;;)
        {
            pollfd watch{descriptor, POLLIN, 0};
            if (poll(&watch, 1, 5000) <= 0) return false;
            const ssize_t got = read(descriptor, chunk, sizeof chunk);
            if (got <= 0) return true; // closed, or reset
            if (bytes) bytes->append(chunk, size_t(got));
        }
    }
};

#pragma once
// A remote-debugger client for tests, written from the protocol alone (it uses none of the
// runner's debugger code): a TCP connection to 127.0.0.1, the engine handshake, debugger packets
// out and replies in. The runner answers inside its frames, so every wait calls `pump` (one
// frame, say) between polls when one is given; a client on a thread of its own waits on the
// socket alone. A wait gives up after ten seconds (a test failure, never a timing).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DebugClient
{
public:
    DebugClient() = default;
    ~DebugClient() { Close(); }
    DebugClient(const DebugClient&) = delete;
    DebugClient& operator=(const DebugClient&) = delete;

    // Connects and completes the handshake. False on any fault.
    bool Connect(int port, const std::function<void()>& pump = {});
    // Connects without the handshake (the greeting is still waited for).
    bool ConnectRaw(int port);
    void Close();

    // A packet: magic, 44, total length, `command`, then `data`.
    bool Send(uint32_t command, const std::vector<uint8_t>& data = {});
    bool SendBytes(const std::vector<uint8_t>& bytes);
    // One reply whole (magic, length, the rest), or an empty vector after the wait.
    std::vector<uint8_t> Receive(const std::function<void()>& pump = {}, int timeoutMs = 10000);
    // Whether any reply byte arrives while `pump` runs `rounds` times.
    bool Quiet(const std::function<void()>& pump, int rounds);

    int m_fd = -1;

private:
    bool ReadExactly(uint8_t* out, size_t size, const std::function<void()>& pump, int timeoutMs);
};

// Little-endian request data.
struct DebugRequest
{
    std::vector<uint8_t> bytes;
    DebugRequest& U32(uint32_t value);
    DebugRequest& U64(uint64_t value);
    DebugRequest& F64(double value);
    // A debugger string: u32 n and n bytes, the terminating 0 counted.
    DebugRequest& Text(const std::string& text);
    DebugRequest& Raw(const std::vector<uint8_t>& more);
};

// Reads a reply's fields in order; a read past the end gives zeros and sets `overrun`.
struct DebugReply
{
    std::vector<uint8_t> bytes;
    size_t at = 0;
    bool overrun = false;
    explicit DebugReply(std::vector<uint8_t> b, size_t start = 0) : bytes(std::move(b)), at(start) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    float F32();
    double F64();
    // A counted string written by the runner: u32 length + 1, the text, a 0 byte.
    std::string Text();
    size_t Left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
};

// A port on 127.0.0.1 that nothing listens on at the moment of asking.
int DebugFreePort();

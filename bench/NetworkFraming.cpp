// The stream receive path: framed packets read from a socket, cut apart and turned into data
// events (a buffer and a map each, dropped again after each round), against reading the same
// bytes and copying each payload into a vector of its own. Then framed sends and the receive
// path over loopback TCP against raw write and read of the same bytes. Payloads of 1 KiB and
// 60 KiB; each round moves about 120 KiB. Prints MB/s and each case's time as a ratio to its
// baseline (expect the receive path within a few times the plain copy: it also makes a buffer and
// a map per packet).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/IO/HttpRequests.h"
#include "Files/Networking/Network_Pool.h"
#include "Files/Networking/Network_Wire.h"
#include "Files/Networking/Sockets/qxSocket.h"
#include "Files/Run/Run_Events.h"
#include "bench/support/BenchMain.h"

namespace
{
constexpr size_t kRoundBytes = 120 * 1024;

size_t PacketsPerRound(size_t payload)
{
    const size_t count = kRoundBytes / (payload + kPacketHeaderSize);
    return count > 0 ? count : 1;
}

std::vector<uint8_t> Stream(size_t payload)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < PacketsPerRound(payload); ++i)
    {
        const size_t at = bytes.size();
        bytes.resize(at + kPacketHeaderSize + payload, uint8_t(i));
        Wire_PutWord(bytes.data() + at, kPacketMagic);
        Wire_PutWord(bytes.data() + at + 4, kPacketHeaderSize);
        Wire_PutWord(bytes.data() + at + 8, uint32_t(payload));
    }
    return bytes;
}

void WriteAll(int descriptor, const uint8_t* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t sent = write(descriptor, data, size);
        if (sent <= 0) return;
        data += sent;
        size -= size_t(sent);
    }
}

// A connected pair: a socket pair, or loopback TCP.
void Pair(bool tcp, int (&ends)[2])
{
    if (!tcp)
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, ends);
        for (const int end : ends)
        {
            const int size = 1 << 20;
            setsockopt(end, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
            setsockopt(end, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        return;
    }
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    listen(listener, 1);
    ends[0] = socket(AF_INET, SOCK_STREAM, 0);
    connect(ends[0], reinterpret_cast<sockaddr*>(&address), sizeof address);
    ends[1] = accept(listener, nullptr, nullptr);
    close(listener);
    const int on = 1;
    for (const int end : ends)
        setsockopt(end, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The receive path: the packets of a round become data events, which are then dropped.
void Framed(benchmark::State& state, bool tcp)
{
    const size_t payload = size_t(state.range(0));
    const std::vector<uint8_t> bytes = Stream(payload);
    int ends[2];
    Pair(tcp, ends);
    qxSocket receiver(ends[0], eSocketType_TCP, false);
    receiver.AllocateBuffer(65536);
    qxSocket sender(ends[1], eSocketType_TCP, false);
    const std::vector<uint8_t> one(payload, 7);
    for (auto _ : state)
    {
        size_t received = 0;
        if (tcp)
            for (size_t i = 0; i < PacketsPerRound(payload); ++i)
                sender.SendPacket(one.data(), int(payload));
        else
            WriteAll(ends[1], bytes.data(), bytes.size());
        while (received < bytes.size())
        {
            const int waiting = receiver.Peek();
            if (waiting == 0) continue;
            received += size_t(waiting);
            receiver.ReadAndProcessDataStream(nullptr);
        }
        HttpRequests_FreeAll();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// The baseline: the same bytes written raw, read, and each payload copied into a vector.
void Plain(benchmark::State& state, bool tcp)
{
    const size_t payload = size_t(state.range(0));
    const std::vector<uint8_t> bytes = Stream(payload);
    int ends[2];
    Pair(tcp, ends);
    std::vector<uint8_t> in(bytes.size());
    for (auto _ : state)
    {
        WriteAll(ends[1], bytes.data(), bytes.size());
        size_t received = 0;
        while (received < bytes.size())
        {
            const ssize_t got = read(ends[0], in.data() + received, in.size() - received);
            if (got > 0) received += size_t(got);
        }
        for (size_t at = 0; at < in.size(); at += kPacketHeaderSize + payload)
        {
            std::vector<uint8_t> copy(in.begin() + long(at + kPacketHeaderSize),
                                      in.begin() + long(at + kPacketHeaderSize + payload));
            benchmark::DoNotOptimize(copy.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    close(ends[0]);
    close(ends[1]);
}

void Receive_Path(benchmark::State& state)
{
    Framed(state, false);
}
void Receive_Copy(benchmark::State& state)
{
    Plain(state, false);
}
void Loopback_Framed(benchmark::State& state)
{
    Framed(state, true);
}
void Loopback_Raw(benchmark::State& state)
{
    Plain(state, true);
}

BENCHMARK(Receive_Path)->Arg(1024)->Arg(60 * 1024);
BENCHMARK(Receive_Copy)->Arg(1024)->Arg(60 * 1024);
BENCHMARK(Loopback_Framed)->Arg(1024)->Arg(60 * 1024);
BENCHMARK(Loopback_Raw)->Arg(1024)->Arg(60 * 1024);
} // namespace

int main(int argc, char** argv)
{
    // The events' maps and buffers are freed with their records, as in the runner (which
    // installs these at start-up); without them every round's maps and buffers would stay, and
    // the tables' lowest-free-slot searches would lengthen run after run.
    Run_InstallAsyncHooks();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    std::printf("\nframed time / plain time (above 1: the framed path is slower)\n");
    for (const char* size : {"/1024", "/61440"})
    {
        const double receive =
            reporter.Ratio(std::string("Receive_Path") + size, std::string("Receive_Copy") + size);
        const double loopback =
            reporter.Ratio(std::string("Loopback_Framed") + size, std::string("Loopback_Raw") + size);
        if (receive > 0) std::printf("receive path %-7s %5.2f\n", size + 1, receive);
        if (loopback > 0) std::printf("loopback     %-7s %5.2f\n", size + 1, loopback);
    }
    return 0;
}

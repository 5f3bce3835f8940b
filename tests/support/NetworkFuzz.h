#pragma once
// One input of the network fuzz target: what a peer may send, fed in pieces to the routines that
// read it, on sockets without descriptors (so nothing reaches the system): the packet cutter and
// the data events it makes, the WebSocket frame reader followed by the cutter, a WebSocket
// server's reading of upgrade requests, the reliable-datagram filter, the remote debugger's
// packets with their requests, and its expression packages (read, checked and patched; a peer's
// code is never run).
//   byte 0: bits 0-2 the routine (0 packets, 1 frames, 2 upgrade request, 3 reliable datagrams,
//           4 debugger packets, 5 expression packages; 6 and 7 as 4 and 5);
//           bit 3 a variant (frames: a server's client; requests: a framed server; debugger
//           packets: the newer data layout; packages: one break condition).
//   byte 1: the piece size (0: the rest in one piece; datagrams are pieces too; debugger packets
//           are cut by their own length words, and packages read one after another).
//   the rest: the bytes received.
// The libFuzzer target and the normal suite's seeded mutation test run it.
#include <cstddef>
#include <cstdint>
#include <vector>

void NetworkFuzz_One(const uint8_t* data, size_t size);
// Seeds covering each routine's main paths.
std::vector<std::vector<uint8_t>> NetworkFuzz_Seeds();

#pragma once
// One input of the network fuzz target: what a peer may send, fed in pieces to the routines that
// read it, on sockets without descriptors (so nothing reaches the system): the packet cutter and
// the data events it makes, the WebSocket frame reader followed by the cutter, a WebSocket
// server's reading of upgrade requests, and the reliable-datagram filter.
//   byte 0: bits 0-1 the routine (0 packets, 1 frames, 2 upgrade request, 3 reliable datagrams);
//           bit 2 a variant (frames: a server's client; requests: a framed server).
//   byte 1: the piece size (0: the rest in one piece; datagrams are pieces too).
//   the rest: the bytes received.
// The libFuzzer target and the normal suite's seeded mutation test run it.
#include <cstddef>
#include <cstdint>
#include <vector>

void NetworkFuzz_One(const uint8_t* data, size_t size);
// Seeds covering each routine's main paths.
std::vector<std::vector<uint8_t>> NetworkFuzz_Seeds();

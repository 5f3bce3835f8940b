#pragma once
// CRC-32 (reflected polynomial 0xEDB88320, as zlib and PNG) of texts and byte runs, used to
// hash names and keys. Every function starts from the register 0xFFFFFFFF (or the given start
// value, for chaining) and returns the register without the final inversion, so the usual
// published CRC-32 is the bitwise inverse of the result.
#include <array>
#include <cstdint>

// Entry i: i shifted right eight times, each shift followed by an XOR with the polynomial when
// the bit shifted out was 1. Valid from program start.
extern std::array<uint32_t, 256> g_crcTable;
extern bool g_crcTableInitialised;

// Builds the table once (later calls do nothing) and sets g_crcTableInitialised.
void InitFastCRC();
// Recomputes every table entry bit by bit; false at the first mismatch.
bool CheckFastCRC();

// Over the bytes of a zero-terminated text, terminator excluded.
uint32_t CalcCRC(const char* text);
uint32_t CalcCRC(const char* text, uint32_t start);
// Over `length` bytes; 0xFFFFFFFF (or `start`) when length is 0 or less.
uint32_t CalcCRC(const void* data, int length);
uint32_t CalcCRC(const void* data, int length, uint32_t start);
// A char pointer with a length would silently pick the text-and-start form; pass the bytes
// as `const void*` instead.
uint32_t CalcCRC(const char* data, int length) = delete;
// Over the value's bytes, least significant first.
uint32_t CalcCRC(int32_t value);
uint32_t CalcCRC(uint64_t value);
// As CalcCRC(text); 0xFFFFFFFF for a null text.
uint32_t CalcCRC_string(const char* text);

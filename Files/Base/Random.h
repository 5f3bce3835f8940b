#pragma once
// The engine's pseudo-random generator (WELL512a over sixteen 32-bit words, seeded from a
// linear congruential sequence) and the byte-text / 16-bit-text conversions.
// Game thread only: the generator has no lock.
#include <cstdint>

// The last seed given to InitRandom (0 before any); read back by random_get_seed.
extern uint32_t g_nRandSeed;
// Index of the current state word, 0 to 15; runs downwards as words are drawn.
extern int g_RndIndex;

// Stores the seed and refills the state; returns the seed. At program start the generator
// already holds what InitRandom(0) gives.
uint32_t InitRandom(uint32_t seed);
// True selects the older tempering mask from the next draw on.
void ChangeToOldPoly(bool flag);
// The next 32-bit word.
uint32_t QXRandom();
// The next word modulo |n| (0 to |n| - 1), |n| taken in unsigned arithmetic so INT_MIN works.
// For n = 0 the word is drawn and 0 returned.
int32_t QXRandom(int32_t n);
// The next word with bit 31 cleared (0 to 2147483647).
int32_t iQXRandom();
// The next word x 2^-32 (in [0, 1)), times x.
double fQXRandom(double x);

// A new 16-bit text on the engine heap (free with MemoryManager::Free): each byte widened with
// its sign (0x80..0xFF become 0xFF80..0xFFFF), then a 16-bit zero. Null for a null text.
uint16_t* ASCIIToUnicode(const char* text);
// A new byte text on the engine heap (free with MemoryManager::Free): the low byte of every
// unit up to the 16-bit terminator, then a zero byte. Null for a null text.
char* UnicodeToASCII(const uint16_t* text);

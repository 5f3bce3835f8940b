#pragma once
// The data file's code tables: the string table ("STRG"), the code entries ("CODE"), the
// variable references ("VARI") and the function references ("FUNC"). VARI and FUNC tie the
// names used by bytecode to the runtime's ids by patching the bytecode in place.
//
// "STRG": a count, then that many text offsets (0 = none).
// "CODE": a count n, then n offsets of code entries {name offset, bytecode length, then in the
// older layout the bytecode at byte 8; in the newer layout (file version above 14) byte 12 holds
// the bytecode's signed offset from that field and byte 16 is non-zero for an entry that shares
// its parent's bytecode}.
// "VARI", newer layout: global count, instance count (0 means 2), largest local count, then
// 20-byte entries {name, scope kind, variable id, reference count, first reference}; older
// layout: 12-byte entries {name, reference count, first reference} to the end of the payload.
// "FUNC", newer layout: a count n, n 12-byte entries {name, reference count, first reference},
// then the local-variable names; older layout: 12-byte entries to the end of the payload.
//
// Reference chains: each entry's references form a chain through the bytecode. A variable
// reference is the word 4 bytes after the reference offset: its top 5 bits are kept and the low
// 27 bits receive the variable id; its low 28 bits (newer layout) or 29 bits (older), signed,
// were the distance to the next reference. A function reference is the word at the reference
// offset (newer layout) or 4 bytes after it (older): the whole word was the signed distance and
// receives the function id. Every reference word lies in the payload of a CODE chunk or of a
// chunk that no reader keeps anything of (DAFL, HELP, RASP, PSPS, STAT), the walk stops after the
// entry's reference count, and one chunk's counts together may not pass a quarter of the file's
// bytes (every reference is a word of its own).
//
// Main thread, during the pre-scan (STRG, VARI, CODE) and the full load (CODE, FUNC).
#include <cstdint>

#include "Files/Code/CodeChunks.h" // what the loaders fill

struct WadReader;
struct WadChunk;
// The "VARI" payload (file offset) and its length in 32-bit words.
extern uint64_t g_VariableTable;
extern int32_t g_VariableTableSize;

// The old opcode (0-31, bits 24-28 of an instruction word) to the current opcode set.
extern const uint8_t g_OldToNewOpcode[32];

// Forgets an earlier file's code tables (the start of a pre-scan).
void CodeTables_Reset();

// Pre-scan readers. Each prints its progress line on the start-up console ("Code_Load()\n",
// "ID_STRG\n", "VARI_Load()\n") and fails on damage (the reader holds the fault).
// CODE: keeps the count and offset table; every entry (8 bytes, 20 in the newer layout) must lie
// inside the file. A chunk with entries makes the file a bytecode game (g_fCompiledToVM).
bool Code_Load(WadReader& wad, const WadChunk& chunk);
// STRG: keeps the count and table; every text must be NUL-terminated inside the file.
bool STRG_Load(WadReader& wad, const WadChunk& chunk);
// VARI: a payload of 31 bytes or less empties the variable tables and is not an error.
// Otherwise sizes the variable tables from the counts (newer layout, printing "got %d global
// variables\n", "got %d instance variables\n", "got %d local variables\n"), resolves every name
// (Code_Variable_Find_Set with the entry's kind and id in the newer layout, Code_Variable_Find
// in the older) and patches its reference chain. A name that cannot be resolved fails the load.
bool VARI_Load(WadReader& wad, const WadChunk& chunk);

// Full-load readers.
// CODE: older layout: every instruction of every entry gets its opcode from g_OldToNewOpcode;
// an old comparison (17-22) becomes opcode 21 with the comparison kind (old opcode - 16) in bits
// 8-15. Both layouts: an entry's code must lie inside the file. Nothing else is changed.
bool Code_Patch(WadReader& wad, const WadChunk& chunk);
// After the full load (every reference chain patched): each code entry of a bytecode game must
// have a name that is 0 or a text inside the file, code of whole words, every instruction's operand inside
// it, every branch and environment target and the entry's offset inside its function an instruction start
// within [0, length]. False with "chunk CODE: record <n>: <fault> at offset <o>" in `error`.
bool Code_CheckBytecode(uint8_t* file, uint64_t length, char* error, size_t errorSize);
// FUNC: resolves every name with Code_Function_Find and patches its chain; in the newer layout
// then reads the local-variable names. A name that cannot be resolved fails the load.
bool FUNC_Load(WadReader& wad, const WadChunk& chunk);

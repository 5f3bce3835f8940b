#pragma once
// The data file's code tables as the script core reads them: whether the file carries bytecode,
// its code entries, its string table and the largest local count. The data-file loader
// (Files/Run/CodeTables) fills them. Main thread only.
#include <cstdint>

#include "Files/Code/RefString.h"

// The data file carries a "CODE" chunk with at least one entry: its code blocks are bytecode,
// and the compiled-code table is not bound for the run.
extern bool g_fCompiledToVM;
// The largest number of locals a function of the data file declares ("VARI", newer layout).
extern int32_t g_nLocalVariables;
// The "CODE" chunk's entry count and the file offset of its offset table; 0 when the file has none.
extern int32_t g_CodeEntryCount;
extern uint64_t g_CodeOffsetTable;
// The string table: its count and the file offset of its offset table; 0 when there is none.
extern int32_t g_QXStringCount;
extern uint64_t g_QXStringTable;

// Entry `index` of the string table (a text in the loaded data file), null outside the table or
// for an entry without text.
const char* Code_StringTableText(int32_t index);
// The counted string of string-table entry `index` that every push of it shares (made on first
// use, held by the table): one reference more for the caller. Null outside the table. A string
// left on the value stack by a raised error thus costs a count, never a lost record.
RefString* Code_StringTableRecord(int32_t index);
// Drops the table's references to those strings (the start of a new load); a record still held
// elsewhere keeps the table's reference until Code_StringTableReleaseKept.
void Code_StringTableRelease();
// Drops the references kept for records still held when their table was dropped: the game's end,
// once its values are freed (what still holds one then keeps it alive on its own).
void Code_StringTableReleaseKept();
// The file offset of code entry `index`, 0 outside the table.
uint64_t Code_EntryOffset(int32_t index);

// What a bytecode block takes from its code entry: the name (null for none), where its code
// lies and how long it is, the locals, the argument word and, with sub-functions, its offset
// inside its function.
struct CodeEntryView
{
    const char* name = nullptr;
    uint8_t* start = nullptr;
    int32_t size = 0;
    int32_t locals = 0;
    int32_t argumentWord = 0;
    int32_t offset = 0;
};
// Reads code entry `index` as the file holds it now. False when the table's offset, the name or
// the code's extent lies outside the file: the reference chains of later chunks write words
// wherever the file says, so a value the loader checked may have changed since.
bool Code_ReadEntry(int32_t index, CodeEntryView& view);

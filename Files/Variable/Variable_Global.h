#pragma once
// The global object's variables by id (the interpreter and the variable built-ins), the
// global-declared flags, and the scope chain walk for unqualified names in script-object
// projects. Compiled game code reaches the global object's cells directly. Main thread only.
//
// `result` must hold a valid value on entry (its old content is released); `value` is only
// read. Array index 0x80000000 (ARRAY_INDEX_NONE) means the whole value.
#include <cstdint>

#include "Files/Code/RValue.h"

class IBuffer;

// The global-declared flags: entry = variable id - 100000.
struct GlobalDeclaredFlags
{
    int32_t length = 0;
    bool* items = nullptr; // engine heap
};
extern GlobalDeclaredFlags globdecl;

// Reads global variable `id` (its cell made when missing; with `prepare` a cell that holds no
// array gets a new empty one). An unset variable named like a built-in function reads as a
// callable for that built-in. False when the global object has no slots.
bool Variable_Global_GetVar(int32_t id, int32_t arrayIndex, RValue* result, bool prepare,
                            bool secondArrayFlag);
// Writes global variable `id`; a cell that was unset gets the property flags 7 (enumerable,
// configurable, writable), any other keeps its flags.
void Variable_Global_SetVar(int32_t id, int32_t arrayIndex, RValue* value);

// The most declared-global flags kept (16M entries): ids come from code the data file holds, so
// a flag entry past this is not made.
constexpr int32_t kMaxDeclaredFlags = 1 << 24;

// 10000 declared flags, all false.
void Variable_Global_Init();
// Marks id (100000 and more) declared, growing the flags 1000 entries at a time. Ids whose
// entry would lie beyond 16M entries are ignored.
void Variable_Global_Declare(int32_t id);
// The flag of `id`; false outside the flags.
bool Variable_Global_Declared(int32_t id);
// Frees the flags (length 0).
void Variable_Global_FreeDeclared();

// The global part of the game-state save, at the buffer's position, every integer an s32 item:
// the number of globals (g_nGlobalVariables), the value of each global in the binary form
// (ValueSerialise.h) in the order of their ids 100000, 100001, ..., then the number of
// declared flags and each flag as 1 or 0. False when the buffer refused part of it.
bool Variable_Global_Serialise(IBuffer* buffer);
// Reads that form back into the global object's cells (each keeps its property flags; a cell
// that was unset gets 7) and the declared flags. Another number of
// globals raises "Save game format has changed" (nothing is read). A flag count of 0 frees the
// flags; one below 0, past 16M or past what the bytes left can hold leaves them as they were.
void Variable_Global_DeSerialise(IBuffer* buffer);

// The scope chain walk from g_pScopeHead through each object's previous-object link, skipping
// objects without slots. Get: the first object whose cell holds a set value (an accessor runs
// its getter); else a built-in function's callable of that name; else unset and false.
bool Variable_Scope_GetVar(int32_t id, int32_t arrayIndex, RValue* result, bool unused1, bool unused2);
// Set: into the first object whose cell holds a set value (an accessor runs its setter), else
// into the chain's first object; a cell that was unset gets the flags 7.
void Variable_Scope_SetVar(int32_t id, int32_t arrayIndex, RValue* value);
// Delete: the first object holding a set value decides: false when the value is not
// configurable, else the cell becomes unset and true. True when no object holds it.
bool Variable_Scope_DeleteVar(int32_t id, int32_t arrayIndex);

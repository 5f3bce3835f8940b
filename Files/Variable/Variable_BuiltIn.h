#pragma once
// The built-in variable table: variables the runtime provides (x, speed, room, argument0 ...),
// each a row binding a name to a getter and an optional setter. A variable id below 10000 is a
// row index. The families register their rows at start-up, before any script runs; the table
// only changes again at shut-down. Main thread only.
#include <cstdint>

#include "Platform/HashMap.h"

struct RValue;
class CInstance;

// Getter and setter of a row: (self, array index or 0x80000000 for none, value). A getter fills
// the value it is handed (unset on entry); a setter only reads it. True when the access was
// carried out.
using BuiltinVariableAccessor = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

struct BuiltinVariableEntry
{
    char* name; // engine-heap copy owned by the table, null for an empty row
    BuiltinVariableAccessor getter;
    BuiltinVariableAccessor setter; // null for a read-only variable
    bool settable;                  // a setter is present
};

constexpr int32_t kMaxBuiltinVariables = 500;
// Ids below this are script-side built-ins, ids from 10000 on are script variables.
constexpr int32_t kFirstScriptVariableId = 10000;

extern BuiltinVariableEntry builtin_variables[kMaxBuiltinVariables];
extern int32_t builtin_numb;
// The first global row; every lower id is an instance row. Set when the global rows start.
extern int32_t g_nStartGlobalVariables;
// Name -> row index; keys are the texts handed to Variable_BuiltIn_Add (program literals).
extern CHashMap<const char*, int, 7>* g_builtinVarLookup;

// Appends a row (name copied; the name pointer itself keys the index, so it must outlive the
// table). A 501st row is refused with "INTERNAL ERROR: Adding too many variables". A name
// registered twice is found as the newer row; the older stays reachable by id.
void Variable_BuiltIn_Add(const char* name, BuiltinVariableAccessor getter, BuiltinVariableAccessor setter);
// The row index of `name`, -1 when no row has it.
int32_t Variable_BuiltIn_Find(const char* name);
// The row's name, "<unknown built-in variable>" outside the table. Valid while the row lives.
const char* Variable_BuiltIn_Find_Name(int32_t id);
// The row of `id`, null when the id names no row in use.
inline BuiltinVariableEntry* Variable_BuiltIn_Row(int32_t id)
{
    return (id >= 0 && id < builtin_numb) ? &builtin_variables[id] : nullptr;
}

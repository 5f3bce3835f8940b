#pragma once
// Variable names and ids. Script code names variables by id: a script variable's id is
// 100000 + its slot in the instance-name table, and the same id keys the variable in every
// object. Main thread only.
#include <cstdint>

#include "Platform/HashMap.h"

// A growable array of name pointers (engine-heap copies).
struct cARRAY_OF_POINTERS
{
    int32_t length = 0;     // entries allocated
    int32_t count = 0;      // entries in use
    int32_t growStep = 8;   // entries added when full
    char** items = nullptr; // null entries are empty slots
};

extern cARRAY_OF_POINTERS g_VarNamesGlobal;
extern cARRAY_OF_POINTERS g_VarNamesInstance; // entry s has id 100000 + s
extern cARRAY_OF_POINTERS g_VarNamesLocal;
// Name -> id of every name of the instance-name table (texts compared, not only hashed).
extern CHashMap<const char*, int, 7>* g_instanceVarLookup;
// Variable counts of the data file.
extern int32_t g_nInstanceVariables;
extern int32_t g_nGlobalVariables;

constexpr int32_t kScriptVariableIdBase = 100000;

// Prepares the tables for a data file: `globalCount` and `instanceCount` entries allocated
// (none when 0), all names dropped, a new empty lookup.
void Code_Variable_Init(int32_t globalCount, int32_t instanceCount, int32_t localCount);
// The id the lookup holds for the name, -1 when it has none. The object is not used.
int32_t Code_Variable_Find_Slot_From_Name(const void* object, const char* name);
// As above, giving a new name the first empty slot of the instance-name table (or a new one
// at its end). The object is not used.
int32_t Code_Variable_FindAlloc_Slot_From_Name(const void* object, const char* name);

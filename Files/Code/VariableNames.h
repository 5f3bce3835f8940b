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

struct WadReader;
struct WadChunk;

// Names that the data file marks as built-in without a match take ids from here up.
constexpr int32_t kUnmatchedBuiltinIdBase = 1000000;
// Slots of the instance-name table that Code_Variable_Find_Set writes; a larger index is
// mapped in the lookup only.
constexpr int32_t kMaxNamedSlot = 899999;

// Scope kinds of the data file's variable list and of name queries.
constexpr int32_t VARIABLE_SCOPE_SELF = -1;
constexpr int32_t VARIABLE_SCOPE_GLOBAL = -5;
constexpr int32_t VARIABLE_SCOPE_BUILTIN = -6; // a name the data file marks as built-in
constexpr int32_t VARIABLE_SCOPE_LOCAL = -7;
constexpr int32_t VARIABLE_SCOPE_STATIC = -16;

// Scope argument of New_Code_Variable_Find.
enum EVariableType : int32_t
{
    eVariableType_Instance = 0, // 0 and 1 search the name lookup
    eVariableType_Global = 1,
    eVariableType_StringTable = 2, // the data file's string table (while bytecode runs)
    eVariableType_All = 4,
};

// Set while the general header is read: the loaded data file uses the sub-function layout
// (file version above 14). Names of ids come from the instance-name table only then.
extern bool g_subFunctionsOption;

// The flat name list: position p has id 100000 + p. Names are engine-heap copies kept for
// the run.
extern char** VarNames;
extern int32_t VarNumb;
// The id of `name` in the flat list, appending it when absent.
int32_t Variable_FindName(const char* name);
// As Variable_FindName without appending; -1 when absent.
int32_t Variable_FindNameNoAlloc(const char* name);
// The flat list's name of `id` (valid for the run), "<unknown variable>" outside the list.
const char* Variable_GetName(int32_t id);
// The built-in variable row of `name` when there is one, else Variable_FindName.
int32_t Code_Variable_Find(const char* name);
// Empties the flat list for a new game; its names stay valid for the run.
void Variable_ResetNames();

// Registers one entry of the data file's variable list (or of the compiled-code binding) and
// returns its id; -1 when the entry cannot be registered (a negative index outside scope -6),
// which the loader reports as "Error on load\nUnable to find variable %s\n".
//  - scope -1, -5, -16: slot `index` (0 to kMaxNamedSlot) of the instance-name table gets the
//    name, the table growing to index + 1, and the lookup maps it to 100000 + index; a larger
//    index is mapped in the lookup only.
//  - scope -6: a global name's position, else the lookup's id, else the built-in row, else the
//    name registered as above under 1000000 + index (a negative index in the lookup only).
//  - any other scope: 100000 + index, nothing registered.
int32_t Code_Variable_Find_Set(const char* name, int32_t scope, int32_t index);
// The id the lookup holds for `name`, -1 when it has none.
int32_t Code_Variable_Find_Slot_From_Local_Name(const char* name);
// The position of `name` among the global names, -1 when absent.
int32_t Code_Variable_Find_Slot_From_Global_Name(const char* name);
// The id of a name for the debugger: the built-in row, then (scopes 0, 1 and 4) the lookup's
// id; -1 otherwise. The string-table search of scopes 2 and 4 applies only while bytecode runs.
int32_t New_Code_Variable_Find(const char* name, int32_t scope);

// Names of ids, for messages and the debugger. The texts are static or owned by the tables
// (valid while the tables keep them); the caller never frees them.
// Below 100000 the built-in variable's name; otherwise Variable_GetName_Scope.
const char* Code_Variable_Find_Name(const char* functionName, int32_t scope, int32_t id);
// The name of a script-variable id as seen from `scope` inside the function `functionName`
// (locals for scopes -7 and -12); "<unknown variable>" when it has none.
const char* Variable_GetName_Scope(const char* functionName, int32_t scope, int32_t id);

// Local-variable names of one function; every text an engine-heap copy (a name may be null).
struct LocalVariableNames
{
    char* functionName;
    int32_t count;
    char** names;
};
extern LocalVariableNames* g_localVariableNamesForFunctions;
extern int32_t g_numFunctionsForLocalVars;
// Reads the local-variable block that starts `at` bytes into the FUNC chunk's payload:
// int32 function count, then per function an int32 local count, the uint32 file offset of its
// name and that many (int32 index, uint32 name offset) pairs; offset 0 means no text. Counts
// are checked against the bytes left in the chunk and every text against the file. On success
// the records replace the old ones; on a fault the reader holds it (naming the chunk), the old
// records stay and the result is false.
bool Code_Variable_Read_Local_Names(WadReader& wad, const WadChunk& chunk, uint64_t at);
// The game's end: the name lookup, the global and instance name tables, the flat list, every
// kept name and the functions' local names are released (later lookups find nothing until a
// load registers names again).
void FINALIZE_Code_Variable();

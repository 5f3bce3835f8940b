#pragma once
// The built-in variable table: variables the runtime provides (x, speed, room, argument0 ...),
// each a row binding a name to a getter and an optional setter. A variable id below 10000 is a
// row index. The families register their rows at start-up, before any script runs; the table
// only changes again at shut-down. Main thread only.
//
// Each family of accessors lives in its own file and ends in a table of rows; the start-up
// registers them in the fixed order of the variable ids (instance rows 0-88, then the global
// rows from g_nStartGlobalVariables, then the platform rows).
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
// The row index of `name` (the texts compared, not only their hashes), -1 when no row has it.
int32_t Variable_BuiltIn_Find(const char* name);
// The row's name, "<unknown built-in variable>" outside the table. Valid while the row lives.
const char* Variable_BuiltIn_Find_Name(int32_t id);
// The row of `id`, null when the id names no row in use.
inline BuiltinVariableEntry* Variable_BuiltIn_Row(int32_t id)
{
    return (id >= 0 && id < builtin_numb) ? &builtin_variables[id] : nullptr;
}

// What the table and its rows ask of the modules above them; g_BuiltinVariableHooks starts as
// Default(), and start-up installs the run's (Run_InstallHooks).
struct BuiltinVariableHooks
{
    // Registers the platform family's rows after the global rows.
    void (*addPlatformRows)() = nullptr;
    // The `room` setter: asks for room `room` as room_goto does; true when asked.
    bool (*gotoRoom)(int32_t room) = nullptr;

    // No platform rows; setting `room` does nothing (false).
    static BuiltinVariableHooks Default();
};
extern BuiltinVariableHooks g_BuiltinVariableHooks;

// Module start-up: empties the table and the name index, then registers the instance rows and
// the global rows (215 rows in all).
void INITIALIZE_Variable_BuiltIn();
// The 89 instance rows, in id order.
void InitLocalVariables();
// Sets g_nStartGlobalVariables to the count, registers the 120 global rows in id order, then the
// platform family's six rows (g_BuiltinVariableHooks.addPlatformRows).
void InitGlobalVariables();
// Diagnostic: writes "vnames.txt" in the current directory, one line per row in id order, the
// name followed by "*" for a read-only row. Nothing when the file cannot be opened.
void CreateNameFile();

// One row of a family's table: the name (a program literal), the getter and the setter (null for
// a read-only variable).
struct BuiltinVariableRow
{
    const char* name;
    BuiltinVariableAccessor getter;
    BuiltinVariableAccessor setter;
};

struct BuiltinVariableFamily
{
    const BuiltinVariableRow* rows;
    int32_t count;
};

// The families: script arguments and value constants; instance position, motion, flags, alarms,
// depth and layer; the room, its backgrounds and views; instance sprite, image, mask, bounding
// box, path and timeline; instance physics; game state, input, time, events and environment.
extern const BuiltinVariableFamily g_ArgumentVariables;
extern const BuiltinVariableFamily g_InstanceVariables;
extern const BuiltinVariableFamily g_RoomVariables;
extern const BuiltinVariableFamily g_SpriteVariables;
extern const BuiltinVariableFamily g_PhysicsVariables;
extern const BuiltinVariableFamily g_GameVariables;

// The working directory: the game file's folder with its separator, set once before the game
// starts (engine heap, owned here; null until set).
extern char* g_pWorkingDirectory;
// Sets g_pWorkingDirectory from g_pGameFileName unless it is set: the path up to and including
// its last '/' (else its last '\'), announced on the start-up console; "" when the path has no
// separator (or there is no game file).
void SetWorkingDirectory();
// Frees the working directory and forgets it.
void FreeWorkingDirectory();

// The reader of instance_id[n]: the id of entry n (from 0) of the running room's active list,
// marked and deactivated entries not yet moved included; -4 (noone) for a negative n, no room, or
// n not below the active list's count. instance_id_get answers through it.
bool GV_InstanceId(CInstance* self, int32_t arrayIndex, RValue* result);

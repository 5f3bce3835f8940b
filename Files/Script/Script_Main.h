#pragma once
// The script table: one slot per entry of the data file's script chunk, each a script or empty.
// A script's number is its slot and its id 100000 + the number. Also the global-initialisation
// and game-end code lists of the data file, the preparation that binds and initialises the
// scripts, and running a script by number or id. Main thread only.
#include <cstdint>

#include "Files/Instance/ObjectBase.h"
#include "Files/Script/Script_Class.h"

struct RValue;
class CInstance;
struct WadReader;
struct WadChunk;

// An argument array: `length` contiguous values.
struct DynamicArrayOfRValue
{
    int32_t length;
    RValue* items;
};

// The table: slots, the scripts (null for an empty slot) and engine-heap copies of their names.
extern int32_t Script_Main_number;
extern CScript** Script_Main_items;
extern char** Script_Main_names;

// The data file's global-initialisation ("GLOB") and game-end ("VTEN") code lists: rows of the
// compiled-code table, engine-heap copies made by their chunk readers.
extern int32_t g_numGlobalScripts;
extern int32_t* g_pGlobalScripts;
extern int32_t g_numGameEndScripts;
extern int32_t* g_pGameEndScripts;

// Empties the table, freeing every script and name ("Script_Init called with Script_Main_number
// %d\n" on the release console when there was a table).
void Script_Init();
// The same at shut-down ("Script_Free called\n"), with the code lists.
void Script_Free();
void FINALIZE_Script_Main();
// Reads the "SCPT" chunk: a count, then per slot the file offset of a record (0: empty slot); a
// record is a name offset and the index word (compile index in bits 0-30). A compile index at or
// beyond the compiled-code table fails the chunk, naming the slot. The table gets the slots read
// so far either way. Installs the script lookup of function names.
bool Script_Load(WadReader& wad, const WadChunk& chunk);
// "GLOB" and "VTEN": a count, then that many rows of the compiled-code table; a row at or beyond
// the table fails the chunk, naming the slot.
bool GLOB_Load(WadReader& wad, const WadChunk& chunk);
bool VTEN_Load(WadReader& wad, const WadChunk& chunk);

// The game's preparation: every script bound to its compiled function (the first failure raises
// "COMPILATION ERROR in Script: %s\n%s" and answers false), then the global-initialisation code
// run once each, with the global object as self and other and one shared result.
bool Script_Prepare();
// Runs script `id` (a number, or 100000 + the number) with the arguments: false for a number
// naming no script. Argument and g_ArgumentCount point at the arguments during the run and are
// restored afterwards, a script exception included; the argument values are left as they are.
// `result` may be null (a scratch value is used).
bool Script_Perform(int32_t id, CInstance* self, CInstance* other, int32_t count, RValue* result,
                    DynamicArrayOfRValue* arguments);

int32_t Script_Number();
// The script of slot n, null outside the table or for an empty slot.
CScript* Script_Data(int32_t n);
// True when the id (100000 and more reduced by 100000) names a script.
bool Script_Exists(int32_t id);
// Slot n's name ("<undefined>" for none); and an id's, without a leading "ksc_Script_".
const char* Script_Name(int32_t n);
const char* Script_Id_Name(int32_t id);
// The number of the last script named `name`, -1 when none.
int32_t Script_Find(const char* name);
// The id of the last script named "ksc_Script_" + `name` or `name` (both tried at each slot from
// the last down), -1 when none.
int32_t Script_Find_Id(const char* name);
// The first script whose code block has code index `index` (bytecode), null when none.
CScript* Script_FindCompileIndex(int32_t index);
// The first script bound to the compiled function `function`, null when none.
CScript* Script_FindCallQXC(QXMethodRoutine function);
// Bytecode: the top-level script whose code the named script's block shares; null when none.
CScript* Script_Find_Parent(const char* name);

// The script map of the script call gate: by compile index over every row of the compiled-code
// table, the (last) script bound to it. Built at bind time; emptied with the table.
void Script_BuildCompileIndexMap(int32_t entryCount);
CScript* Script_ByCompileIndex(int32_t index);

#pragma once
// The built-in function table and the function id space shared by built-ins, scripts and
// extension functions:
//   0 .. the_numb - 1   the built-in in that row of the_functions
//   100000 + n          script n of the script table
//   500000 + n          extension function n
#include <cstdint>

struct RValue;
class CInstance;

// Every built-in: result (filled in), self, other (either may be null), argument count and a
// contiguous array of that many arguments, borrowed for the duration of the call.
using BuiltinRoutine = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Declares or defines a built-in routine: every built-in has the one signature BuiltinRoutine
// names, written `BUILTIN_ROUTINE(F_Name) { ... }` (or `BUILTIN_ROUTINE(F_Name);` to declare it). A
// routine uses the parameters it needs.
#define BUILTIN_ROUTINE(name)                                                                                \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

struct BuiltinFunctionEntry
{
    char name[80]; // script name, at most 79 characters and a zero (the longest is 64)
    BuiltinRoutine routine;
    int32_t argc;  // arguments the built-in takes; -1 for any number
    int32_t extra; // reserved: -1 when the row is added
};

static_assert(sizeof(BuiltinFunctionEntry) == 96, "one row of the built-in table");

constexpr int32_t FUNCTION_ID_SCRIPT = 100000;    // first script id
constexpr int32_t FUNCTION_ID_EXTENSION = 500000; // first extension function id
constexpr int32_t FUNCTION_TABLE_GROWTH = 500;    // rows added each time the table is full

// The row of the built-in that compiled code is calling now (null outside a built-in call).
// The argument readers name it in their messages.
extern BuiltinFunctionEntry* g_pFunction;

// The table: rows on the engine heap (null while empty), rows in use and rows of room. A row's
// index is its function id and never changes; rows are only added, until FINALIZE_Code_Function.
// Filled on the main thread during start-up and read-only afterwards (but for Function_Replace),
// so a row pointer stays valid until the next Function_Add.
extern BuiltinFunctionEntry* the_functions;
extern int32_t the_numb;
extern int32_t g_CurrentMaxLength;

// Appends a row. No duplicate check: a name added twice gives two rows and lookups by name find
// the lower. `name` must be shorter than 80 bytes with its terminator (a longer one is a
// programmer error: it asserts, and is cut at 79 bytes when asserts are off). `flag` is accepted
// for the registration interface and not kept.
void Function_Add(const char* name, BuiltinRoutine routine, int argc, bool flag);
// Puts `routine` into the lowest row named exactly `name`; nothing when there is none.
void Function_Replace(const char* name, BuiltinRoutine routine);
// The lowest row whose name equals `name` (case-sensitive), or -1 (also for null).
int Function_Find(const char* name);
// The argument count behind a function id: an extension function's count for 500000 and above,
// -1 for script ids, -100 for a negative id or a built-in id not below the_numb, else the row's.
int Function_GetArguments(int id);
// Resolves a name to a function id: a script (100000 + the last script of that name), else an
// extension function (500000 + its id), else the lowest built-in row. `*id` is -1 first; a null
// or empty name, or no match, gives false with -1.
bool Code_Function_Find(const char* name, int* id);
// For 0 <= id < the_numb: the row's name (owned by the table), routine and argument count.
// Any other id leaves the outputs as they were. Null outputs are skipped.
void Code_Function_GET_the_function(int id, const char** name, BuiltinRoutine* routine, int* argc);
// Frees the rows; count and capacity become 0.
void FINALIZE_Code_Function();
// The gate of every built-in call: calls a built-in's routine as a row registered with
// `registered` arguments (-1 for any number). A call that gives fewer passes undefined for the
// missing ones after borrowed copies of the given values, so no routine reads past the caller's
// values. Scratch texts the call reserves are given back when it returns (NurseryResetTo).
//
// Converting an argument may run script code (a struct's "toString" or "valueOf"), and so may a
// callback or an event the routine runs; that code may free or move anything. So the gate holds
// what the routine resolves until it returns (Files/Code/Hold.h): script code the routine runs
// may read and write what is held, but a change that would free or move it raises an error
// naming both built-ins and changes nothing.
void Function_CallRoutine(BuiltinRoutine routine, int registered, RValue& result, CInstance* self,
                          CInstance* other, int argc, RValue* args);

// The gate for `row`: g_pFunction names the row during the call (the argument readers name it in
// their errors) and is put back when the call returns; an error leaves it at the row.
inline void Function_CallRow(BuiltinFunctionEntry& row, RValue& result, CInstance* self, CInstance* other,
                             int argc, RValue* args)
{
    BuiltinFunctionEntry* const previous = g_pFunction;
    g_pFunction = &row;
    Function_CallRoutine(row.routine, row.argc, result, self, other, argc, args);
    g_pFunction = previous;
}

// Lookups of the script and extension modules, which install their own (the scripts when their
// chunk loads, before any name is resolved); g_FunctionLookupHooks starts as Default().
struct FunctionLookupHooks
{
    int (*scriptFind)(const char* name);           // script index, or -1
    int (*extensionGetId)(const char* name);       // extension function id, or -1
    int (*extensionGetArguments)(int extensionId); // argument count, or -100

    // No names known: -1 for the name lookups, -100 for the extension argument count.
    static FunctionLookupHooks Default();
};
extern FunctionLookupHooks g_FunctionLookupHooks;

// One row of a built-in family's registration table: the family's source file ends in an array
// of these, registered in order with Function_Add; a row with a null name ends the array.
struct BuiltinFunctionRow
{
    const char* name;
    BuiltinRoutine routine;
    int argc;
};

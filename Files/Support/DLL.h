#pragma once
// Native libraries: functions of shared libraries bound by name (DLL_Define) and called with up
// to 16 script values (DLL_Call), each passed as a double or a pointer to text, under the
// System V AMD64 C convention. Libraries load only from the bundle or the executable's folder,
// never from the writable save area nor from the system's search folders; a bundle inside the
// save area (a game expanded there) counts as the save area, leaving only the executable's
// folder. Records live to the end of the program; freeing a library only unloads it. Main
// thread only.
#include <cstdint>
#include <string>

struct RValue;

constexpr int32_t DLL_MAX_ARGUMENTS = 16;
// Above this many arguments a function takes doubles only.
constexpr int32_t DLL_MAX_MIXED_ARGUMENTS = 4;

// One defined function.
struct DLL_RFunction
{
    char* libraryPath;                // engine heap: the full path the library was opened under
    void* handle;                     // what dlopen gave; null once the library is freed
    char* functionName;               // engine heap
    void* symbol;                     // what dlsym gave
    int32_t convention;               // 0 or 1; both the C convention here
    int32_t argc;                     // 0 .. 16
    int32_t kinds[DLL_MAX_ARGUMENTS]; // 0 a double, anything else a pointer to text
    int32_t textResult;               // 1: returns a pointer to text; 0: a double
};

// What the loader asks of the layers above it. Run_InstallHooks installs the run's.
struct DLL_Hooks
{
    // "-ext": calls do nothing (definitions still load and bind, but "RegisterCallbacks" is not
    // called).
    bool (*callsDisabled)();
    // The four entry points handed to a function whose name holds "RegisterCallbacks", in order:
    // post an asynchronous event with a ds_map as async_load, create a ds_map from key/value
    // triples, add (map, key, double) and add (map, key, text).
    void* callbacks[4];
    // No library is opened at all: every definition gives -1 (the fuzz target, whose mutated
    // files must never open one).
    bool loadsDisabled;

    // Calls and loads enabled; null entry points.
    static DLL_Hooks Default();
};
extern DLL_Hooks g_DLLHooks;

// Binds `function` of `library` and returns its id, or -1: more than 16 arguments, a text
// argument with more than 4 arguments, no library (as named, then its stem + ".so", then
// "lib" + stem + ".so", each in the bundle unless it lies in the save area, then in the
// executable's folder), no such symbol (the refused definition keeps nothing), or loads disabled.
int32_t DLL_Define(const char* library, const char* function, int32_t convention, int32_t argc,
                   const int32_t* kinds, bool textResult);
// Calls function `id` with `argc` values. `result` becomes the real 0 first; nothing is called for
// an unknown id, a freed library, a count other than the defined one, or while calls are disabled.
// Reals, int32, int64 and bools go as doubles, a string as its characters, a ptr raw, any other
// value as 0 or null. A text result is copied into a new string (a null text: a string without
// text). Allocates nothing but that string.
void DLL_Call(int32_t id, int32_t argc, RValue* args, RValue* result);
// Unloads the library opened under `path` (as a record stores it); its functions stay defined and
// their calls do nothing.
void DLL_Free(const char* path);
// The path a definition of `library` would open (the first existing file of its names and
// folders), "" when there is none. For freeing by the name a script gave.
std::string DLL_ResolveLibrary(const char* library);
void DLL_Free_All();
// The number of defined functions and the table's slots (grown 5 at a time).
int32_t DLL_Count();
int32_t DLL_Slots();
// The record of `id`, null outside the defined range.
const DLL_RFunction* DLL_Get(int32_t id);
// Frees every record and the table (libraries are not closed).
void FINALIZE_Support_DLL();

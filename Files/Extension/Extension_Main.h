#pragma once
// Extension function tables, indexed by extension function id (a function id less 500000):
// how each function is called and, for native library functions, the native function's handle.
// They stay empty until extensions are prepared from the game data. Main thread only.
#include <cstdint>

// Call kinds.
constexpr int32_t EXTENSION_CALL_NATIVE = 0;   // a native library function, through DLL_Call
constexpr int32_t EXTENSION_CALL_PLATFORM = 2; // the platform's own mechanism: nothing on this one
constexpr int32_t EXTENSION_CALL_NONE = -1;    // the id names no extension function

// The highest extension function id with an entry in the tables; 0 while they are empty.
extern int32_t maxfunction;
// Per id 0 to maxfunction: the call kind, and the native handle for DLL_Call (-1 unbound).
// Null while empty; entries are read only for ids within that range. Also declared for compiled
// code in Files/Code/QXKSC.h.
extern int32_t* callkind;
extern int32_t* calllist;

// The call kind of an extension function id; EXTENSION_CALL_NONE outside the tables.
int32_t Extension_Function_GetKind(int32_t id);
// The native handle of an id, -1 outside the tables or when unbound.
int32_t Extension_Function_GetNative(int32_t id);

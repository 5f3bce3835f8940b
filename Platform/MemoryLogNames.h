#pragma once
// The memory log's name table: every name the log has seen, with its index (counting up from 0).
// The log writer (CLogWriter, g_memWriter) lives with the heap's event log; these declarations
// match the ones there. Main thread only.
#include "Platform/HashMap.h"

// Name text -> index. Keys are the callers' text pointers, not copies.
extern CHashMap<const char*, int, 3> g_memStringsMap;

// Enters `name` the first time it is seen and then writes a "NAME" record (tag, 32-bit length,
// text without terminator) when a log writer is installed. `name` must stay valid for the rest
// of the run (program literals, data-file names). Null is ignored.
void logName(const char* name);
// The index of `name`, or -1 when the table does not hold it.
int iffLogGetName(const char* name);
// The index of `name`, entering it first when absent; -1 for null.
int iffLogAddName(const char* name);

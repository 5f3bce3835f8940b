#pragma once
// The memory log's name table: every name the log has seen, with its index (counting up from 0).
// logName, iffLogGetName and iffLogAddName are declared with the heap's event log. Main thread only.
#include "Platform/HashMap.h"
#include "Platform/MemoryLog.h"

// Name text -> index. Keys are the callers' text pointers, not copies.
extern CHashMap<const char*, int, 3> g_memStringsMap;

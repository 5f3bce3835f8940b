#include "Platform/MemoryLogNames.h"

#include <cstring>

// The writer arrives with the heap's event log; until it is part of the build there is nothing to
// write the records to.
#if __has_include("Platform/MemoryLog.h")
#include "Platform/MemoryLog.h"
#define QX_MEMORY_LOG_WRITER 1
#endif

CHashMap<const char*, int, 3> g_memStringsMap;

void logName(const char* name)
{
    if (!name || g_memStringsMap.Find(name)) return;
    g_memStringsMap.Insert(name, g_memStringsMap.m_numUsed);
#ifdef QX_MEMORY_LOG_WRITER
    if (!g_memWriter) return;
    const int32_t length = int32_t(std::strlen(name));
    g_memWriter->Write("NAME", 4);
    g_memWriter->Write(&length, sizeof length);
    g_memWriter->Write(name, length);
#endif
}

int iffLogGetName(const char* name)
{
    if (!name) return -1;
    const int* index = g_memStringsMap.Find(name);
    return index ? *index : -1;
}

int iffLogAddName(const char* name)
{
    logName(name);
    return iffLogGetName(name);
}

/*
 * Gives each distinct name an index on first sight and, while a writer is installed, records it in
 * the log.
 */
#include "Platform/MemoryLogNames.h"

#include <cstring>

#include "Platform/MemoryLog.h"

CHashMap<const char*, int, 3> g_memStringsMap;

void logName(const char* name)
{
    if (!name || g_memStringsMap.Find(name)) return;
    // Entered before the writer check, so names get indices even while the log is off.
    g_memStringsMap.Insert(name, g_memStringsMap.m_numUsed);
    if (!g_memWriter) return;
    const int32_t length = int32_t(std::strlen(name));
    g_memWriter->Write("NAME", 4);
    g_memWriter->Write(&length, sizeof length);
    g_memWriter->Write(name, length);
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

/*
 * Creates the global object and its container, and with collection enabled roots the global before
 * the collector thread starts.
 */
#include "Files/Code/GameDataObjects.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/ObjectContainer.h"

void LoadGameData_SetupObjects()
{
    for (int k = 0; k < 4; ++k)
        g_GCGens[k].m_genNum = k;
    // The larger count wins: 120 instance and 300 global variables give 300 slots, and two
    // negative counts give 0.
    int32_t slotCount = g_nInstanceVariables > g_nGlobalVariables ? g_nInstanceVariables : g_nGlobalVariables;
    if (slotCount < 0) slotCount = 0;
    g_pGlobal = QXObjectBase::Alloc(uint32_t(slotCount), VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    g_pGlobal->m_generation = 3;
    g_pScopeHead = g_pGlobal;
    g_pGCObjectContainer = new GCObjectContainer();
    g_pGlobal->Add("ObjectContainer", g_pGCObjectContainer, 0);
    if (!g_fGarbageCollection) return;
    g_GCGens[3].AddRoot(g_pGlobal);
    StartGCThread();
}

#include "support/GameDataTeardown.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectBase.h"

void GameData_FreeObjects()
{
    if (g_pGlobal) GameData_StopObjects();
}

void GameData_StopObjects()
{
    FreeAllObjects();
    DoFullGC();
    DoFullGC();
    ResetGC();
    EndGCThread();
    QXObjectBase::FreeAll();
}

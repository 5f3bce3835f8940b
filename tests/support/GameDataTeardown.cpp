#include "support/GameDataTeardown.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Instance/ObjectBase.h"

void GameData_FreeObjects()
{
    if (!g_pGlobal) return;
    FreeAllObjects();
    DoFullGC();
    DoFullGC();
    ResetGC();
    EndGCThread();
    QXObjectBase::FreeAll();
}

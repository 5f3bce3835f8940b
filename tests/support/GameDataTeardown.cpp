/*
 * Takes a loaded game down in one pass: GameData_FreeLoad resets the load's tables and pages
 * first, then drops the object world, and the variable names last.
 */
#include "support/GameDataTeardown.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VariableNames.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Header.h"
#include "Files/Script/Script_Main.h"
#include "Files/TimeLine/Sequence_Manager.h"

void GameData_FreeObjects()
{
    if (g_pGlobal) GameData_StopObjects();
}

void GameData_StopObjects()
{
    FINALIZE_Sequence_Main(); // its tables name objects the collector is about to free
    FreeAllObjects();
    DoFullGC();
    DoFullGC();
    // Both collections run before the reset, and the collector's thread ends before the free lists
    // are emptied.
    ResetGC();
    EndGCThread();
    QXObjectBase::FreeAll();
}

void GameData_FreeLoad()
{
    LoadGameData_ResetTables();
    Script_Free();
    Texture_FreePages();
    g_CM.Clean();
    QXKSC_Unbind();
    Header_Free();
    GameData_FreeObjects();
    FINALIZE_Code_Variable();
}

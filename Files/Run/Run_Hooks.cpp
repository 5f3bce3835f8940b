#include "Files/Run/Run_Hooks.h"

#include "Files/Base/Console.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Platform/MemoryManager.h"

void Run_InstallHooks()
{
    g_CollisionHooks = CollisionTree_Hooks();
    g_MemoryHooks.report = [](const char* line) { rel_csol->Output("%s", line); };
}

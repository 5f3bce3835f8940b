#include "Files/Run/Run_Hooks.h"

#include "Files/Base/Assets.h"
#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Platform.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

void Run_InstallHooks()
{
    g_CollisionHooks = CollisionTree_Hooks();
    g_BuiltinVariableHooks = {InitQuixalBuiltInVariables, Command_GotoRoom};
    g_AssetHooks = {ResourceGetTypeIndex, ResourceGetName};
    g_MemoryHooks.report = [](const char* line) { rel_csol->Output("%s", line); };
    g_AudioScriptHooks.raiseError = [](const char* message) { QXError("%s", message); };
}

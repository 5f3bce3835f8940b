/*
 * Connects lower modules to the services of the running game by filling the hook sets those
 * modules declare. Run_InstallHooks assigns functions of matching shape directly and wraps the
 * rest in small lambdas that adapt arguments or read a global. Such a lambda reads the global when
 * it is called, so it gives the value of that moment and not that of start-up. The one service
 * with logic of its own is DebugLineTable, which checks a record against the bounds of the debug
 * data before handing out a pointer into it.
 */
#include "Files/Run/Run_Hooks.h"

#include <cstring>

#include "Files/Base/Assets.h"
#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/EventNames.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/TexturePages.h"
#include "Files/IO/HttpRequests.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Motion/Motion_Linear.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Views.h"
#include "Files/Run/CommandLine.h"
#include "Files/Run/DebugInfo.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Families.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sound/Audio_Sound.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLineNames.h"
#include "Files/Support/DLL.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Run/Run_Walk.h"
#include "Files/TimeLine/Sequence_Instance.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

namespace
{
// The line table of a code entry from the debug side file: a count, then that many numbers.
bool DebugLineTable(int32_t index, const int32_t** pairs, int32_t* count)
{
    const uint8_t* record = GetDebugInfo(index);
    // The offset below is taken from the base address, so both pointers are needed.
    if (!record || !g_pDEBUGBaseAddress) return false;
    const uint64_t at = uint64_t(record - g_pDEBUGBaseAddress);
    // The count itself must fit: with 100 bytes of data a record at 96 passes and one at 97 is
    // refused. It also keeps the subtraction in the next check from wrapping below zero.
    if (at + 4 > g_DEBUGLength) return false;
    int32_t numbers = 0;
    // Copied bytewise, so the record's alignment does not matter for reading the count.
    std::memcpy(&numbers, record, 4);
    // Dividing the remaining bytes avoids an overflow from multiplying the count: with 100 bytes
    // and a record at 20, (100 - 20 - 4) / 4 allows 19 numbers. The outputs are written only after
    // this check.
    if (numbers < 0 || uint64_t(numbers) > (g_DEBUGLength - at - 4) / 4) return false;
    *pairs = reinterpret_cast<const int32_t*>(record + 4);
    *count = numbers;
    return true;
}
} // namespace

void Run_InstallHooks()
{
    g_CollisionHooks = CollisionTree_Hooks();
    Run_InstallFamilyHooks();
    g_BuiltinVariableHooks.gotoRoom = Command_GotoRoom;
    // Filled by position, as are the other brace-assigned sets below: entries of the same type
    // could be swapped without an error.
    g_MotionHooks = {Command_IsMeeting, Command_IsEmpty, Command_IsFree};
    // The line goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    g_MemoryHooks.report = [](const char* line) { rel_csol->Output("%s", line); };
    g_DLLHooks.callsDisabled = [] { return ExtDisabled; };
    // The slot number is all that tells these untyped pointers apart, so the order and each
    // function's signature must stay as the callers expect.
    g_DLLHooks.callbacks[0] = reinterpret_cast<void*>(&CreateAsynEventWithDSMap);
    g_DLLHooks.callbacks[1] = reinterpret_cast<void*>(&CreateDsMap);
    // The cast picks the overload taking a number; the next slot takes the one for text. Without
    // it the name would be ambiguous.
    g_DLLHooks.callbacks[2] =
        reinterpret_cast<void*>(static_cast<bool (*)(int32_t, const char*, double)>(&F_DsMapAdd_Internal));
    g_DLLHooks.callbacks[3] = reinterpret_cast<void*>(
        static_cast<bool (*)(int32_t, const char*, const char*)>(&F_DsMapAdd_Internal));
    g_CodeBlockHooks.debugInfo = DebugLineTable;
    g_ProfilerHooks.gameName = []() -> const char* { return g_pGameName; };
    g_ProfilerHooks.saveFileName = LoadSave::_GetSaveFileName;
    // The block's address and size are fetched on each call, so data loaded after start-up is
    // found.
    g_DebugServerHooks = {[](const uint8_t** bytes, uint64_t* size)
                          {
                              *bytes = g_pDEBUGBaseAddress;
                              *size = g_DEBUGLength;
                          },
                          DebugInstanceName_Count, DebugInstanceName, [] { return Run_Exit; }};
    g_FunctionLookupHooks.extensionGetId = Extension_Function_GetId;
    g_FunctionLookupHooks.extensionGetArguments = Extension_Function_GetArguments;
    g_ErrorContextHooks = {Object_Name,   Get_Event_Name,
                           TimeLine_Name, [] { return Room_Name(Current_Room); },
                           IO_Clear,      Debug_HoldForError};
    g_ViewHooks = {Room_RunningRoomViews, Room_ViewTargetPosition};
    g_TexturePageHooks = {Sprite_AddSkeletonAtlasPages};
    g_AudioScriptHooks.raiseError = [](const char* message) { QXError("%s", message); };
    g_SequenceHooks.createAtDepth = [](int32_t object, float x, float y, int32_t depth, QXObjectBase* owner)
    { return Command_Create_Depth(object, x, y, depth, owner); };
    g_SequenceHooks.createOnLayer = [](int32_t object, float x, float y, int32_t layer, QXObjectBase* owner)
    { return Command_Create_Layer(object, x, y, layer, owner); };
    // Builds a map of three entries, each given as key, number and text; element_id passes a null
    // text because its value is the number.
    g_SequenceHooks.messageMap = [](int32_t elementId, const char* message)
    {
        return CreateDsMap(3, "event_type", 0.0, "sequence event", "element_id", double(elementId),
                           static_cast<const char*>(nullptr), "message", 0.0, message);
    };
    g_SequenceHooks.destroyMap = [](int32_t map)
    {
        // Held until the function returns, so the map is destroyed under the lock.
        DS_AutoMutex lock;
        DestroyDsMap(map);
    };
    g_SequenceHooks.broadcastMessage = [](int64_t created)
    {
        // The caller supplies the stamp that bounds the walk, where the input events take a new
        // one for each walk.
        RunWalk::ForEachListed(EVENT_OTHER, 76, created,
                               [](CInstance* instance)
                               { Perform_Event(instance, instance, EVENT_OTHER, 76); });
    };
}

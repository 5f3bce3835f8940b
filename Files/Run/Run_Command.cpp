// Creating, destroying and changing instances, room and game changes, the window snapshot. The
// commands run events in the order scripts expect (Pre Create before Create; Destroy before
// Clean Up) and leave removal and room changes to the frame loop.
#include "Files/Run/Run_Command.h"

#include "Files/Base/Console.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/Error.h"
#include "Files/Code/GC.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Graphics/Graphics_Grab.h"
#include "Files/Graphics/Image.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

// Turns script requests into work on the running room. The create commands check the object type,
// find the depth or layer, let the room build the instance and hand it to FinishCreate, which
// passes a null through and otherwise runs the events. The room commands store a request in
// New_Room, and a later request overwrites an earlier one. The flag below is up only while
// Command_EndGame runs its scripts.
bool g_InEndGame = false;

namespace
{
// The tail every create form shares once the room holds the instance: the sequence owner, Pre
// Create and Create, then the created flag.
CInstance* FinishCreate(CInstance* instance, QXObjectBase* sequence)
{
    if (!instance) return nullptr;
    if (sequence)
    {
        // The owner is set before the events, so that Pre Create and Create code already sees it.
        instance->m_InstFlags |= INSTANCE_SEQUENCE_OWNED | INSTANCE_IN_SEQUENCE;
        instance->m_pOwningSequence = sequence;
        DeterminePotentialRoot(instance, sequence);
    }
    Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
    Perform_Event(instance, instance, EVENT_CREATE, 0);
    // Set only after both events return, so code running inside Create still finds the instance
    // without this flag.
    instance->m_InstFlags |= INSTANCE_CREATED;
    return instance;
}

bool ObjectMissing(int32_t object)
{
    if (Object_Exists(object)) return false;
    // The error can return when errors are suppressed, so the result still has to tell the caller
    // to give up.
    QXError("Creating instance for non-existing object: %d", object);
    return true;
}

// Asks for `room`, or stops the game with the runtime error when it names no room.
bool RequestRoom(int32_t room)
{
    if (Room_Exists(room))
    {
        New_Room = room;
        return true;
    }
    // The stop request is stored before the error is raised, because control comes back here only
    // when errors are suppressed.
    New_Room = ROOM_STOP;
    QXError("Unexisting room number: %d", room);
    return false;
}

// The neighbour of the running room in the room order: `end` is the order's first (previous) or
// last (next) room, past which the game stops with `pastEnd`.
void RequestNeighbour(int32_t end, int32_t (*neighbour)(int32_t), const char* pastEnd)
{
    // The end is tested first, so the neighbour function is not asked for a room past the order.
    // With the order 4, 2, 7, going next from 2 requests 7, while going next from 7 stops the
    // game.
    if (Current_Room == end)
    {
        New_Room = ROOM_STOP;
        QXError("%s", pastEnd);
        return;
    }
    Transition_Kind = 0;
    RequestRoom(neighbour(Current_Room));
}
} // namespace

CInstance* Command_Create(int32_t object, float x, float y)
{
    // The room is tested first, so without a running room the result is null and a missing object
    // raises no error. The layer forms test the object first and do raise it.
    if (!Run_Room || ObjectMissing(object)) return nullptr;
    return FinishCreate(Run_Room->AddInstance(x, y, object), nullptr);
}

CInstance* Command_Create_Depth(int32_t object, float x, float y, int32_t depth, QXObjectBase* sequence)
{
    if (!Run_Room || ObjectMissing(object)) return nullptr;
    // Depth comes before the object here. Both are int32_t, so swapping them would still compile.
    return FinishCreate(Run_Room->AddInstance(x, y, depth, object), sequence);
}

CInstance* Command_Create_Layer(int32_t object, float x, float y, int32_t layerId, QXObjectBase* sequence)
{
    if (ObjectMissing(object) || !Run_Room) return nullptr;
    CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerId);
    if (!layer)
    {
        dbg_csol->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return FinishCreate(Run_Room->AddInstance(x, y, layer, object), sequence);
}

CInstance* Command_Create_Layer(int32_t object, float x, float y, const char* layerName,
                                QXObjectBase* sequence)
{
    if (ObjectMissing(object) || !Run_Room) return nullptr;
    CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, layerName);
    if (!layer)
    {
        // A null name is shown as empty text, since %s must not receive a null pointer.
        QXError("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    return FinishCreate(Run_Room->AddInstance(x, y, layer, object), sequence);
}

bool Command_Change(CInstance* instance, int32_t object, bool runEvents)
{
    if (!Object_Exists(object))
    {
        QXError("Asking to change into non-existing object: %d", object);
        return false;
    }
    if (!instance)
    {
        QXError("not an instance");
        return false;
    }
    // Changing to the type it already has counts as success and runs no events, even with
    // `runEvents`: an object 5 changed into 5 is neither destroyed nor created again.
    if (instance->m_ObjectIndex == object) return true;
    if (!runEvents)
    {
        instance->ChangeObjectIndex(object);
        return true;
    }
    // An instance already marked destroyed skips both events, so they do not run a second time.
    if (!(instance->m_InstFlags & INSTANCE_DESTROYED))
    {
        Perform_Event(instance, instance, EVENT_DESTROY, 0);
        Perform_Event(instance, instance, EVENT_CLEAN_UP, 0);
    }
    // The switch sits between the event pairs, so Destroy and Clean Up run as the old type, Pre
    // Create and Create as the new one.
    instance->ChangeObjectIndex(object);
    Perform_Event(instance, instance, EVENT_PRE_CREATE, 0);
    Perform_Event(instance, instance, EVENT_CREATE, 0);
    return true;
}

void Command_DestroyAt(float x, float y)
{
    if (!Run_Room) return;
    for (CInstance *instance = Run_Room->m_Active.m_pFirst, *next; instance; instance = next)
    {
        // The link is read before the call, because destroying runs script events that may alter
        // the list.
        next = instance->m_pNext;
        if (instance->Collision_Point(x, y, true)) Command_Destroy(instance);
    }
}

void Command_ChangeAt(float x, float y, int32_t object, bool runEvents)
{
    // Checked once before the walk, so a missing type raises one error instead of one for each
    // instance hit, and raises it even when nothing is at the point.
    if (!Object_Exists(object))
    {
        QXError("Asking to change into non-existing object: %d", object);
        return;
    }
    if (!Run_Room) return;
    for (CInstance *instance = Run_Room->m_Active.m_pFirst, *next; instance; instance = next)
    {
        next = instance->m_pNext;
        if (instance->Collision_Point(x, y, true)) Command_Change(instance, object, runEvents);
    }
}

bool Command_ObjectAt(float x, float y, int32_t object)
{
    // The list must stay null here: with a list the query answers null, and this test would be
    // false every time.
    return Command_InstancePosition(x, y, object, nullptr) != nullptr;
}

void Command_SetSprite(CInstance* instance, int32_t sprite)
{
    // A missing sprite raises the error even when the instance is null; a null instance with a
    // valid sprite is ignored.
    if (!Sprite_Exists(sprite))
    {
        QXError("Setting instance to non-existing sprite: %d", sprite);
        return;
    }
    if (instance) instance->SetSpriteIndex(sprite);
}

bool Command_GotoRoom(int32_t room)
{
    Transition_Kind = 0;
    return RequestRoom(room);
}

void Command_PreviousRoom()
{
    RequestNeighbour(Room_First(), Room_Previous, "Moving to previous room before the first room.");
}

void Command_NextRoom()
{
    RequestNeighbour(Room_Last(), Room_Next, "Moving to next room after the last room.");
}

void Command_CurrentRoom()
{
    Command_GotoRoom(Current_Room);
}

void Command_EndGame()
{
    // A restart by the debugger leaves before anything changes, so the scripts stay unrun and
    // New_Room keeps its value.
    if (g_DebuggerRestartingGame) return;
    g_InEndGame = true;
    CInstance* global = AsInstance(g_pGlobal);
    for (int32_t i = 0; i < g_numGameEndScripts; ++i)
    {
        CCode block(g_pGameEndScripts[i], false);
        QXRValue result;
        Code_Execute(global, global, &block, &result, 0);
    }
    // The scripts belong to the first game end only.
    g_numGameEndScripts = -1;
    g_InEndGame = false;
    // Written after the scripts, so a room change requested by one of them is replaced by the end
    // of the game.
    New_Room = ROOM_END_GAME;
}

void Command_RestartGame()
{
    New_Room = ROOM_RESTART_GAME;
#ifdef NDEBUG
    if (g_isTarn) Debug_AddTag(2, "Game restarted");
#endif
}

void Command_ScreenShot(const char* name)
{
    if (!name || !*name)
    {
        QXError("Trying to save screen to empty image file name.");
        return;
    }
    int32_t width = GR_Window_Get_Region_Width();
    int32_t height = GR_Window_Get_Region_Height();
    // Width and height go in as the wanted size and come back through the pointers, so the PNG
    // must be written with the values as they stand after the grab.
    uint8_t* pixels = Graphics::GrabScreenRect(width, height, 0, 0, &width, &height);
    if (!pixels) return;
    WritePNG32(name, pixels, width, height);
    // The grabbed buffer belongs to this function and is freed only once the file is written.
    MemoryManager::Free(pixels);
}

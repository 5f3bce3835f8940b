// Game and room transitions, the list update and the run's global game state.
#include "Files/Run/Run_Room.h"

#include <cstring>

#include <cmath>

#include "Files/Base/Console.h"
#include "Files/Base/TextUtils.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/CodeChunks.h"
#include "Files/Code/CurrentEvent.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/RefString.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Profiler.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/RenderState.h"
#include "Files/IO/IO_Input.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_Families.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_LoadSave.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Step.h"
#include "Files/Run/Runner.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryLog.h"
#include "Platform/MemoryManager.h"

bool g_GameStarted = false;

bool Run_Exit = false;
bool Secure_Mode = false;
bool Draw_Automatic = true;
int32_t g_MouseTimer = -1;
char* Load_GameName = nullptr;
char* g_pExecuteGame = nullptr;

namespace
{
constexpr int32_t kCarriedStartCapacity = 10;
constexpr int32_t kCarriedGrowth = 6;

void ReleaseCaption(RefString*& caption)
{
    if (caption) caption->dec();
    caption = nullptr;
}

void ResetApplicationSurface()
{
    g_ApplicationSurface = kNoApplicationSurface;
    g_ApplicationWidth = g_ApplicationHeight = -1;
    g_Application_Surface_Autodraw = true;
    g_NewApplicationWidth = g_NewApplicationHeight = -1;
    g_NewApplicationSize = false;
    g_CurrViewSurfaceTexture = nullptr;
}

// Forgets the carried instances (they are not owned) and frees their layer names; the arrays
// keep their capacity.
void ClearCarried()
{
    for (int32_t i = 0; i < persnumb; ++i)
    {
        persinst[i] = nullptr;
        MemoryManager::Free(persinstlayernames[i]);
        persinstlayernames[i] = nullptr;
    }
    persnumb = 0;
}

void SetCarriedCapacity(int32_t capacity)
{
    persinst = static_cast<CInstance**>(
        MemoryManager::ReAlloc(persinst, uint64_t(capacity) * sizeof(CInstance*), __FILE__, __LINE__, true));
    persinstlayernames = static_cast<char**>(MemoryManager::ReAlloc(
        persinstlayernames, uint64_t(capacity) * sizeof(char*), __FILE__, __LINE__, true));
    for (int32_t i = persinstcapacity; i < capacity; ++i)
    {
        persinst[i] = nullptr;
        persinstlayernames[i] = nullptr;
    }
    persinstcapacity = capacity;
}

void FreeCarried()
{
    ClearCarried();
    MemoryManager::Free(persinst);
    MemoryManager::Free(persinstlayernames);
    persinst = nullptr;
    persinstlayernames = nullptr;
    persinstcapacity = 0;
}

// Appends a carried instance with a copy of its layer name (null for none); both arrays grow to
// the count plus 6 when full.
void Carry(CInstance* instance, const char* layerName)
{
    if (persnumb == persinstcapacity) SetCarriedCapacity(persnumb + kCarriedGrowth);
    persinst[persnumb] = instance;
    persinstlayernames[persnumb] = layerName ? QXStrDup(layerName) : nullptr;
    ++persnumb;
}

// The name to carry with an instance: its layer's, unless it stands on no layer or on a layer
// made for a depth.
const char* CarriedLayerName(CRoom* room, const CInstance* instance)
{
    const CLayer* layer = CLayerManager::GetLayerFromID(room, instance->m_LayerID);
    return layer && !layer->m_dynamic ? layer->m_pName : nullptr;
}

// A depth as a whole number for a layer: truncated toward zero, clamped to int32 (NaN: 0).
int32_t WholeDepth(float depth)
{
    if (std::isnan(depth)) return 0;
    if (depth >= 2147483647.0f) return INT32_MAX;
    if (depth <= -2147483648.0f) return INT32_MIN;
    return int32_t(depth);
}

// Ends an instance that no room holds any more: off every list, no longer a collector root; the
// collector frees it (at once when collection is off).
void EndOrphan(CInstance* instance)
{
    instance->DisconnectFromLists();
    if (g_fGarbageCollection)
    {
        RemoveGlobalObject(instance);
        return;
    }
    RemoveGlobalObject(instance);
    delete instance;
}

void RemoveMarked()
{
    if (Run_Room) Run_Room->RemoveMarked();
}

// A persistent room entered again: its active instances come back to their types and the
// collision tree, its active and deactivated ones to the id map.
void ResumeRoom(CRoom* room)
{
    for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        if (instance->m_pObject) instance->m_pObject->AddInstance(instance);
        CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
        instance->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
        CollisionInsert(instance);
    }
    for (CInstance* instance = room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
    {
        CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
        instance->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
    }
    RebuildTree(true);
}

// Puts the instance on the layer of `layerId` (or by its depth) and takes the layer's depth.
void PlaceCarriedOnLayer(CInstance* instance, int32_t layerId)
{
    instance->m_LayerID = layerId;
    CLayerManager::AddInstance(Run_Room, instance);
    if (const CLayer* layer = CLayerManager::GetLayerFromID(Run_Room, layerId))
        instance->m_depth = float(layer->m_depth);
}

// The carried instances join the running room before any creation event runs.
void BringCarriedInstances()
{
    for (int32_t i = 0; i < persnumb; ++i)
    {
        CInstance* carried = persinst[i];
        persinst[i] = nullptr;
        if (!carried) continue;
        int32_t layerId = -1;
        if (const char* name = persinstlayernames[i])
        {
            CLayer* layer = CLayerManager::GetLayerFromName(Run_Room, name);
            if (!layer) layer = CLayerManager::AddLayer(Run_Room, WholeDepth(carried->m_depth), name);
            if (layer) layerId = layer->m_id;
        }
        CInstance* own = CInstance::Find(carried->m_ID);
        if (own == carried || (own && (own->m_InstFlags & INSTANCE_IN_DEACTIVE_LIST))) own = nullptr;
        if (!own)
        {
            if (carried->m_pObject) carried->m_pObject->AddInstance(carried);
            carried->RebuildPhysicsBody(Run_Room);
            Run_Room->InsertActiveByDepth(carried);
            CInstance::ms_ID2Instance->Insert(uint32_t(carried->m_ID), carried);
            carried->m_InstFlags &= ~INSTANCE_ON_LAYER;
            PlaceCarriedOnLayer(carried, layerId);
            carried->m_InstFlags |= INSTANCE_CARRIED_PERSISTENT;
            carried->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
            Object_InheritCollisionFlag(carried->m_pObject);
            continue;
        }
        // The persistent room kept its own instance of that id: it takes over the carried state.
        if (g_isTarn)
        {
            own->m_depth = carried->m_depth;
            if (Run_Room->m_InstanceElementLookup.Find(own->m_ID))
                CLayerManager::RemoveInstance(Run_Room, own);
        }
        own->Assign(carried, true);
        own->RebuildPhysicsBody(Run_Room);
        own->m_InstFlags |= INSTANCE_CARRIED_PERSISTENT;
        own->m_InstFlags &= ~INSTANCE_ON_LAYER;
        PlaceCarriedOnLayer(own, layerId);
        own->m_InstFlags &= ~INSTANCE_IN_COLLISION_TREE;
        // The carried copy is no longer anyone's: left on its type's lists it would go on
        // receiving events outside any room.
        EndOrphan(carried);
    }
    FreeCarried();
}

// Pre-Create, pre-creation code, Create and creation code of each instance the room's template
// placed, in placement order.
void RunPlacedInstanceEvents(CRoom* room)
{
    for (int32_t i = 0; i < room->m_CreatedIds.m_Count; ++i)
    {
        CInstance* instance = CInstance::Find(room->m_CreatedIds.m_pItems[i]);
        if (!instance) continue;
        if (instance->m_InstFlags & INSTANCE_CARRIED_PERSISTENT)
        {
            instance->m_InstFlags &= ~INSTANCE_CARRIED_PERSISTENT;
            continue;
        }
        if (instance->Marked()) continue;
        QXRValue result;
        Perform_Event_Object(instance, instance, instance->m_ObjectIndex, EVENT_PRE_CREATE, 0);
        if (instance->m_pPreCreateCode)
            Code_Execute(instance, instance, instance->m_pPreCreateCode, &result, 0);
        Perform_Event_Object(instance, instance, instance->m_ObjectIndex, EVENT_CREATE, 0);
        if (instance->m_pCreationCode)
            Code_Execute(instance, instance, instance->m_pCreationCode, &result, 0);
        instance->m_InstFlags |= INSTANCE_CREATED;
    }
    room->m_CreatedIds.Free();
}

// The room's creation code, with the records of a room's creation code and a new dummy instance
// (the global object in a JavaScript-style project) as self and other.
void RunRoomCreationCode(CRoom* room)
{
    CurrentEventScope records;
    Current_Object = -1;
    Current_Event_Type = EVENT_ROOM_CREATION_CODE;
    Current_Event_Number = -1;
    QXRValue result;
    if (g_fIsJSProject)
    {
        CInstance* global = reinterpret_cast<CInstance*>(g_pGlobal);
        Code_Execute(global, global, room->m_code, &result, 0);
        return;
    }
    // Not in the room: the collector frees it once nothing holds it.
    CInstance* self = CInstance::Alloc(0, 0, 0, g_DummyObjectIndex, false);
    Code_Execute(self, self, room->m_code, &result, 0);
    if (!g_fGarbageCollection) delete self;
}

// Ends every instance still carried (a game end): no room will take them.
void EndCarriedInstances()
{
    for (int32_t i = 0; i < persnumb; ++i)
        if (persinst[i]) EndOrphan(persinst[i]);
    ClearCarried();
}
} // namespace

void UpdateActiveLists()
{
    ProfileBlock profile(kProfileSection, kSectionUpdateActiveLists);
    if (g_InstanceActivateDeactive.m_Count > 0) ProcessActivateDeactiveLists();
    ChangeInstanceTypes();
    if (g_InstanceChangeDepth.m_Count > 0) ChangeInstanceDepths();
    ChangeParticleDepths();
}

void ProcessActivateDeactiveLists()
{
    if (Run_Room) Run_Room->UpdateActive(g_InstanceActivateDeactive);
    g_InstanceActivateDeactive.Clear();
}

void StartGame()
{
    g_States.RestoreStates();
    g_States.SaveStates();
    Create_Object_Lists();
    if (!Extension_Initialize()) return;
    Run_Room_List.SetLength(Room_Number());
    ClearCarried();
    if (!g_bWaitForDebuggerConnect)
    {
        New_Room = Room_First();
        if (!Room_Exists(New_Room))
        {
            dbg_csol->Output("The room order names no room to start in (%d)\n", New_Room);
            New_Room = ROOM_STOP;
            return;
        }
        StartRoom(New_Room, true);
        if (New_Room >= 0) Run_GoToRequestedRoom();
    }
    MemoryManager::DumpMemory();
}

void StartRoom(int32_t room, bool gameStart)
{
    New_Room = -1;
    if (gameStart) IO_Clear();
    Effect_Clear();
    if (room >= Run_Room_List.m_Length) Run_Room_List.SetLength(room + 1);
    Current_Room = room;
    Run_Room_Set(Run_Room_List.Get(room));
    const bool resumed = Run_Room != nullptr;
    if (resumed)
    {
        ResumeRoom(Run_Room);
    }
    else
    {
        auto* made = new CRoom();
        Run_Room_List.m_pItems[room] = made;
        made->Assign(Room_Data(room), false, true);
        Run_Room_Set(made);
    }
    if (!CollisionTreeExists()) RebuildTree(true);
    if (g_isTarn) g_CM.StartRoom(g_DummyObjectIndex);
    CLayerManager::BuildRoomLayerRuntimeData(Run_Room);
    ParticleSystem_AddAllToLayers();
    Draw_Room_SetSize();
    BringCarriedInstances();
    if (!resumed) RunPlacedInstanceEvents(Run_Room);
    UpdateActiveLists();
    RemoveMarked();
    persnumb = 0;
    if (gameStart)
    {
        Perform_Event_All(EVENT_OTHER, EVENT_OTHER_GAME_START);
        UpdateActiveLists();
        RemoveMarked();
    }
    if (!resumed && Run_Room->m_code) RunRoomCreationCode(Run_Room);
    Perform_Event_All(EVENT_OTHER, EVENT_OTHER_ROOM_START);
    UpdateActiveLists();
    RemoveMarked();
    g_GameStarted = true;
}

void EndRoom(bool gameEnd)
{
    CRoom* room = Run_Room;
    if (!room) return;
    for (CViewVT* view : room->m_pViews)
    {
        if (!view || view->cameraID == -1) continue;
        if (CCamera* camera = g_CM.GetCamera(view->cameraID)) camera->m_keepWithRoom = room->m_persistent;
    }
    if (g_isTarn) g_CM.EndRoom();
    UpdateActiveLists();
    RemoveMarked();
    // Room End and Game End run for every instance, not held back by a pending room change.
    const int32_t pending = New_Room;
    New_Room = -1;
    Perform_Event_All(EVENT_OTHER, EVENT_OTHER_ROOM_END);
    UpdateActiveLists();
    RemoveMarked();
    if (gameEnd)
    {
        room->CleanPersistent();
        Perform_Event_All(EVENT_OTHER, EVENT_OTHER_GAME_END);
        UpdateActiveLists();
        RemoveMarked();
    }
    New_Room = pending;
    ParticleSystem_RemoveAllFromLayers();
    DeleteAllVirtualKeys();
    room->UpdateActive();
    g_InstanceActivateDeactive.Clear();
    ClearCarried();
    SetCarriedCapacity(kCarriedStartCapacity);

    for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
    {
        delete instance->m_pPhysicsObject;
        instance->m_pPhysicsObject = nullptr;
        const uint32_t state =
            instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT);
        if (state == INSTANCE_PERSISTENT) Carry(instance, CarriedLayerName(room, instance));
    }
    if (room->m_persistent)
        for (int32_t i = 0; i < persnumb; ++i)
            room->RemovePersistentInstance(persinst[i]);
    UpdateActiveLists();
    RemoveMarked();
    g_DeactiveListDirty = g_ActiveListDirty = true;

    if (room->m_persistent)
    {
        // The room keeps its instances for the next visit, parked off the type lists, the layers
        // and the id map.
        for (CInstance* instance = room->m_Active.m_pFirst; instance; instance = instance->m_pNext)
        {
            if (instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_PERSISTENT))
                continue;
            if (instance->m_pObject) instance->m_pObject->RemoveInstance(instance);
            const int32_t layerId = instance->m_LayerID;
            CLayerManager::RemoveInstance(room, instance);
            instance->m_LayerID = layerId;
            CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
        }
        // Deactivated ones are parked too: an id of a room not running must name nothing, or an
        // activation by id would wake an instance of another room.
        for (CInstance* instance = room->m_Deactive.m_pFirst; instance; instance = instance->m_pNext)
            CInstance::ms_ID2Instance->Delete(uint32_t(instance->m_ID), eDelete_Keep);
        CLayerManager::CleanRoomLayerRuntimeData(room);
        CleanCollisions();
    }
    else
    {
        CLayerManager::CleanRoomLayerRuntimeData(room);
        if (Current_Room >= 0 && Current_Room < Run_Room_List.m_Length &&
            Run_Room_List.m_pItems[Current_Room] == room)
            Run_Room_List.m_pItems[Current_Room] = nullptr;
        delete room;
        Run_Room_Set(nullptr);
    }
    g_InstanceActivateDeactive.Clear();
}

void SwitchRoom(int32_t room)
{
    if (g_isTarn && !g_DebugBuild)
        Debug_AddTag(2, "Room switch from %s to %s", Room_Name(Current_Room), Room_Name(room));
    memLogEvent("SwitchRoom to %s", Room_Name(room));
    EndRoom(false);
    StartRoom(room, false);
}

void Run_GoToRequestedRoom()
{
    if (!Room_Exists(New_Room))
    {
        dbg_csol->Output("Unexisting room number: %d\n", New_Room);
        New_Room = ROOM_STOP;
        return;
    }
    SwitchRoom(New_Room);
}

void Run_EndGame()
{
    try
    {
        EndRoom(true);
        Run_Room_List.SetLength(0);
        Run_Room_Set(nullptr);
        EndCarriedInstances();
        // Handles the game left open go with it (the room-end and game-end events above were the
        // last chance to close them): the script slots by their own rules, then the rest unwritten.
        g_RunFamilyHooks.endGame();
        LoadSave::ReleaseOpenFiles();
        if (!Extension_Finalize()) return;
        GR_Window_Set_Cursor(0);
        Audio_StopAll(true);
        GR_Text_ResetToDefault();
        g_States.Reset();
        CleanCollisions();
        Debug_DropWatchInstance();
        DoFullGC(); // whatever gc_enable left: the dead instances go before their types do
    }
    catch (const QXKSCException& exception)
    {
        QXCatchKSCException(exception);
    }
}

void LoadGame()
{
    New_Room = -1;
    IO_Clear();
    Command_LoadGame(Load_GameName);
}

void INITIALIZE_Run_Global()
{
    ReleaseCaption(Score_Caption);
    ReleaseCaption(Lives_Caption);
    ReleaseCaption(Health_Caption);
    Health_Caption = new RefString("Health: ");
    Run_InstallAsyncHooks();
    Run_Running = Run_Paused = Run_Exit = false;
    Transition_Kind = 0;
    Score = 0;
    Score_ShowCaption = true;
    Score_ShowCaptionSet = false;
    Lives = -1;
    Lives_ShowCaption = false;
    Health = 100.0;
    Health_ShowCaption = false;
    Current_View = 0;
    Secure_Mode = false;
    Cursor_Sprite = -1;
    Cursor_Subimage = 0;
    Draw_Automatic = true;
    Game_Id = 0;
    ResetApplicationSurface();
    g_MouseTimer = -1;
}

void FINALIZE_Run_Global()
{
    ReleaseCaption(Score_Caption);
    ReleaseCaption(Lives_Caption);
    ReleaseCaption(Health_Caption);
    MemoryManager::Free(Load_GameName);
    Load_GameName = nullptr;
    Game_Id = 0;
    std::memset(Game_GUID, 0, sizeof Game_GUID);
    ResetApplicationSurface();
    g_MouseTimer = -1;
    // The next game run in this process sets its own working directory and area prefixes.
    FreeWorkingDirectory();
    g_InitFilePathBuffer = false;
    // A value thrown in this game is no longer pending in the next.
    JS_ReleasePendingException();
    DoFullGC();
    FreeAllObjects();
    QXObjectBase::FreeAll();
    // The game's values are gone: the string-table records they held go with them.
    Code_StringTableReleaseKept();
}

void FINALIZE_Run_Main()
{
    FreeCarried();
}

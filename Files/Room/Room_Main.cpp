// The room table, its names, the room order and the id counters.
#include "Files/Room/Room_Main.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/GC.h"
#include "Files/Code/RefString.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Instance/CollisionTracking.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsFixture.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Support/WadReader.h"
#include "Files/Variable/Variable_GameState.h"
#include "Platform/MemoryManager.h"

int32_t Current_Room = 0;

RunRoomList Run_Room_List;
CInstance** persinst = nullptr;
char** persinstlayernames = nullptr;
int32_t persnumb = 0;
int32_t persinstcapacity = 0;

namespace
{
// Templates by room index (null for an empty slot), their names (engine heap, null for an empty
// slot), and the room order.
std::vector<CRoom*> g_RoomItems;
std::vector<char*> g_RoomNames;
std::vector<int32_t> g_RoomList;

void SetName(int32_t index, const char* name)
{
    QXStrFree(g_RoomNames[size_t(index)]);
    g_RoomNames[size_t(index)] = name ? QXStrDup(name) : nullptr;
}

// Appends a slot holding `room`, named "__newroom<index>"; returns the index.
int32_t AppendNewRoom(CRoom* room)
{
    const int32_t index = int32_t(g_RoomItems.size());
    char name[32];
    std::snprintf(name, sizeof name, "__newroom%d", index);
    g_RoomItems.push_back(room);
    g_RoomNames.push_back(nullptr);
    SetName(index, name);
    return index;
}

// Destroys every template and frees every name; the order stays.
void FreeTemplates()
{
    for (CRoom*& room : g_RoomItems)
    {
        delete room;
        room = nullptr;
    }
    for (char*& name : g_RoomNames)
    {
        QXStrFree(name);
        name = nullptr;
    }
    g_RoomItems.clear();
    g_RoomNames.clear();
}

void ResetDisplaySettings()
{
    g_DisplayScaleX = g_DisplayScaleY = 1.0f;
    g_DisplayOffsetX = g_DisplayOffsetY = 0.0f;
    g_GUI_Width = g_GUI_Height = -1;
    g_GUI_Maximise = false;
    g_GUI_Xoffset = g_GUI_Yoffset = 2147483648.0f;
    g_GUI_X_Scale = g_GUI_Y_Scale = 1.0f;
    g_InGUI_Zone = false;
}

// The templates live until Room_Free, or to exit. Their instances point at object types, so the
// object table's owner is made first and goes after this one.
struct RoomTableOwner
{
    RoomTableOwner() { Object_HoldTableToExit(); }
    ~RoomTableOwner() { Room_Free(); }
} s_roomTableOwner;
} // namespace

void Room_Init()
{
    Room_Free();
    ResetDisplaySettings();
    // Each game numbers its layers and elements afresh (a second game may run in the process).
    CLayerManager::m_CurrentElementID = 0;
    CLayerManager::m_CurrentLayerID = 0;
    CLayerManager::m_LayerIDWatermark = 0;
}

bool Room_Load(WadReader& wad, const WadChunk& chunk)
{
    uint32_t count = 0;
    if (!wad.U32(chunk, 0, count) || !wad.CountFits(chunk, count, 4, 4)) return false;
    FreeTemplates();
    g_RoomItems.assign(count, nullptr);
    g_RoomNames.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i)
    {
        wad.record = int64_t(i);
        uint32_t record = 0;
        if (!wad.U32(chunk, 4 + 4ull * i, record)) break;
        if (record == 0) continue;
        auto* room = new CRoom();
        g_RoomItems[i] = room;
        if (!room->LoadFromChunk(wad, record)) break;
        SetName(int32_t(i), room->m_pName);
    }
    wad.record = -1;
    return !wad.failed;
}

bool Room_Prepare()
{
    if (g_RoomList.empty())
    {
        dbg_csol->Output("Room_Prepare: the room order is empty\n");
        return false;
    }
    for (size_t i = 0; i < g_RoomList.size(); ++i)
    {
        if (Room_Exists(g_RoomList[i])) continue;
        dbg_csol->Output("Room_Prepare: room order entry %d names no room (%d)\n", int(i), g_RoomList[i]);
        return false;
    }
    return true;
}

bool Room_LoadOrder(const int32_t* entries, int32_t count)
{
    g_RoomList.clear();
    if (count > 0 && entries) g_RoomList.assign(entries, entries + count);
    return true;
}

void Room_Free()
{
    Run_Room_Set(nullptr);
    Run_Room_List.SetLength(0);
    FreeTemplates();
    // The rooms' ends rebuilt the collision tree for a room that is gone: with no room there is
    // nothing to test (the next room's first instance makes a tree again).
    CollisionDestroyTree();
    g_RoomList.clear();
    // The placed instances' creation-code blocks were made for these rooms and name the data
    // file the rooms were read from: they go with them.
    Code_FreeEntries();
}

void FINALIZE_Room_Main()
{
    Room_Free();
    // The worlds went with their rooms; fixtures and joint wrappers last to the end of the run.
    CPhysicsJointFactory::Clear();
    CPhysicsFixtureFactory::Clear();
    Cursor_Subimage = 0;
}

int32_t Room_Number()
{
    return int32_t(g_RoomItems.size());
}

int32_t CountRooms()
{
    int32_t count = 0;
    for (const CRoom* room : g_RoomItems)
        if (room) ++count;
    return count;
}

bool Room_Exists(int32_t index)
{
    return Room_Data(index) != nullptr;
}

CRoom* Room_Data(int32_t index)
{
    if (index < 0 || index >= Room_Number()) return nullptr;
    return g_RoomItems[size_t(index)];
}

const char* Room_Name(int32_t index)
{
    if (!Room_Exists(index) || !g_RoomNames[size_t(index)]) return "<undefined>";
    return g_RoomNames[size_t(index)];
}

int32_t Room_Find(const char* name)
{
    if (!name) return -1;
    for (int32_t i = 0; i < Room_Number(); ++i)
        if (g_RoomItems[size_t(i)] && g_RoomNames[size_t(i)] &&
            std::strcmp(g_RoomNames[size_t(i)], name) == 0)
            return i;
    return -1;
}

int32_t Room_Add()
{
    auto* room = new CRoom();
    room->CreateWADStorage();
    return AppendNewRoom(room);
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = Room_Data(index);
    if (!source) return -1;
    auto* room = new CRoom();
    room->m_isDuplicate = true;
    const int32_t added = AppendNewRoom(room);
    room->Assign(source, false, false);
    return added;
}

bool Room_Assign(int32_t target, int32_t source)
{
    CRoom* from = Room_Data(source);
    if (!Room_Data(target) || !from) return false;
    // A room assigned to itself would be filled from the new, empty room that replaced it.
    if (target == source) return true;
    auto* room = new CRoom();
    room->Assign(from, false, true);
    delete g_RoomItems[size_t(target)];
    g_RoomItems[size_t(target)] = room;
    return true;
}

int32_t Room_First()
{
    return g_RoomList.empty() ? -1 : g_RoomList.front();
}

int32_t Room_Last()
{
    return g_RoomList.empty() ? -1 : g_RoomList.back();
}

int32_t Room_Next(int32_t room)
{
    const int32_t n = int32_t(g_RoomList.size());
    if (n < 2) return -1;
    // From the second-to-last entry down, so the later of two occurrences is found first.
    for (int32_t i = n - 2; i >= 0; --i)
        if (g_RoomList[size_t(i)] == room) return g_RoomList[size_t(i) + 1];
    return g_RoomList[1];
}

int32_t Room_Previous(int32_t room)
{
    const int32_t n = int32_t(g_RoomList.size());
    if (n < 2) return -1;
    for (int32_t i = 1; i < n; ++i)
        if (g_RoomList[size_t(i)] == room) return g_RoomList[size_t(i) - 1];
    return g_RoomList[size_t(n) - 2];
}

int32_t Room_OrderCount()
{
    return int32_t(g_RoomList.size());
}

int32_t Room_OrderEntry(int32_t i)
{
    if (i < 0 || i >= Room_OrderCount()) return -1;
    return g_RoomList[size_t(i)];
}

int32_t Room_Get_maxid()
{
    return g_RoomMaxId;
}

void Room_Set_maxid(int32_t id)
{
    g_RoomMaxId = id;
}

int32_t Room_Get_maxtileid()
{
    return g_RoomMaxTileId;
}

void Room_Set_maxtileid(int32_t id)
{
    g_RoomMaxTileId = id;
}

int32_t Room_NextInstanceId()
{
    return ++g_RoomMaxId;
}

void RunRoomList::SetLength(int32_t length)
{
    if (length < 0) length = 0;
    for (int32_t i = length; i < m_Length; ++i)
    {
        CRoom* room = m_pItems[i];
        m_pItems[i] = nullptr;
        if (room == Run_Room) Run_Room_Set(nullptr);
        delete room;
    }
    if (length == 0)
    {
        MemoryManager::Free(m_pItems);
        m_pItems = nullptr;
        m_Length = 0;
        return;
    }
    m_pItems = static_cast<CRoom**>(
        MemoryManager::ReAlloc(m_pItems, uint64_t(length) * sizeof(CRoom*), __FILE__, __LINE__, true));
    for (int32_t i = m_Length; i < length; ++i)
        m_pItems[i] = nullptr;
    m_Length = length;
}

void Run_Room_Set(CRoom* room)
{
    Run_Room = room;
    // The collector offers the running room's dynamic roots only while a room runs.
    g_fRoomRunning = room != nullptr;
}

bool Run_IsCarriedInstance(int32_t id)
{
    for (int32_t i = 0; i < persnumb; ++i)
        if (persinst[i] && persinst[i]->m_ID == id) return true;
    return false;
}

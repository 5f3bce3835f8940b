// Game and room transitions, the list update and the run's global game state.
#include "Files/Run/Run_Room.h"

#include <cstring>

#include "Files/Code/GC.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectBase.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Header.h"
#include "Files/Run/Runner.h"
#include "Platform/MemoryManager.h"

RunRoomList Run_Room_List;
CInstance** persinst = nullptr;
char** persinstlayernames = nullptr;
int32_t persnumb = 0;
int32_t persinstcapacity = 0;
bool g_GameStarted = false;

RefString* Score_Caption = nullptr;
RefString* Lives_Caption = nullptr;
RefString* Health_Caption = nullptr;
bool Run_Exit = false;
int32_t Transition_Kind = 0;
int32_t Score = 0;
bool Score_ShowCaption = true;
bool Score_ShowCaptionSet = false;
int32_t Lives = -1;
bool Lives_ShowCaption = false;
double Health = 100.0;
bool Health_ShowCaption = false;
int32_t Current_View = 0;
bool Secure_Mode = false;
int32_t Cursor_Sprite = -1;
int32_t Cursor_Subimage = 0;
bool Draw_Automatic = true;
int32_t g_ApplicationSurface = kNoApplicationSurface;
bool g_Application_Surface_Autodraw = true;
int32_t g_NewApplicationWidth = -1;
int32_t g_NewApplicationHeight = -1;
bool g_NewApplicationSize = false;
void* g_CurrViewSurfaceTexture = nullptr;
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

[[maybe_unused]] void SetCarriedCapacity(int32_t capacity)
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
} // namespace

void RunRoomList::SetLength(int32_t length)
{
    if (length < 0) length = 0;
    for (int32_t i = length; i < m_Length; ++i)
    {
        CRoom* room = m_pItems[i];
        m_pItems[i] = nullptr;
        if (room == Run_Room) Run_Room = nullptr;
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
}

bool Run_IsCarriedInstance(int32_t id)
{
    for (int32_t i = 0; i < persnumb; ++i)
        if (persinst[i] && persinst[i]->m_ID == id) return true;
    return false;
}

void INITIALIZE_Run_Global()
{
    ReleaseCaption(Score_Caption);
    ReleaseCaption(Lives_Caption);
    ReleaseCaption(Health_Caption);
    Health_Caption = new RefString("Health: ");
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
    DoFullGC();
    FreeAllObjects();
    QXObjectBase::FreeAll();
}

void FINALIZE_Run_Main()
{
    FreeCarried();
}

/*
 * Saves the running game into a buffer or file and restores it. Saving writes the record at once:
 * game fields, globals, cameras, rooms, virtual keys. Loading only queues a buffer;
 * Check_LoadGameState later takes it and runs ReadGame twice over the same bytes, first to check
 * the whole record and then to apply it, so a record that fails the check does not replace the
 * running game. The reading functions serve both passes and ask the reader which one it is. They
 * must consume fields in exactly the order the save wrote them.
 */
#include "Files/Run/Run_LoadSave.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Buffer/SaveRecord.h"
#include "Files/Code/GC.h"
#include "Files/Code/RefString.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Graphics/Camera.h"
#include "Files/Graphics/Graphics_Frame.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/IO/LoadSave.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_Serialise.h"
#include "Files/Run/Header.h"
#include "Files/Run/Run_Handle_Collision.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/MemoryManager.h"

namespace
{
// The buffer queued for the next step start, -1 when none; and the temporary buffer of a file
// load, freed after it is applied or refused (-1 when none).
int32_t g_loadGameStateBuffer = -1;
// Kept apart from the queued index because a buffer queued by number belongs to the script and
// must not be freed here.
int32_t g_loadGameStateBufferIndex = -1;
// The tag of the last record read, stored even when that record is then refused.
int32_t g_saveGameVersion = 0;

// Virtual keys: the slots a saved record may hold, and the tables a key and a button index.
// Smallest sizes of the records counts are checked against, in bytes.
constexpr int64_t kRoomSlotMinBytes = 4;

const char* CaptionText(const RefString* caption)
{
    // A missing caption is saved as empty text, so the field is present in each record.
    return caption && caption->m_thing ? caption->m_thing : "";
}

void SetCaption(RefString*& caption, const char* text)
{
    // Gives up the reference this global held. `text` must not point into the old caption, which
    // may end here.
    if (caption) caption->dec();
    caption = new RefString(text);
}

bool PendingRoomCodeValid(int32_t code)
{
    // Besides rooms that exist, five negative codes are accepted; -1 is also the default of the
    // pending room field.
    return code == -1 || code == -100 || code == -200 || code == -300 || code == -400 || Room_Exists(code);
}

// ---------------------------------------------------------------------------------------------
// The game's own fields (2 to 18)

struct GameFields
{
    // Holds what was read until ApplyGameFields copies it to the globals, so the checking pass can
    // read the same fields without touching them.
    int32_t gameId = 0, currentRoom = 0, newRoom = -1, transition = 0, score = 0;
    bool scoreShown = false, scoreCaptionSet = false;
    const char* scoreCaption = nullptr;
    int32_t lives = 0;
    bool livesShown = false;
    const char* livesCaption = nullptr;
    double health = 0;
    bool healthShown = false;
    const char* healthCaption = nullptr;
    int32_t cursorSprite = -1, cursorImage = 0;
    bool drawAutomatic = true;
};

// The record carries no field names: a change in order or type here needs the same change in
// ReadGameFields.
void WriteGameFields(SaveWriter& out)
{
    out.S32(kSaveGameTag);
    out.S32(Game_Id);
    out.S32(Current_Room);
    out.S32(New_Room);
    out.S32(Transition_Kind);
    out.S32(Score);
    out.Bool(Score_ShowCaption);
    out.Bool(Score_ShowCaptionSet);
    out.Text(CaptionText(Score_Caption));
    out.S32(Lives);
    out.Bool(Lives_ShowCaption);
    out.Text(CaptionText(Lives_Caption));
    out.F64(Health);
    out.Bool(Health_ShowCaption);
    out.Text(CaptionText(Health_Caption));
    out.S32(Cursor_Sprite);
    out.S32(Cursor_Subimage);
    out.Bool(Draw_Automatic);
}

bool ReadGameFields(SaveReader& in, GameFields& f)
{
    in.Record("game");
    int32_t tag = 0;
    if (!in.S32(tag)) return false;
    // Stored before the comparison, so Get_SaveGameVersion also reports the tag of a refused
    // record.
    g_saveGameVersion = tag;
    if (tag != kSaveGameTag) return in.Refuse("not a saved game (tag " + std::to_string(tag) + ")");
    in.S32(f.gameId);
    in.S32(f.currentRoom);
    in.S32(f.newRoom);
    in.S32(f.transition);
    in.S32(f.score);
    in.Bool(f.scoreShown);
    in.Bool(f.scoreCaptionSet);
    in.Text(f.scoreCaption);
    in.S32(f.lives);
    in.Bool(f.livesShown);
    in.Text(f.livesCaption);
    in.F64(f.health);
    in.Bool(f.healthShown);
    in.Text(f.healthCaption);
    in.S32(f.cursorSprite);
    in.S32(f.cursorImage);
    in.Bool(f.drawAutomatic);
    // The reads above are not tested one by one; this single test covers them and must come before
    // any value is relied on.
    if (in.Failed()) return false;
    if (!PendingRoomCodeValid(f.newRoom)) return in.Fail();
    return true;
}

void ApplyGameFields(const GameFields& f)
{
    Game_Id = f.gameId;
    Current_Room = f.currentRoom;
    New_Room = f.newRoom;
    Transition_Kind = f.transition;
    Score = f.score;
    Score_ShowCaption = f.scoreShown;
    Score_ShowCaptionSet = f.scoreCaptionSet;
    // Captions go through SetCaption, which releases the old text; the plain values are simply
    // overwritten.
    SetCaption(Score_Caption, f.scoreCaption);
    Lives = f.lives;
    Lives_ShowCaption = f.livesShown;
    SetCaption(Lives_Caption, f.livesCaption);
    Health = f.health;
    Health_ShowCaption = f.healthShown;
    SetCaption(Health_Caption, f.healthCaption);
    Cursor_Sprite = f.cursorSprite;
    Cursor_Subimage = f.cursorImage;
    Draw_Automatic = f.drawAutomatic;
}

// ---------------------------------------------------------------------------------------------
// Global variables: the checking pass walks the form Variable_Global_DeSerialise reads.

bool ReadGlobals(SaveReader& in, IBuffer* view)
{
    in.Record("global variables");
    int32_t count = 0;
    if (!in.S32(count)) return false;
    // A record with more or fewer globals than the running game does not fit and is refused in the
    // first pass, before anything is applied.
    if (count != g_nGlobalVariables) return in.Refuse("Save game format has changed");
    if (in.Applying())
    {
        // Back to the count: the globals' own reader takes the record whole.
        view->Seek(eBuffer_Relative, -4);
        // Reads from the view directly, past the reader, which works because both share one
        // position. The count just read took 4 bytes, hence the step back by 4.
        Variable_Global_DeSerialise(view);
        return true;
    }
    // Checks the count against the bytes left, at 4 or more per value, so a damaged count is
    // refused before the loop.
    if (!in.Count(count, 4)) return false;
    // The values are read with no target, just to prove they are well formed and to move past
    // them.
    for (int32_t i = 0; i < count; ++i)
        if (!in.Value(nullptr)) return false;
    int32_t flags = 0;
    if (!in.S32(flags)) return false;
    // The number of flags has a fixed upper limit besides having to fit in the bytes left.
    if (flags > kMaxDeclaredFlags || !in.Count(flags, 4)) return in.Fail();
    for (int32_t i = 0; i < flags; ++i)
    {
        int32_t flag = 0;
        if (!in.S32(flag)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Rooms

// Ends instances still in the id map once the running room's lists are cleared: nothing else
// holds them.
void EndOrphanInstances()
{
    Hash<CInstance>* map = CInstance::ms_ID2Instance;
    // The mask is the highest bucket index, so the bound is inclusive: a mask of 511 means 512
    // buckets.
    for (int32_t b = 0; b <= map->m_HashingMask; ++b)
        while (auto* node = map->m_pHashingTable[b].m_pFirst)
        {
            // Fetched before the map entry is deleted, because the node is gone after that.
            CInstance* instance = node->m_pObj;
            // Removes just the map entry; the instance is still needed by the lines below, which
            // end it.
            map->Delete(node->m_key, eDelete_Keep);
            RemoveGlobalObject(instance);
            // With garbage collection on, the instance is only taken off its lists and left to the
            // collector; deleting it here would pull it from under that.
            if (g_fGarbageCollection)
                instance->DisconnectFromLists();
            else
                delete instance;
        }
}

// Destroys every run-time room, the running one last (the others' clean-up may still look at
// it), leaving the list's slots empty and no running room.
void DestroyRunRooms()
{
    CRoom* running = nullptr;
    std::vector<CRoom*> others;
    for (int32_t i = 0; i < Run_Room_List.m_Length; ++i)
    {
        CRoom* room = Run_Room_List.m_pItems[i];
        // Slots are emptied before any room is deleted, so clean-up code that looks through the
        // list meets null and not a deleted room.
        Run_Room_List.m_pItems[i] = nullptr;
        if (!room) continue;
        // The restored cameras keep the ids these views name.
        if (g_isTarn)
            for (CViewVT* view : room->m_pViews)
                view->cameraID = -1;
        if (room == Run_Room)
            running = room;
        else
            others.push_back(room);
    }
    for (CRoom* room : others)
        delete room;
    delete running;
    // Comes after the deletes, so the running room is still set while the others are cleaned up.
    Run_Room_Set(nullptr);
}

bool ReadRooms(SaveReader& in, int32_t currentRoom)
{
    in.Record("rooms");
    int32_t count = 0, lastInstanceId = 0, lastTileId = 0;
    in.S32(count);
    in.S32(lastInstanceId);
    in.S32(lastTileId);
    if (in.Failed() || !in.Count(count, kRoomSlotMinBytes)) return false;
    // The room to run must have a slot in the list: with 5 rooms the valid numbers are 0 to 4.
    if (currentRoom < 0 || currentRoom >= count) return in.Fail();
    in.SetLastInstanceId(lastInstanceId);
    if (in.Applying())
    {
        Room_Set_maxid(lastInstanceId);
        Room_Set_maxtileid(lastTileId);
        // Must come before the list is resized, since it walks the old length to find the rooms it
        // deletes.
        DestroyRunRooms();
        Run_Room_List.SetLength(count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        in.Record("rooms");
        bool present = false;
        if (!in.Bool(present)) return false;
        if (!present)
        {
            // Empty slots are normal and keep later rooms at their numbers, but the room to run
            // cannot be one.
            if (i == currentRoom) return in.Fail();
            continue;
        }
        // The checking pass gives Room_DeSerialise a null room, so the record is read through
        // without building anything.
        CRoom* room = in.Applying() ? new CRoom() : nullptr;
        // Listed before it is read, so the room is reachable through the list from the start.
        if (room) Run_Room_List.m_pItems[i] = room;
        in.Record("room " + std::to_string(i));
        if (!Room_DeSerialise(in, room, i == currentRoom)) return false;
    }
    return true;
}

// The running room after its record was read: every active instance in the id map, the
// collision tree and on its layer; the tree rebuilt; the removal count and list snapshots
// brought in line with the new instances.
void SettleRunningRoom(int32_t currentRoom)
{
    // First, because the steps below work on Run_Room.
    Run_Room_Set(Run_Room_List.Get(currentRoom));
    g_CM.BuildRoomCameraList();
    Draw_Room_SetSize();
    int32_t marked = 0;
    // Starts from the present counter, so the value can rise but not fall: with the counter at 7
    // and a highest restored id of 12 it becomes 12; with 20 it stays 20.
    int32_t lastLayerId = CLayerManager::m_CurrentLayerID;
    for (int32_t i = 0; i < Run_Room_List.m_Length; ++i)
        if (CRoom* room = Run_Room_List.m_pItems[i])
            for (CLayer* layer = room->m_Layers.m_pFirst; layer; layer = layer->m_pNext)
                lastLayerId = std::max(lastLayerId, layer->m_id);
    // Layers made after the load take ids above every restored one.
    CLayerManager::m_CurrentLayerID = lastLayerId;
    for (RoomInstanceList* list : {&Run_Room->m_Active, &Run_Room->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance; instance = instance->m_pNext)
        {
            // Marked instances are counted in both lists, while the steps after this are for
            // active ones only.
            marked += instance->Marked() ? 1 : 0;
            if (list != &Run_Room->m_Active) continue;
            // Looked up first, so an instance already in the map is not entered twice.
            if (!CInstance::Find(instance->m_ID))
                CInstance::ms_ID2Instance->Insert(uint32_t(instance->m_ID), instance);
            CollisionInsert(instance);
            CLayerManager::AddInstance(Run_Room, instance);
        }
    CInstance::ms_markedCount = marked;
    g_ActiveListDirty = g_DeactiveListDirty = true;
    // Last, once every instance is in place: the tree is built anew from the room's lists, and the
    // queried flags of the object types are cleared.
    RebuildTree(true);
}

// Reads the whole record; applies it when the reader is the applying one.
bool ReadGame(SaveReader& in, IBuffer* view)
{
    GameFields fields;
    if (!ReadGameFields(in, fields)) return false;
    // Only the applying pass writes the globals, and by then the whole record has been through the
    // check.
    if (in.Applying()) ApplyGameFields(fields);
    if (!ReadGlobals(in, view) || !g_CM.DeSerialize(in)) return false;
    if (in.Applying())
    {
        // The old instances must go before ReadRooms brings in new ones: EndOrphanInstances
        // empties the whole id map and could not tell restored instances from old ones.
        if (Run_Room)
        {
            Run_Room->ClearInstances();
            Run_Room->ClearDeactiveInstances();
        }
        Object_ClearAllInstanceInfo();
        EndOrphanInstances();
    }
    if (!ReadRooms(in, fields.currentRoom)) return false;
    // Needs all rooms read, as it looks up the running one and takes the highest layer id over the
    // whole list.
    if (in.Applying()) SettleRunningRoom(fields.currentRoom);
    return VirtualKeys_DeSerialise(in);
}

void FreeTemporaryBuffer()
{
    // Makes a second call harmless, so every way out of a load can call this without knowing
    // whether a file was involved.
    if (g_loadGameStateBufferIndex == -1) return;
    FreeIBuffer(g_loadGameStateBufferIndex);
    g_loadGameStateBufferIndex = -1;
}

// Frees a buffer made for the file form when it goes out of scope, also when saving raises.
struct TemporaryBuffer
{
    // Negative when no buffer could be made; there is then nothing to free.
    int32_t index;
    ~TemporaryBuffer()
    {
        if (index >= 0) FreeIBuffer(index);
    }
};
} // namespace

bool Command_SaveGame(int32_t bufferIndex)
{
    IBuffer* buffer = GetIBuffer(bufferIndex);
    if (!buffer) return false;
    SaveWriter out(buffer);
    WriteGameFields(out);
    // The globals go straight into the buffer and not through the writer, so the writer's state is
    // tested before they are added.
    if (out.Ok() && !Variable_Global_Serialise(buffer)) return false;
    g_CM.Serialize(out);
    // The room count and the two highest ids come ahead of the rooms, in the order ReadRooms takes
    // them.
    out.S32(Run_Room_List.m_Length);
    out.S32(Room_Get_maxid());
    out.S32(Room_Get_maxtileid());
    for (int32_t i = 0; i < Run_Room_List.m_Length && out.Ok(); ++i)
    {
        CRoom* room = Run_Room_List.m_pItems[i];
        // Written for empty slots too, so each room returns to the same number.
        out.Bool(room != nullptr);
        if (room) Room_Serialise(room, out);
    }
    VirtualKeys_Serialise(out);
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(2, "Save game");
    return out.Ok();
}

bool Command_SaveGame(const char* name)
{
    if (!name) return false;
    const TemporaryBuffer buffer{CreateBuffer(kSaveGameFileBufferSize, eBuffer_Format_Grow, 1)};
    // The file is written only after the whole record has succeeded in memory, so a failed save
    // leaves an existing file as it was.
    if (buffer.index < 0 || !Command_SaveGame(buffer.index)) return false;
    const IBuffer* saved = GetIBuffer(buffer.index);
    // Writes the used part; a growing buffer may have more room than data.
    return LoadSave::WriteFile(name, saved->GetData(), saved->GetUsedSize());
}

bool Command_LoadGame(int32_t bufferIndex)
{
    // A file load that is waiting blocks this one. A waiting script buffer does not: the newer
    // index simply takes its place.
    if (g_loadGameStateBufferIndex != -1)
    {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    // Only the buffer's existence is tested here; its contents are checked when the queue is taken
    // up.
    if (!GetIBuffer(bufferIndex))
    {
        dbg_csol->Output("WARNING: No buffer available for %d\n", bufferIndex);
        return false;
    }
    g_loadGameStateBuffer = bufferIndex;
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(2, "Load game");
    return true;
}

bool Command_LoadGame(const char* name)
{
    if (!name)
    {
        dbg_csol->Output("WARNING: Game load failed, null filename passed\n");
        return false;
    }
    char path[1024] = "";
    // A saved file comes before a bundled one of the same name. If neither exists the path stays
    // empty and the load fails below.
    if (LoadSave::SaveFileExists(name))
        LoadSave::_GetSaveFileName(path, sizeof path, name);
    else if (LoadSave::BundleFileExists(name))
        LoadSave::_GetBundleFileName(path, sizeof path, name);
    int length = 0;
    char* bytes = path[0] ? LoadSave::_ReadFile(path, &length) : nullptr;
    if (!bytes)
    {
        dbg_csol->Output("WARNING: Game load failed, %s not found\n", path);
        return false;
    }
    if (g_loadGameStateBufferIndex != -1)
    {
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
        // The bytes were read before the queue was looked at, so they are freed when the load is
        // refused.
        MemoryManager::Free(bytes);
        return false;
    }
    const int32_t index = AllocateIBuffer(bytes, length, true, eBuffer_Format_Grow, 1);
    if (index < 0)
    {
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    // The same index in both: one queues the buffer, the other records that it must be freed after
    // use.
    g_loadGameStateBuffer = g_loadGameStateBufferIndex = index;
    if (g_isTarn && !g_DebugBuild) Debug_AddTag(2, "Load game");
    return true;
}

bool Check_LoadGameState()
{
    const int32_t index = g_loadGameStateBuffer;
    // Cleared before anything can fail, so a refused record is not tried again at the next step.
    g_loadGameStateBuffer = -1;
    if (index == -1) return false;
    IBuffer* source = GetIBuffer(index);
    if (!source)
    {
        // The script deleted the buffer it queued.
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        FreeTemporaryBuffer();
        return false;
    }
    // Both passes read a fixed view of the saved bytes from their start, whatever the buffer's
    // kind and position.
    IBuffer view(source->GetData(), source->GetSize(), eBuffer_Format_Fixed, source->GetAlignment(), false);
    // With false the reader goes through the whole record without applying it; the first fault
    // ends the load with the old game still running.
    SaveReader check(&view, false);
    if (!ReadGame(check, &view))
    {
        dbg_csol->Output("WARNING: Game load failed, %s\n", check.Fault().c_str());
        FreeTemporaryBuffer();
        return false;
    }
    // The check left the view at the end of what it read, and the applying pass must start from
    // the first byte.
    view.Seek(eBuffer_Start, 0);
    SaveReader apply(&view, true);
    // The answer is not looked at: the same bytes have just passed the check.
    ReadGame(apply, &view);
    // Only now, since the view reads the bytes of this buffer until the applying pass is done.
    FreeTemporaryBuffer();
    return true;
}

int32_t Get_SaveGameVersion()
{
    return g_saveGameVersion;
}

void LoadSave_ClearQueue()
{
    // A buffer queued by a script is merely forgotten; the one made for a file load is also freed.
    g_loadGameStateBuffer = -1;
    FreeTemporaryBuffer();
}

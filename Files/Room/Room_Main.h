#pragma once
// The room table: one room template per room index, read from the "ROOM" chunk or made by
// scripts, with a parallel table of names; the room order read from the general header; and the
// last instance and legacy tile ids handed out. Running rooms are never kept here: a room start
// copies its template into a separate run-time room. Main thread only.
//
// ROOM payload: a 32-bit count, then that many absolute file offsets of room records (0 leaves
// the slot empty); the record layout is in Room_Class.h.
#include <cstdint>

class CInstance;
class CRoom;
struct WadReader;
struct WadChunk;

// The index of the running room; set when a room starts.
extern int32_t Current_Room;

// Empties the room table, the names and the order, and resets the display and GUI settings
// (Graphics_Window.h).
void Room_Init();
// The ROOM loader: builds every template (CRoom::LoadFromChunk). A damaged record fails the load,
// the reader's fault naming ROOM and the room.
bool Room_Load(WadReader& wad, const WadChunk& chunk);
// The preparation step of rooms: checks the room order. An empty order, or an entry that names no
// room, fails with one line on the debug console naming the entry; otherwise true.
bool Room_Prepare();
// Copies the room order (`count` room indices; not owned, may be null when `count` is 0). A count
// of 0 leaves the order empty. Called while the general header is read.
bool Room_LoadOrder(const int32_t* entries, int32_t count);
// Forgets the running room (Run_Room null, the run-time room list emptied), destroys every
// template, frees the order and every name, and frees the code-entry table (the blocks of the
// placed instances' creation code, Code_FreeEntries).
void Room_Free();
// Room_Free, then the physics fixture and joint tables emptied (the worlds went with the rooms),
// then Cursor_Subimage 0.
void FINALIZE_Room_Main();

// Room indices in the table (empty slots included).
int32_t Room_Number();
// Slots that hold a room.
int32_t CountRooms();
// True when 0 <= index < Room_Number() and the slot holds a room.
bool Room_Exists(int32_t index);
// The template of `index`, null when out of range or empty. Owned by the table.
CRoom* Room_Data(int32_t index);
// The room's name, "<undefined>" when the index names no room. The text lives as long as the
// room's slot.
const char* Room_Name(int32_t index);
// The lowest index of a room whose name equals `name` exactly (case-sensitive); -1 when none.
int32_t Room_Find(const char* name);
// Appends a new empty room named "__newroom<index>" with a stored placement record of its own;
// returns its index.
int32_t Room_Add();
// Appends a copy of the room of `index` (a duplicate owning copies of its stored placements),
// named "__newroom<new index>"; the new index, or -1 when `index` names no room.
int32_t Room_Duplicate(int32_t index);
// Replaces the template of `target` with a copy of `source`, building the source's placed
// instances and stored tiles as live ones. False (nothing changed) unless both name rooms. A
// room assigned to itself stays as it was.
bool Room_Assign(int32_t target, int32_t source);

// The room order. First and last give -1 for an empty order; next and previous give -1 for an
// order shorter than 2, and otherwise the second (respectively second-to-last) entry when the
// room is not found before the end.
int32_t Room_First();
int32_t Room_Last();
int32_t Room_Next(int32_t room);
int32_t Room_Previous(int32_t room);
// Entries of the order, and entry `i` (-1 outside).
int32_t Room_OrderCount();
int32_t Room_OrderEntry(int32_t i);

// The last instance id and last legacy tile id handed out. A new instance takes the id after
// the counter, which moves to it.
int32_t Room_Get_maxid();
void Room_Set_maxid(int32_t id);
int32_t Room_Get_maxtileid();
void Room_Set_maxtileid(int32_t id);
// The next instance id (the counter + 1, which becomes the counter).
int32_t Room_NextInstanceId();

// ---------------------------------------------------------------------------------------------
// The rooms of the run (the run's room transitions, Run_Room.h, keep them).

// Run-time rooms by room index, owned by the list. A slot is null until the room is entered; a
// persistent room keeps its slot when left.
struct RunRoomList
{
    CRoom** m_pItems = nullptr; // engine heap
    int32_t m_Length = 0;

    // A larger length keeps the rooms and leaves the new slots null; 0 deletes every room and
    // frees the array; a smaller one (never asked for) deletes the rooms past it.
    void SetLength(int32_t length);
    // The slot's room, null outside the list.
    CRoom* Get(int32_t index) const { return index >= 0 && index < m_Length ? m_pItems[index] : nullptr; }
};
extern RunRoomList Run_Room_List;

// Sets the running room (Run_Room) and whether a room runs for the collector (g_fRoomRunning).
void Run_Room_Set(CRoom* room);

// The instances carried from the room that ended into the next one, in the order they were
// carried, not owned; with each the engine-heap name of the layer it stood on (null when none or
// a dynamic one). Capacity restarts at 10 at every room end and grows to count + 6 when full.
extern CInstance** persinst;
extern char** persinstlayernames;
extern int32_t persnumb;
extern int32_t persinstcapacity;
// True when a carried instance has the id (room start skips a placement of that id).
bool Run_IsCarriedInstance(int32_t id);

#pragma once
// The ds_* built-ins: the handle tables of stacks, queues, priority queues and grids (those of maps
// and lists, the container lock and the map entry points for any thread are in
// Files/Support/DS_Handles.h), the 136 registered rows, the direct entries of compiled code and
// the entry points through which other modules and native code make and fill lists and queues.
// Main thread only. The map rows hold the container lock from their first step to their last,
// so a map another thread is filling is never seen half built.
#include <cstdint>

#include "Files/Code/QXKSC_Entries.h"
#include "Files/Code/RValue.h"
#include "Files/Support/DS_Handles.h"

class CDS_Grid;
class CDS_List;
class CDS_Map;
class CDS_Priority;
class CDS_Queue;
class CDS_Stack;

namespace Function_Data_Structures
{
extern DS_HandleTable<CDS_Stack> thestacks;
extern int32_t stacknumb;
extern DS_HandleTable<CDS_Queue> thequeues;
extern int32_t queuenumb;
extern DS_HandleTable<CDS_Priority> theprio;
extern int32_t prionumb;
extern DS_HandleTable<CDS_Grid> thegrids;
extern int32_t gridnumb;
} // namespace Function_Data_Structures

// Registers the 136 ds_* rows in their fixed order (the checking grid cell forms), installs the
// table hooks of the containers and the debug-mode hook of the command line. Once, at start-up.
void InitDataStructuresFunctions();
// Re-binds "ds_grid_set" and "ds_grid_get": their checking routines when `debug`, else the fast
// ones, which test handle and cell silently (a bad cell stores nothing and reads undefined).
void Setup_SetupDataStructureFunctions(bool debug);

// Destroys every container of every kind (maps first, then lists, stacks, queues, priority
// queues, grids) and empties every entry; used counts and capacities stay. At the end of a game.
void FreeAllDataStructures();
// FreeAllDataStructures, then frees the tables themselves: every used count and capacity 0.
void FINALIZE_Function_Data_Structures();

// Direct entries of compiled code: Files/Code/QXKSC_Entries.h.

// Lookups for other modules. None takes the lock; the map table needs it (see above).
CDS_Stack** GetTheStacks(int32_t* count);
CDS_Queue** GetTheQueues(int32_t* count);
CDS_Priority** GetThePriorityQueues(int32_t* count);
CDS_Grid** GetTheGrids(int32_t* count);
// The list of a handle; a bad handle raises "Data structure with index does not exist." (and
// gives null while errors are suppressed). Main thread.
CDS_List* F_DsListGetCDS(int32_t list);
int32_t F_DsListSize_Internal(int32_t list);
// Entries in use of each table. The map count takes the lock.
uint32_t CountDsStackEntries();
uint32_t CountDsQueueEntries();
uint32_t CountDsPrioEntries();
uint32_t CountDsGridEntries();

// Queue entry points for engine code: each goes through the ds_queue_* row of its name, so the
// rows' checks and errors apply. A negative handle does nothing (size: 0).
int32_t DsQueueCreate();
// `count` pairs (double real, const char* text): a string of the text when not null, else the real.
void DsQueueEnqueue(int32_t queue, int count, ...);
// `count` pairs (double real, void* pointer): a ptr value when the pointer is not null, else the real.
void DsQueueEnqueuePtr(int32_t queue, int count, ...);
// The dequeued value into `out` (released first); undefined when the queue is empty.
void DsQueueDequeue(int32_t queue, RValue* out);
int32_t DsQueueSize(int32_t queue);
void DsQueueClear(int32_t queue);

// Entry points for native code, each as the built-in it names (a bad handle raises that
// built-in's error). Main thread.
extern "C"
{
    int32_t dsMapCreate();
    void dsMapClear(int32_t map);
    void dsMapAddInt(int32_t map, const char* key, int32_t value);
    void dsMapAddDouble(int32_t map, const char* key, double value);
    void dsMapAddInt64(int32_t map, const char* key, int64_t value);
    void dsMapAddString(int32_t map, const char* key, const char* value);
    void dsMapAddPtr(int32_t map, const char* key, void* value);
    void dsMapAddList(int32_t map, const char* key, int32_t list);
    void dsMapAddRValue(int32_t map, const char* key, RValue* value);
    int32_t dsListCreate();
    void dsListClear(int32_t list);
    void dsListAddInt(int32_t list, int32_t value);
    void dsListAddInt64(int32_t list, int64_t value);
    void dsListAddDouble(int32_t list, double value);
    void dsListAddString(int32_t list, const char* value);
    // Appends the map handle as a real and marks it as a map handle.
    void dsListAddMap(int32_t list, int32_t map);
    // The element's text when it is a string (owned by the list; valid while the element is),
    // else null.
    const char* dsListGetValueString(int32_t list, int32_t index);
    // The element as a number (reals, integers and bools); 0 for other kinds or no such index.
    double dsListGetValueDouble(int32_t list, int32_t index);
    int32_t dsListGetSize(int32_t list);
}

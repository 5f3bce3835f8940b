#pragma once
// A run-time room's instance lists: the active list (the instances that take part in the step,
// sorted by ascending depth) and the deactivated list. Every live instance of the room is on
// exactly one of them. Main thread only.
#include <cstdint>

class CInstance;
class CPhysicsWorld;

// A list of instances through their own next and previous links.
struct RoomInstanceList
{
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;
};

class CRoom
{
public:
    bool m_persistent = false; // the room is kept when left
    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
    CPhysicsWorld* m_pPhysicsWorld = nullptr; // owned; null when the room has no physics

    CRoom() = default;
    // Ends every instance still on the lists.
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Links an existing instance into the room: it becomes a collector root, goes into the
    // active list by depth and into the id map.
    void AddInstance(CInstance* instance);
    // Takes the instance out of the room (id map and the list its deactivated flag names) and
    // ends it: with the collector on it is disconnected from its lists (and, with `dropRoot`,
    // stops being a root) and the collector frees it later; otherwise it is deleted at once.
    void DeleteInstance(CInstance* instance, bool dropRoot);
    // Unlinks the instance from whichever list holds it; it stops being a collector root and
    // stays in the id map.
    void RemoveDeadInstance(CInstance* instance);
    // Moves an instance of the active list to its place for its current depth (nothing for an
    // instance that is deactivated or on no list).
    void ReinsertActiveByDepth(CInstance* instance);
    // End every instance of the active (respectively deactivated) list, leaving it empty.
    void ClearInstances();
    void ClearDeactiveInstances();

private:
    // Inserts by depth: after the last instance whose sorted depth is at most the instance's
    // depth, first when there is none.
    void InsertActiveByDepth(CInstance* instance);
    void EndInstance(CInstance* instance);
};

// The running room, null before the first room starts.
extern CRoom* Run_Room;

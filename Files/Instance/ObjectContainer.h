#pragma once
// Object containers keep a set of other objects alive: the container's marking marks all of
// them. One container, g_pGCObjectContainer, holds the global objects: everything native code
// must keep alive without a script reference (instances in a room, collector proxies, static
// objects of scripts, engine-made sequences and curves).
#include "Files/Instance/ObjectBase.h"

using ObjectSet = CHashMap<QXObjectBase*, QXObjectBase*, 3>;

class GCObjectContainer : public QXObjectBase
{
public:
    ObjectSet* m_objectSet; // each entry maps an object to itself

    // Registered, generation 0, type 6, no slot array.
    GCObjectContainer();
    ~GCObjectContainer() override;

    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Both release the variables and delete the container.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;

    // Adds an object (null ignored); the write barrier records it when it is younger.
    void AddObject(QXObjectBase* object);
    // Removes an object (absent ignored); shrinks the set once it is a quarter used.
    void RemoveObject(QXObjectBase* object);
};

// The global-object container: made when the game data is loaded, null before and after.
extern GCObjectContainer* g_pGCObjectContainer;
// Enters / removes a global object; nothing while there is no container.
void AddGlobalObject(QXObjectBase* object);
void RemoveGlobalObject(QXObjectBase* object);

/*
 * Wraps a hashed set of objects in a collectable object, so that marking the container reaches
 * each member. Objects enter through AddObject or the global helpers, which do nothing while
 * g_pGCObjectContainer is null. Insertion also compares generations, since an older container may
 * come to hold a younger object.
 */
#include "Files/Instance/ObjectContainer.h"

#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/VariableNames.h"

GCObjectContainer* g_pGCObjectContainer = nullptr;

GCObjectContainer::GCObjectContainer()
    : QXObjectBase(uint32_t(g_nInstanceVariables > 0 ? g_nInstanceVariables : 0), VALUE_UNSET),
      m_objectSet(new ObjectSet())
{
    m_objectType = OBJECT_KIND_CONTAINER;
    QXObjectBase_Register(this);
    if (g_fGarbageCollection)
    {
        m_generation = 0;
        m_creationCounter = ms_currentCounter;
    }
}

GCObjectContainer::~GCObjectContainer()
{
    delete m_objectSet;
    m_objectSet = nullptr;
}

bool GCObjectContainer::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    bool marked = QXObjectBase::Mark4GC(bitmap, bitCount);
    // Members are passed on only when the base call returns true; otherwise the set is not walked.
    if (marked) m_objectSet->ForEach([](QXObjectBase* object, QXObjectBase*) { AddGCRefObj(object, false); });
    return marked;
}

void GCObjectContainer::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void GCObjectContainer::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
    delete this;
}

void GCObjectContainer::AddObject(QXObjectBase* object)
{
    if (!object) return;
    m_objectSet->Insert(object, object);
    // With the container in generation 2, an object in generation 0 is reported; one in generation
    // 2 is not.
    if (g_fGarbageCollection && object->m_generation < m_generation) DeterminePotentialRoot(this, object);
}

void GCObjectContainer::RemoveObject(QXObjectBase* object)
{
    m_objectSet->DeleteCheckKey(object);
    // With 64 places, 15 used gives 60 < 64 and shrinks; 16 does not.
    if (m_objectSet->m_numUsed * 4 < m_objectSet->m_curSize) m_objectSet->Shrink();
}

void AddGlobalObject(QXObjectBase* object)
{
    if (g_pGCObjectContainer) g_pGCObjectContainer->AddObject(object);
}

void RemoveGlobalObject(QXObjectBase* object)
{
    if (g_pGCObjectContainer) g_pGCObjectContainer->RemoveObject(object);
}

/*
 * Ties a proxy to the collector: construction takes a slot and makes it a global object, and both
 * free paths release its variables before it deletes itself, differing only in the context they
 * pass.
 */
#include "Files/Instance/GCProxy.h"

#include "Files/Code/GC.h"
#include "Files/Instance/ObjectContainer.h"

GCProxy::GCProxy() : QXObjectBase(0, int32_t(VALUE_UNSET))
{
    QXObjectBase_Register(this);
    if (g_fGarbageCollection)
    {
        m_generation = 0;
        m_creationCounter = ms_currentCounter;
    }
    m_objectType = OBJECT_KIND_CONTAINER;
    AddGlobalObject(this);
}

GCProxy::~GCProxy() = default;

void GCProxy::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void GCProxy::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
    delete this;
}

void GCProxy::LeaveGlobals()
{
    RemoveGlobalObject(this);
}

#pragma once
// Destroying instances, as the instance built-ins and the layer system ask for it: the destroy
// command runs an instance's Destroy and Clean Up events once and marks it for removal after the
// step. Also the walk of a target number as the instance built-ins take it. Main thread only.
#include <cstdint>

#include "Files/Instance/Instance_Class.h"
#include "Files/Object/Object_Class.h"

// Nothing when the destroy already ran (flag 0x80); otherwise sets it, runs Destroy (type 1) and
// Clean Up (type 12) with the instance as self and other, marks it for removal (flag 0x1, one more
// in CInstance::ms_markedCount) and marks the active (or, for a deactivated instance, the
// deactivated) list snapshot stale.
void Command_Destroy(CInstance* instance);
// One instance's destroy: nothing for null, a non-instance, or an instance that is marked or
// deactivated. `runDestroyEvent` goes through Command_Destroy; otherwise only Clean Up (type 12)
// runs, then the instance is marked and counted (flag 0x80 stays clear).
void DoDestroy(CInstance* instance, bool runDestroyEvent);
// DoDestroy of every instance the target denotes (TargetWalk), in walk order.
void DoInstanceDestroy(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent);

// The one gate through which a self, an other or an object is read as an instance: `object` when
// it is an instance; null for null and for every other object that runs scripts as self or other
// (the global object of game-end scripts, a struct running its methods or the body of a with block
// over it). A self or other may name any object: its instance fields and methods are reached only
// through this.
CInstance* InstanceOrNull(CInstance* object);
CInstance* InstanceOrNull(QXObjectBase* object);
// True for an instance neither marked for removal nor deactivated.
inline bool IsLiveInstance(const CInstance* instance)
{
    return !(instance->m_InstFlags & (INSTANCE_MARKED | INSTANCE_DEACTIVATED));
}
// The walk of a target by the instance built-ins: WithObjIterator without the deactivated list,
// where a self or other that is not an instance is absent and -5 (the global object) denotes
// nothing.
WithObjIterator TargetWalk(int32_t target, CInstance* self, CInstance* other);

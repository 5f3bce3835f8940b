#pragma once
// Destroying instances, as the instance built-ins and the layer system ask for it: the destroy
// command runs an instance's Destroy and Clean Up events once and marks it for removal after the
// step. Main thread only.
#include <cstdint>

class CInstance;

// Nothing when the destroy already ran (flag 0x80); otherwise sets it, runs Destroy (type 1) and
// Clean Up (type 12) with the instance as self and other, marks it for removal (flag 0x1, one more
// in CInstance::ms_markedCount) and marks the active (or, for a deactivated instance, the
// deactivated) list snapshot stale.
void Command_Destroy(CInstance* instance);
// The destroy of a target: here an instance id (100000 or more, or any id the id map holds). The
// live instance of that id, when it is neither marked nor deactivated, goes through
// Command_Destroy; anything else does nothing. `self` and `other` may be null; `fullDestroy` runs
// the events (the only form used here).
void DoInstanceDestroy(CInstance* self, CInstance* other, int32_t target, bool fullDestroy);

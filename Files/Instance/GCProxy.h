#pragma once
// The collected object that stands for a native owner whose script values the collector must
// reach (a camera's or a layer's scripts, a container's values): registered in generation 0 as
// object type 6 and a global object while attached, so each marking pass reaches it and, through
// the derived marking, what its owner holds. The owner does not own it: once detached it is
// garbage that the collector frees.
#include "Files/Instance/ObjectBase.h"

class GCProxy : public QXObjectBase
{
public:
    // Registered and added to the global objects.
    GCProxy();
    ~GCProxy() override;
    // Both release the variables and delete the proxy.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;

protected:
    // No longer a global object; the derived Detach forgets its owner, then calls this.
    void LeaveGlobals();
};

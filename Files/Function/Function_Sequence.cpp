// The sequence built-ins.
#include "Files/Function/Function_Sequence.h"

#include "Files/TimeLine/Sequence_Manager.h"

CSequence* GetSequenceFromRValue(const RValue* value)
{
    // A struct is answered here, because QXGetInt32 below would raise for a non-number kind.
    if (KIND_RValue(value) == VALUE_OBJECT) return nullptr;
    return g_SequenceManager.GetSequenceFromID(QXGetInt32(value, 0));
}

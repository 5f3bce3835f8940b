// Creating, copying, changing and destroying instances, and the questions about them: does one
// exist, how many are there, which is the n-th. Each row reads its arguments in the order the
// built-in always has (an argument's conversion error names the first one read) and hands the
// work to the instance commands.
#include "Files/Code/Error.h"
#include "Files/Event/Event_Main.h"
#include "Files/Event/Event_Types.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Rows.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable_BuiltIn.h"

using namespace Function_Game;

namespace
{
// A copy starts live and uncounted whatever its original's state: marked, deactivated,
// destroyed, waiting for a type relink, parked on the deactivated list, in the collision tree or
// on a layer all describe the original alone.
constexpr uint32_t kFlagsNotCopied = INSTANCE_MARKED | INSTANCE_DEACTIVATED | INSTANCE_DESTROYED |
                                     INSTANCE_TYPE_CHANGED | INSTANCE_IN_DEACTIVE_LIST |
                                     INSTANCE_IN_COLLISION_TREE | INSTANCE_ON_LAYER;

// instance_destroy and instance_change act on instances only: a self or other that is some other
// object (the global object of a game-end script, a struct) is an error, not a silent no-op.
bool RaiseUnlessInstance(CInstance* object)
{
    if (!object || InstanceOrNull(object)) return false;
    QXError("not an instance");
    return true;
}

bool Exists(CInstance* self, CInstance* other, int32_t target)
{
    for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
        if (IsLiveInstance(*it)) return true;
    return false;
}

int32_t Number(CInstance* self, CInstance* other, int32_t target)
{
    if (target == kSelf || target == kOther)
    {
        CInstance* one = InstanceOrNull(target == kSelf ? self : other);
        return one && IsLiveInstance(one) ? 1 : 0;
    }
    return Command_InstanceNumber(target);
}

// The destroy of instance_destroy's arguments: none destroys the caller with its Destroy event.
void Destroy(CInstance* self, CInstance* other, int32_t target, bool runDestroyEvent)
{
    if (target == kSelf && RaiseUnlessInstance(self)) return;
    if (target == kOther && RaiseUnlessInstance(other)) return;
    DoInstanceDestroy(self, other, target, runDestroyEvent);
}

void Change(CInstance* self, int32_t object, bool performEvents)
{
    if (RaiseUnlessInstance(self)) return;
    Command_Change(self, object, performEvents);
}
} // namespace

BUILTIN_ROUTINE(F_InstanceCreate)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(2);
    const float x = a.Float(0);
    const float y = a.Float(1);
    ReplaceInstanceResult(result, Command_Create(object, x, y), -1);
}

BUILTIN_ROUTINE(F_InstanceCreateDepth)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(3);
    const float x = a.Float(0);
    const float y = a.Float(1);
    const int32_t depth = a.Int32(2);
    ReplaceInstanceResult(result, Command_Create_Depth(object, x, y, depth, nullptr), -1);
}

BUILTIN_ROUTINE(F_InstanceCreateLayer)
{
    ArgumentView a(argc, args);
    const bool byName = KIND_RValue(&a[2]) == VALUE_STRING;
    const int32_t object = a.Int32(3);
    const float x = a.Float(0);
    const float y = a.Float(1);
    CInstance* made = byName ? Command_Create_Layer(object, x, y, a.String(2), nullptr)
                             : Command_Create_Layer(object, x, y, a.Int32(2), nullptr);
    ReplaceInstanceResult(result, made, kNoone);
}

BUILTIN_ROUTINE(F_InstanceCopy)
{
    ArgumentView a(argc, args);
    CInstance* original = InstanceOrNull(self);
    if (!Run_Room || !original)
    {
        ReplaceReal(&result, -1);
        return;
    }
    const int32_t id = Room_NextInstanceId();
    CInstance* copy = CInstance::Alloc(original->m_x, original->m_y, id, original->m_ObjectIndex, true);
    copy->Assign(original, true);
    copy->m_ID = id;
    copy->m_InstFlags &= ~kFlagsNotCopied;
    Run_Room->AddInstance(copy);
    if (a.Bool(0))
    {
        Perform_Event(copy, copy, EVENT_PRE_CREATE, 0);
        Perform_Event(copy, copy, EVENT_CREATE, 0);
        copy->m_InstFlags |= INSTANCE_CREATED;
    }
    ReplaceReal(&result, id);
}

BUILTIN_ROUTINE(F_InstanceChange)
{
    ArgumentView a(argc, args);
    const int32_t object = a.Int32(0);
    const bool perform = a.Bool(1);
    Change(self, object, perform);
}

BUILTIN_ROUTINE(F_InstanceDestroy)
{
    ArgumentView a(argc, args);
    if (argc <= 0)
    {
        Destroy(self, other, kSelf, true);
        return;
    }
    const bool runDestroyEvent = argc >= 2 ? a.Bool(1) : true;
    Destroy(self, other, a.Int32(0), runDestroyEvent);
}

BUILTIN_ROUTINE(F_InstanceExists)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Exists(self, other, a.Int32(0)) ? 1 : 0);
}

BUILTIN_ROUTINE(F_InstanceNumber)
{
    ArgumentView a(argc, args);
    ReplaceReal(&result, Number(self, other, a.Int32(0)));
}

BUILTIN_ROUTINE(F_InstanceFind)
{
    ArgumentView a(argc, args);
    const int32_t target = a.Int32(0);
    const int32_t n = a.Int32(1);
    CInstance* found = nullptr;
    // A negative n names no instance (counting from -1 would stop at a first instance that is
    // not live).
    if (n >= 0)
    {
        int32_t counter = -1;
        for (WithObjIterator it = TargetWalk(target, self, other); *it; it.Next())
        {
            if (!IsLiveInstance(*it)) continue;
            if (++counter == n)
            {
                found = *it;
                break;
            }
        }
    }
    ReplaceInstanceResult(result, found, kNoone);
}

BUILTIN_ROUTINE(F_InstanceIdGet)
{
    ArgumentView a(argc, args);
    const int32_t n = a.Int32(0);
    FREE_RValue(&result);
    GV_InstanceId(self, n, &result);
}

BUILTIN_ROUTINE(F_PositionDestroy)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0);
    const float y = a.Float(1);
    Command_DestroyAt(x, y);
}

BUILTIN_ROUTINE(F_PositionChange)
{
    ArgumentView a(argc, args);
    const float x = a.Float(0);
    const float y = a.Float(1);
    const int32_t object = a.Int32(2);
    const bool perform = a.Bool(3);
    Command_ChangeAt(x, y, object, perform);
}

int32_t QXKSC_instance_create(float x, float y, int32_t object)
{
    CInstance* made = Command_Create(object, x, y);
    return made ? made->m_ID : -1;
}

void QXKSC_instance_destroy(CInstance* self, CInstance* other, int argc, QXRValue** args)
{
    if (argc <= 0 || !args)
    {
        Destroy(self, other, kSelf, true);
        return;
    }
    const bool runDestroyEvent = argc >= 2 ? BOOL_RValue(args[1]) : true;
    Destroy(self, other, INT32_RValue(args[0]), runDestroyEvent);
}

bool QXKSC_instance_exists(CInstance* self, CInstance* other, int32_t target)
{
    return Exists(self, other, target);
}

int32_t QXKSC_instance_number(CInstance* self, CInstance* other, int32_t target)
{
    return Number(self, other, target);
}

void QXKSC_instance_change(CInstance* self, int32_t object, bool performEvents)
{
    Change(self, object, performEvents);
}

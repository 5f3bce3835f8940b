// The debugger's inspection writers: values, variable lists, the instance block, runtime state,
// call stacks, and container pages and pokes.
#include "Files/Debug/Debug_Inspect.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Files/Base/Console.h"
#include "Files/Base/RunFlags.h"
#include "Files/Code/CodeBlock.h"
#include "Files/Code/ScriptArguments.h"
#include "Files/Code/VMFrame.h"
#include "Files/Code/VariableNames.h"
#include "Files/Debug/Debug_Buffer.h"
#include "Files/Debug/Debug_Main.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/RenderState.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Physics/PhysicsObject.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/DS_Container.h"
#include "Files/Support/DS_Grid.h"
#include "Files/Support/DS_Handles.h"
#include "Files/Support/DS_List.h"
#include "Files/Support/DS_Map.h"
#include "Files/Support/DS_Priority.h"
#include "Files/Support/DS_Queue.h"
#include "Files/Support/DS_Stack.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace
{
// Reported objects and arrays by address: the slot they had in the collector's table.
std::unordered_map<uint64_t, int32_t> g_reported;

// The id a frame reports for its self or other: 0 for none and for an object that is no instance.
uint32_t InstanceId(CInstance* object)
{
    const CInstance* instance = InstanceOrNull(object);
    return instance ? uint32_t(instance->m_ID) : 0;
}

// Keeps the slot beside the address so that Debug_ReportedObject can later check an address the
// peer sends back. An object with a negative slot is not recorded and cannot be looked up;
// reporting one again just refreshes its slot.
void Report(const QXObjectBase* object)
{
    if (object && object->m_slot >= 0) g_reported[reinterpret_cast<uintptr_t>(object)] = object->m_slot;
}

// Calls `visit`(id, value) for each variable of `object`: its slot array (the slot index is the
// id), then its property hash in bucket order.
template <typename Visit> void ForEachVariable(QXObjectBase* object, Visit visit)
{
    if (!object) return;
    // Slots are passed on whatever they hold, unset values included; leaving those out is up to
    // the visitor.
    if (object->m_slots)
        for (uint32_t id = 0; id < object->m_slotCount; ++id)
            visit(int32_t(id), &object->m_slots[id]);
    if (const PropertyHash* hash = object->m_propertyHash)
        for (int32_t i = 0; i < hash->m_curSize; ++i)
        {
            const auto& element = hash->m_elements[i];
            // A hash of 0 or less marks an unused bucket. A used one may still lack a value, and
            // the visitors dereference what they get.
            if (element.hash > 0 && element.v) visit(element.k, element.v);
        }
}

// A list: a count placeholder, then what `entry` writes for each variable it accepts (true).
template <typename Entry> void WriteList(DebugWriter& out, QXObjectBase* object, bool wanted, Entry entry)
{
    // The placeholder is already a valid count of 0, so returning early leaves a complete, empty
    // list and the reply keeps its layout.
    const size_t at = out.Placeholder();
    if (!wanted || !object) return;
    uint32_t count = 0;
    // An entry that answers false must not have written anything: its bytes would stay in the
    // reply without being counted, and the reader would lose its place.
    ForEachVariable(object, [&](int32_t id, RValue* value) { count += entry(id, value) ? 1 : 0; });
    out.Patch(at, count);
}

// A struct member's name: the general lookup's, else the instance-variable name table's, where
// structs register their member names.
const char* MemberName(int32_t id)
{
    const char* name = Code_Variable_Find_Name(nullptr, -1, id);
    // Widened first, so that subtracting the base from a very negative id cannot overflow.
    const int64_t slot = int64_t(id) - kScriptVariableIdBase;
    // A real name from the general lookup wins. The table is asked only after the "<unknown
    // variable>" text, and an id outside the table keeps that text.
    if (std::strcmp(name, "<unknown variable>") != 0 || slot < 0 || slot >= g_VarNamesInstance.count)
        return name;
    return g_VarNamesInstance.items[slot] ? g_VarNamesInstance.items[slot] : name;
}

bool IsUnset(const RValue* value)
{
    return KIND_RValue(value) == VALUE_UNSET;
}

void WriteBox(DebugWriter& out, CInstance* instance)
{
    // The stored box may be out of date after a move or a sprite change, so it is brought up to
    // date before it is read. Inspecting an instance can therefore modify it.
    if (instance->m_InstFlags & INSTANCE_BBOX_DIRTY) instance->Compute_BoundingBox(true);
    // The order is top, bottom, left, right, not the more usual left, top, right, bottom.
    out.S32(instance->m_bbox.top);
    out.S32(instance->m_bbox.bottom);
    out.S32(instance->m_bbox.left);
    out.S32(instance->m_bbox.right);
}

// A physics variable's getter value as f32 (0 when it leaves the result undefined).
float PhysicsVariable(CInstance* instance, const char* name)
{
    const BuiltinVariableEntry* row = Variable_BuiltIn_Row(Variable_BuiltIn_Find(name));
    if (!row || !row->getter) return 0;
    RValue value;
    // The result starts as undefined so that a getter that sets nothing is recognised below and
    // reported as 0 instead of as leftover memory.
    SetUndefined(&value);
    row->getter(instance, -1, &value);
    return KIND_RValue(&value) == VALUE_REAL ? float(value.val) : 0.0f;
}

// Fields 57-74: the body's state, zeros of the same widths without a body.
void WritePhysics(DebugWriter& out, CInstance* instance)
{
    const CPhysicsObject* body = instance->m_pPhysicsObject;
    if (!body)
    {
        // 18 words of 4 bytes, matching the 18 fields written for a body. A field added below
        // needs one more here, or the instance block shifts for instances without physics.
        for (int i = 0; i < 18; ++i)
            out.U32(0);
        return;
    }
    // 180 divided by pi: the body's angles are in radians and the peer gets degrees, so 1.5708
    // goes out as about 90.
    constexpr float kDegrees = 57.295776f;
    out.U32(body->IsActive() ? 1 : 0);
    out.U32(body->IsFixedRotation() ? 1 : 0);
    out.F32(body->GetAngularVelocity() * kDegrees);
    // These come from the built-in variables' own getters, so the peer sees the values that
    // reading the variables would give, not the body's raw figures.
    for (const char* name : {"phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y",
                             "phy_position_x", "phy_position_y"})
        out.F32(PhysicsVariable(instance, name));
    out.F32(body->GetAngle() * kDegrees);
    out.U32(body->IsBullet() ? 1 : 0);
    out.F32(PhysicsVariable(instance, "phy_com_x"));
    out.F32(PhysicsVariable(instance, "phy_com_y"));
    // One body type spread over two flags: type 2 sets the first, type 1 the second, and any other
    // type leaves both at 0.
    out.U32(body->BodyType() == 2 ? 1 : 0);
    out.U32(body->BodyType() == 1 ? 1 : 0);
    // The inertia about the body's origin: about the centre plus the mass at the centre's
    // distance, which the body's own figure already is.
    out.F32(body->GetInertia());
    out.F32(body->GetMass());
    // Inverted on purpose of the format: 1 means the body is asleep.
    out.U32(body->IsAwake() ? 0 : 1);
}

// The call frame of a context's own script: its code, position, self, other, arguments, locals.
void WriteOwnFrame(DebugWriter& out, const VMExec* exec, bool wanted)
{
    out.U64(reinterpret_cast<uintptr_t>(exec->codeWords));
    out.U32(uint32_t(exec->position));
    out.U32(InstanceId(exec->self));
    out.U32(InstanceId(exec->other));
    // The count is settled before it is written, so a missing argument array or a negative count
    // gives 0 and agrees with the loop.
    const int32_t count = exec->arguments ? std::max(exec->argumentCount, 0) : 0;
    out.U32(uint32_t(count));
    for (int32_t i = 0; i < count; ++i)
        VM::WriteRValueToBuffer(&exec->arguments[i], out);
    VM::GetLocalVariables(out, exec->locals, wanted);
}

// Page of a container of `count` elements from `start` (negative: 0, and the whole container
// when it fits a page, else nothing).
int32_t PageCount(int32_t count, int32_t& start)
{
    if (start < 0)
    {
        // The start is changed for the caller too, which goes on to index elements from it.
        start = 0;
        return count <= kDebugPageElements ? count : 0;
    }
    // The last page is shortened: if a page were 100 elements, 250 elements from 200 would give
    // 50.
    return std::min(count - start, kDebugPageElements);
}

template <typename T> T* Find(T* (*find)(int32_t), int32_t handle)
{
    // A container type whose lookup hook is not set behaves like an unknown handle.
    return find ? find(handle) : nullptr;
}

// A page of a container kept in order (list, stack, queue, priority queue): the not-found word
// without the container; else its `count`, the page's count (WriteDSSizeCount) and, for each
// element index of the page, what `element` writes.
template <typename Element>
void WriteSequencePage(DebugWriter& out, const void* container, int32_t count, int32_t start, Element element)
{
    if (!container)
    {
        out.U32(0xFFFFFFFFu);
        return;
    }
    // Must run before the loop, because it takes the start by reference and turns a negative one
    // into 0.
    const int32_t page = VM::WriteDSSizeCount(out, count, start);
    for (int32_t i = 0; i < page; ++i)
        element(start + i);
}

// The store of a poke: a copy of `value` into `slot` (the old value released), the container's
// proxy made when the value needs one and on the context stack for the write barrier.
void Store(RValue* slot, const RValue* value, DS_GCProxy*& proxy, int32_t kind, void* container)
{
    // Comes first because it may create the proxy, which is passed by reference and then handed to
    // the store below.
    DS_EnsureProxy(proxy, kind, container, value);
    DS_StoreValue(slot, value, proxy);
}
} // namespace

QXObjectBase* Debug_ReportedObject(uint64_t address)
{
    const auto found = g_reported.find(address);
    if (found == g_reported.end()) return nullptr;
    // Goes through the collector's table instead of trusting the address, since the object may
    // have been collected after it was reported.
    QXObjectBase* object = g_slotObjects.Get(found->second);
    // The slot may be empty or hold another object by now. The address is compared purely as a
    // number and not followed; on a mismatch the outdated entry is dropped, so the next query
    // fails at once.
    if (reinterpret_cast<uintptr_t>(object) != address)
    {
        g_reported.erase(found);
        return nullptr;
    }
    return object;
}

void Debug_ForgetReportedObjects()
{
    g_reported.clear();
}

namespace VM
{
void WriteRValueToBuffer(const RValue* value, DebugWriter& out)
{
    // The kind goes out whole, upper bits included, while the payload is chosen by the lower 28
    // bits. A reader has to mask the word in the same way to know how many bytes follow.
    out.U32(value->kind);
    switch (value->kind & 0x0FFFFFFF)
    {
    // A bool is kept in the floating-point field, so it takes 8 bytes like a real.
    case VALUE_REAL:
    case VALUE_BOOL:
        out.F64(value->val);
        break;
    case VALUE_STRING:
        out.String(RValue_Text(value));
        break;
    case VALUE_ARRAY:
        // Sending an address and recording it go together: the peer can later ask about the array
        // by this address, and Debug_ReportedObject answers only for recorded ones.
        Report(value->pArray);
        out.U64(reinterpret_cast<uintptr_t>(value->pArray));
        break;
    case VALUE_PTR:
    case VALUE_INT64:
        out.U64(uint64_t(value->v64));
        break;
    case VALUE_OBJECT:
        Report(value->pObj);
        out.U64(reinterpret_cast<uintptr_t>(value->pObj));
        // A null object still has both fields, address 0 and type 0.
        out.S32(value->pObj ? value->pObj->m_objectType : 0);
        break;
    case VALUE_INT32:
        out.S32(value->v32);
        break;
    // Other kinds, undefined and unset among them, consist of the kind word alone.
    default:
        break;
    }
}

void GetLocalVariables(DebugWriter& out, QXObjectBase* object, bool wanted)
{
    // Unlike the other lists, this one filters nothing: a local that is still unset is sent with
    // its kind.
    WriteList(out, object, wanted,
              [&](int32_t id, RValue* value)
              {
                  out.S32(id);
                  WriteRValueToBuffer(value, out);
                  return true;
              });
}

void GetInstanceVariables(DebugWriter& out, QXObjectBase* object, bool wanted, int32_t base)
{
    WriteList(out, object, wanted,
              [&](int32_t id, RValue* value)
              {
                  // Tested before the id is written, as WriteList requires of an entry it is not
                  // to count.
                  if (IsUnset(value)) return false;
                  out.S32(base + id);
                  WriteRValueToBuffer(value, out);
                  return true;
              });
}

void GetObjectBaseVariables(DebugWriter& out, QXObjectBase* object, bool wanted)
{
    WriteList(out, object, wanted,
              [&](int32_t id, RValue* value)
              {
                  if (value->kind == VALUE_UNSET) return false;
                  // Sends the name itself where the other lists send an id, so the peer needs no
                  // name table to show a struct.
                  out.String(MemberName(id));
                  WriteRValueToBuffer(value, out);
                  return true;
              });
}

void GetGlobalVariables(DebugWriter& out, bool wanted)
{
    WriteList(out, g_pGlobal, wanted,
              [&](int32_t id, RValue* value)
              {
                  // Ids below 100000 are left out, and the rest are sent counted from there:
                  // 100007 goes out as 7.
                  if (IsUnset(value) || id < 100000) return false;
                  // Null objects, script references and container objects are hidden from the list
                  // of globals; other structs and instances pass.
                  if (KIND_RValue(value) == VALUE_OBJECT &&
                      (!value->pObj || value->pObj->m_objectType == OBJECT_KIND_SCRIPTREF ||
                       value->pObj->m_objectType == OBJECT_KIND_CONTAINER))
                      return false;
                  out.S32(id - 100000);
                  WriteRValueToBuffer(value, out);
                  return true;
              });
}

// A flat run of fields without tags or lengths. The peer knows a field by its position, so
// inserting, removing or resizing one breaks everything behind it.
void WriteInstanceBuiltInVariables(DebugWriter& out, CInstance* instance)
{
    out.U32(uint32_t(instance->m_ID));
    out.U32(uint32_t(instance->m_ObjectIndex));
    out.F32(instance->m_x);
    out.F32(instance->m_y);
    out.F32(instance->m_direction);
    out.F32(instance->m_friction);
    out.F32(instance->m_gravity);
    out.F32(instance->m_gravitydir);
    out.F32(instance->m_hspeed);
    out.F32(instance->m_vspeed);
    out.F32(instance->m_speed);
    out.F32(instance->m_xprevious);
    out.F32(instance->m_yprevious);
    out.U32(uint32_t(instance->m_SpriteIndex));
    out.F32(instance->m_ImageAlpha);
    out.F32(instance->m_ImageAngle);
    out.U32(instance->m_ImageBlend);
    out.F32(instance->GetImageIndex());
    // The step through int64_t makes a negative number wrap into 32 bits; converting a negative
    // floating value straight to an unsigned type is undefined in C++.
    out.U32(uint32_t(int64_t(instance->GetImageNumber())));
    out.F32(instance->m_ImageSpeed);
    out.F32(instance->m_ImageScaleX);
    out.F32(instance->m_ImageScaleY);
    for (int32_t alarm = 0; alarm < 12; ++alarm)
        out.U32(uint32_t(instance->GetTimer(alarm)));
    // An instance may have no such record. The fields are then filled with defaults: -1 for the
    // path index and 0 for the rest here, and -1 for the timeline's index, speed and position
    // further down.
    const CInstancePathAndTimeline* record = instance->m_pPathAndTimeline;
    out.U32(record ? uint32_t(record->m_pathIndex) : 0xFFFFFFFFu);
    out.F32(record ? record->m_pathPosition : 0.0f);
    out.F32(record ? record->m_pathPositionPrevious : 0.0f);
    out.U32(record ? uint32_t(record->m_pathEndAction) : 0);
    out.F32(record ? record->m_pathScale : 0.0f);
    out.F32(record ? record->m_pathSpeed : 0.0f);
    out.F32(record ? record->m_pathOrientation : 0.0f);
    out.F32(instance->m_xstart);
    out.F32(instance->m_ystart);
    out.U32((instance->m_InstFlags & INSTANCE_PERSISTENT) ? 1 : 0);
    out.F32(instance->m_depth);
    out.U32((instance->m_InstFlags & INSTANCE_VISIBLE) ? 1 : 0);
    out.S32(instance->m_MaskIndex);
    out.U32((instance->m_InstFlags & INSTANCE_SOLID) ? 1 : 0);
    WriteBox(out, instance);
    const CSprite* sprite = Sprite_Data(instance->m_SpriteIndex);
    // Sizes and origins are scaled: a sprite 32 wide at scale 1.5 gives 48, and at scale -1 it
    // gives -32. Without a sprite the four fields are 0.
    out.F32(sprite ? float(sprite->m_width) * instance->m_ImageScaleX : 0.0f);
    out.F32(sprite ? float(sprite->m_height) * instance->m_ImageScaleY : 0.0f);
    out.F32(sprite ? float(sprite->m_xOrigin) * instance->m_ImageScaleX : 0.0f);
    out.F32(sprite ? float(sprite->m_yOrigin) * instance->m_ImageScaleY : 0.0f);
    WritePhysics(out, instance);
    out.U32(record ? uint32_t(record->m_timelineIndex) : 0xFFFFFFFFu);
    out.U32((instance->m_InstFlags & INSTANCE_TIMELINE_RUNNING) ? 1 : 0);
    out.F32(record ? record->m_timelineSpeed : -1.0f);
    out.F32(record ? record->m_timelinePosition : -1.0f);
    out.U32((instance->m_InstFlags & INSTANCE_TIMELINE_LOOP) ? 1 : 0);
    // Present only in this mode, so the length of the block depends on it and the reader must know
    // the mode.
    if (g_isTarn) out.F32(float(instance->m_LayerID));
    // The block ends with the instance's own variables. Base 0 leaves their ids unchanged, and the
    // list is sent whatever the request's flags say.
    GetInstanceVariables(out, instance, true, 0);
}

void GetStructureCounts(DebugWriter& out)
{
    // Six counts in this fixed order, with no kind numbers beside them. Without the hook they are
    // six zeros.
    for (int32_t kind :
         {DS_KIND_LIST, DS_KIND_STACK, DS_KIND_MAP, DS_KIND_QUEUE, DS_KIND_PRIORITY, DS_KIND_GRID})
        out.U32(g_DSTableHooks.tableSize ? uint32_t(g_DSTableHooks.tableSize(kind)) : 0);
}

void GetAllInstanceIDs(DebugWriter& out, bool wanted)
{
    const size_t at = out.Placeholder();
    // Without a running room the placeholder's 0 stands, just as when the list is not wanted.
    if (!wanted || !Run_Room) return;
    uint32_t count = 0;
    // Walks the active list as it stands, without testing whether an instance is marked for
    // removal.
    for (const CInstance* instance = Run_Room->m_Active.m_pFirst; instance;
         instance = instance->m_pNext, ++count)
    {
        out.U32(uint32_t(instance->m_ID));
        out.U32(uint32_t(instance->m_ObjectIndex));
    }
    out.Patch(at, count);
}

void WriteRenderStates(DebugWriter& out, bool wanted)
{
    if (!wanted)
    {
        out.U32(0);
        return;
    }
    // 35 render states plus the colour, the alpha and the 3D flag written after them. The number
    // must be kept in step with those lines.
    out.U32(38);
    for (uint32_t state = 1; state <= 35; ++state)
        out.U32(g_States.GetRenderState(eRenderState(state)));
    out.U32(GR_Draw_Get_Color());
    out.U32(uint32_t(GR_Draw_Get_Alpha()));
    out.U32(GR_3DMode ? 1 : 0);
}

void GetRuntimeState(DebugWriter& out, int32_t flags)
{
    // The frame part exists only while code is running. Its first word tells the peer which case
    // it has: a code address, or all ones when there is no context.
    if (const VMExec* exec = g_pCurrentExec)
    {
        out.U64(reinterpret_cast<uintptr_t>(exec->codeWords));
        out.U32(uint32_t(exec->position));
        if (g_fIsJSProject)
        {
            // In this mode self and other go out as full object values, which also records them
            // for later queries; an id alone would be 0 for a struct.
            for (CInstance* instance : {exec->self, exec->other})
            {
                RValue value{};
                value.pObj = AsObject(instance);
                value.kind = VALUE_OBJECT;
                WriteRValueToBuffer(&value, out);
            }
        }
        else
        {
            out.U32(InstanceId(exec->self));
            out.U32(InstanceId(exec->other));
        }
        GetLocalVariables(out, exec->locals, (flags & kDebugWantLocals) != 0);
        // Null when self is a struct. The word 0 is then sent, exactly as when the block was not
        // asked for.
        CInstance* self = InstanceOrNull(exec->self);
        if ((flags & kDebugWantSelf) && self)
        {
            // Announces that the instance block follows; after a 0 the call stack comes next.
            out.U32(1);
            WriteInstanceBuiltInVariables(out, self);
        }
        else
        {
            out.U32(0);
        }
        WriteCallStack(out, exec, (flags & kDebugWantCallStack) != 0);
    }
    else
    {
        out.U64(0xFFFFFFFFFFFFFFFFull);
    }
    // From here on the parts are written with or without a running context. A part that is not
    // wanted is still called, and those shown here then write an empty count, so the order of the
    // reply stays fixed.
    GetGlobalVariables(out, (flags & kDebugWantGlobals) != 0);
    Debug_WriteOutput(out);
    GetStructureCounts(out);
    GetAllInstanceIDs(out, (flags & kDebugWantInstanceIds) != 0);
    WriteRenderStates(out, (flags & kDebugWantRenderStates) != 0);
    Debug_WriteSurfaceIds(out, (flags & kDebugWantSurfaces) != 0);
    Debug_WriteErrorMessage(out);
}

void GetRuntimeStateRealtime(DebugWriter& out, int32_t flags)
{
    // Uses neither the current context nor its frames, output or error text, and its parts come in
    // the same relative order as in GetRuntimeState.
    GetGlobalVariables(out, (flags & kDebugWantGlobals) != 0);
    GetStructureCounts(out);
    GetAllInstanceIDs(out, (flags & kDebugWantInstanceIds) != 0);
}

void WriteCallStack(DebugWriter& out, const VMExec* innermost, bool wanted)
{
    if (!wanted)
    {
        // Not 0, because 0 is a valid argument count and would announce a frame list behind it.
        out.U32(0xFFFFFFFFu);
        return;
    }
    // The arguments of the running script come first, ahead of the frame count; they belong to the
    // frame GetRuntimeState has already described.
    const int32_t argc = Argument ? std::max(g_ArgumentCount, 0) : 0;
    out.U32(uint32_t(argc));
    for (int32_t i = 0; i < argc; ++i)
        WriteRValueToBuffer(&Argument[i], out);
    const size_t at = out.Placeholder();
    uint32_t frames = 0;
    // Goes from the innermost context outwards and, within a context, from the latest call to the
    // earliest. An innermost context with 2 records and an outer one with 1 give 2 + 1 + 1 = 4
    // frames, the extra one being the outer context's own.
    for (const VMExec* exec = innermost; exec; exec = exec->previous)
    {
        // The innermost context's own position, self, other and locals were written before this
        // call, so repeating them would show the frame twice.
        if (exec != innermost)
        {
            WriteOwnFrame(out, exec, wanted);
            ++frames;
        }
        int32_t walked = 0;
        // The walk ends at a record without a saved buffer. The limit of 100 applies to each
        // context separately, so deep recursion shows its latest 100 callers there.
        for (const VMCallRecord* record = exec->record; record && record->savedBuffer && walked < 100;
             record = VM_CallerRecord(exec, record), ++walked)
        {
            // Checked before the saved pointers are used. A wrong mark means the record is not
            // one, and following its fields would read arbitrary memory, so the process stops
            // here.
            if (record->mark != VM_CALL_RECORD_MARK)
            {
                dbg_csol->Output("Corrupt bytecode stack in %s\n", exec->name ? exec->name : "<unknown>");
                std::abort();
            }
            const VMBuffer* buffer = record->savedBuffer;
            out.U64(reinterpret_cast<uintptr_t>(buffer->start));
            out.U32(uint32_t(record->savedPosition));
            out.U32(InstanceId(record->savedSelf));
            out.U32(InstanceId(record->savedOther));
            const int32_t count = std::max(record->savedArgumentCount, 0);
            // The saved position is a distance back from the end of the stack: with a size of 1024
            // and a saved 64 the arguments start 960 past stackBase.
            const auto* args =
                reinterpret_cast<const RValue*>(exec->stackBase + exec->stackSize - record->savedArguments);
            out.U32(uint32_t(count));
            for (int32_t i = 0; i < count; ++i)
                WriteRValueToBuffer(&args[i], out);
            GetLocalVariables(out, record->savedLocals, wanted);
            ++frames;
        }
    }
    out.Patch(at, frames);
}

// ---------------------------------------------------------------------------------------------
// Containers

int32_t WriteDSSizeCount(DebugWriter& out, int32_t count, int32_t& start)
{
    // Must precede both writes, as it also settles the start. The peer gets the full count first
    // and then the size of this page, so it can tell whether more pages remain.
    const int32_t page = PageCount(count, start);
    out.U32(uint32_t(count));
    out.U32(uint32_t(page));
    return page;
}

void GetDSList(DebugWriter& out, int32_t handle, int32_t start)
{
    CDS_List* list = Find(g_DSTableHooks.findList, handle);
    // The lambda follows the list pointer without a test of its own, relying on WriteSequencePage
    // to return before calling it when there is no container.
    WriteSequencePage(out, list, list ? list->m_count : 0, start,
                      [&](int32_t i) { WriteRValueToBuffer(&list->m_pValues[i], out); });
}

void GetDSStack(DebugWriter& out, int32_t handle, int32_t start)
{
    CDS_Stack* stack = Find(g_DSTableHooks.findStack, handle);
    // Index 0 is the top of the stack: with 3 values it reads m_pValues[2]. PokeDSStack counts the
    // same way.
    WriteSequencePage(out, stack, stack ? stack->m_count : 0, start,
                      [&](int32_t i)
                      { WriteRValueToBuffer(&stack->m_pValues[stack->m_count - 1 - i], out); });
}

void GetDSQueue(DebugWriter& out, int32_t handle, int32_t start)
{
    CDS_Queue* queue = Find(g_DSTableHooks.findQueue, handle);
    // Index 0 is the front of the queue, which sits at m_head: with the head at 4, index 2 reads
    // m_pValues[6].
    WriteSequencePage(out, queue, queue ? queue->Size() : 0, start,
                      [&](int32_t i) { WriteRValueToBuffer(&queue->m_pValues[queue->m_head + i], out); });
}

void GetDSPriority(DebugWriter& out, int32_t handle, int32_t start)
{
    CDS_Priority* priority = Find(g_DSTableHooks.findPriority, handle);
    // Entries come in storage order, not sorted by priority, and each is a value followed by its
    // priority.
    WriteSequencePage(out, priority, priority ? priority->m_count : 0, start,
                      [&](int32_t i)
                      {
                          WriteRValueToBuffer(&priority->m_pValues[i], out);
                          const RValue& key = priority->m_pPriorities[i];
                          // Priorities are sent as plain 8-byte reals without a kind word, so one
                          // of another kind is converted first.
                          out.F64(KIND_RValue(&key) == VALUE_REAL ? key.val : REAL_RValue_Ex(&key));
                      });
}

void GetDSMap(DebugWriter& out, int32_t handle, int32_t start)
{
    // Taken before the lookup and held to the end, so that finding the map, sizing it and walking
    // it happen under one lock.
    DS_HookLock lock;
    CDS_Map* map = Find(g_DSTableHooks.findMap, handle);
    if (!map)
    {
        out.U32(0xFFFFFFFFu);
        return;
    }
    const int32_t size = map->Size();
    const int32_t page = WriteDSSizeCount(out, size, start);
    int32_t skipped = 0, written = 0;
    for (const MapNode* node = map->m_pFirst; node && written < page; node = node->m_pNext)
    {
        // The nodes form a linked list, so a page is reached by stepping over the ones before it:
        // a start of 200 passes 200 nodes first.
        if (skipped < start)
        {
            ++skipped;
            continue;
        }
        WriteRValueToBuffer(&node->m_store.m_key, out);
        WriteRValueToBuffer(&node->m_store.m_value, out);
        ++written;
    }
    for (; written < page; ++written)
        dbg_csol->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, page);
}

void GetDSGrid(DebugWriter& out, int32_t handle, int32_t start)
{
    CDS_Grid* grid = Find(g_DSTableHooks.findGrid, handle);
    if (!grid)
    {
        out.U32(0xFFFFFFFFu);
        return;
    }
    const int32_t width = grid->m_width, height = grid->m_height;
    // A start of 0 or more names one column, and a page of a grid is that single column.
    int32_t columns = 1;
    if (start < 0)
    {
        start = 0;
        // Multiplied in 64 bits: a grid of 70000 by 70000 has 4.9 billion cells, more than an
        // int32_t holds. A grid over the limit sends its dimensions and no cells.
        columns = int64_t(width) * height <= kDebugGridCells ? width : 0;
    }
    // A start at or past the width sends no columns.
    if (start >= width) columns = 0;
    out.U32(uint32_t(width));
    out.U32(uint32_t(height));
    out.U32(uint32_t(columns));
    if (columns < 1 || height < 1) return;
    // Column by column from top to bottom: with a height of 5, a start of 3 sends the 5 cells of
    // column 3.
    for (int32_t column = start; column < start + columns; ++column)
        for (int32_t row = 0; row < height; ++row)
            WriteRValueToBuffer(grid->CellAt(column, row), out);
}

bool PokeDSList(int32_t handle, int32_t index, const RValue* value)
{
    CDS_List* list = Find(g_DSTableHooks.findList, handle);
    // A poke replaces an existing element and cannot lengthen the list; a bad handle or index
    // changes nothing and answers false.
    if (!list || index < 0 || index >= list->m_count) return false;
    Store(&list->m_pValues[index], value, list->m_pProxy, DS_KIND_LIST, list);
    return true;
}

bool PokeDSStack(int32_t handle, int32_t index, const RValue* value)
{
    CDS_Stack* stack = Find(g_DSTableHooks.findStack, handle);
    if (!stack || index < 0 || index >= stack->m_count) return false;
    // Counted from the top as in GetDSStack, so an index taken from a page hits the element shown
    // there.
    Store(&stack->m_pValues[stack->m_count - 1 - index], value, stack->m_pProxy, DS_KIND_STACK, stack);
    return true;
}

bool PokeDSQueue(int32_t handle, int32_t index, const RValue* value)
{
    CDS_Queue* queue = Find(g_DSTableHooks.findQueue, handle);
    if (!queue || index < 0 || index >= queue->Size()) return false;
    // Offset by the head as in GetDSQueue, so index 0 is the front.
    Store(&queue->m_pValues[queue->m_head + index], value, queue->m_pProxy, DS_KIND_QUEUE, queue);
    return true;
}

bool PokeDSPriority(int32_t handle, int32_t index, const RValue* value)
{
    CDS_Priority* priority = Find(g_DSTableHooks.findPriority, handle);
    if (!priority || index < 0 || index >= priority->m_count) return false;
    // Replaces the value alone. Its priority keeps its place in the parallel array, so the order
    // of the queue is not affected.
    Store(&priority->m_pValues[index], value, priority->m_pProxy, DS_KIND_PRIORITY, priority);
    return true;
}

bool PokeDSMap(int32_t handle, int32_t index, const RValue* value)
{
    DS_HookLock lock;
    CDS_Map* map = Find(g_DSTableHooks.findMap, handle);
    if (!map || index < 0 || index >= map->Size()) return false;
    int32_t number = 0;
    // The index is the node's position in the order GetDSMap sends. The key stays as it is, so the
    // node need not move within the map.
    for (MapNode* node = map->m_pFirst; node; node = node->m_pNext, ++number)
        if (number == index)
        {
            Store(&node->m_store.m_value, value, map->m_pProxy, DS_KIND_MAP, map);
            return true;
        }
    return false;
}

bool PokeDSGrid(int32_t handle, int32_t column, int32_t row, const RValue* value)
{
    CDS_Grid* grid = Find(g_DSTableHooks.findGrid, handle);
    // Inside checks both coordinates, and must pass before Set is given the cell.
    if (!grid || !grid->Inside(column, row)) return false;
    grid->Set(column, row, value);
    return true;
}
} // namespace VM

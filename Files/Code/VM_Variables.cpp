// The interpreter's variable access: pushes of constants, strings and variables by scope, the
// local, global and built-in pushes, pops (stores, deletes and the stack rearrangement), the pop
// into a local and the discard.
#include <algorithm>
#include <cstring>

#include "Files/Code/CodeChunks.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VM_Internal.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/Instance_Commands.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Hooks.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Object/ObjectNames.h"
#include "Files/Object/Object_Class.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Variable/Variable_Global.h"
#include "Files/Variable/Variable_Main.h"

// Decodes an instruction's variable reference, reads or writes the cell it names, and moves the
// interpreter's stack, which grows toward lower addresses. Pushes and pops share DecodeReference
// and then branch on the scope: ReadByScope followed by CheckRead for a push, StoreByScope or
// DeleteByScope for a pop. Range and missing-instance failures travel in global flags, so DoPush
// and DoPop clear the flags they test before the access and test them afterwards. A stack entry
// owns its reference until it is tagged dead, which is done before the loaded value is released.
// Handlers return the new stack pointer, and must use what VM_Reserve returns in place of the
// pointer they passed.
RefString** g_ppDebugPatchStrings = nullptr;
// Exclusive upper bound for patch string indices: with a count of 2, DoPush accepts 0 and 1. The
// array pointer is tested as well, so a null array rejects every index.
int32_t g_DebugPatchStringCount = 0;

namespace
{
// Pushes a null entry on the context stack for a handler while the collector runs.
class HandlerContext
{
public:
    // The flag is sampled once into m_pushed, and the destructor goes by that copy. If the
    // collector were switched on or off during the handler, testing the global again would leave
    // the push and the pop unpaired.
    HandlerContext() : m_pushed(g_fGarbageCollection)
    {
        if (m_pushed) PushContextStack(nullptr);
    }
    ~HandlerContext()
    {
        if (m_pushed) PopContextStack();
    }
    HandlerContext(const HandlerContext&) = delete;
    HandlerContext& operator=(const HandlerContext&) = delete;

private:
    bool m_pushed;
};

// An object on the context stack while it is written, when the collector runs.
class WriteContext
{
public:
    // A null object pushes nothing, and m_pushed records that for the destructor. Instances must
    // be nested scopes, as they are here, because PopContextStack takes no argument saying which
    // entry to remove.
    explicit WriteContext(QXObjectBase* object) : m_pushed(g_fGarbageCollection && object)
    {
        if (m_pushed) PushContextStack(object);
    }
    ~WriteContext()
    {
        if (m_pushed) PopContextStack();
    }
    WriteContext(const WriteContext&) = delete;
    WriteContext& operator=(const WriteContext&) = delete;

private:
    bool m_pushed;
};

// A decoded variable reference.
struct Reference
{
    // These defaults describe an instruction without an operand: no variable id, no index, and a
    // scope that DecodeReference takes from the instruction word.
    int32_t id = -1;
    int32_t index = ARRAY_INDEX_NONE;
    int32_t scope = 0;
    bool prepare = false;
    bool second = false;
    uint8_t* after = nullptr; // the stack past the index and scope
};

// Turns the word, its operand and up to two 4-byte stack entries into a Reference without changing
// the stack; the caller commits by continuing from `after`. The index lies on top and the scope
// beneath it, so the index must be read first. When both are on the stack, `after` is sp + 8; when
// neither is, it equals sp.
Reference DecodeReference(VMExec* exec, uint32_t word, const uint8_t* operand, uint8_t* sp)
{
    Reference ref;
    ref.after = sp;
    ref.scope = VM_Immediate(word);
    if (!(word & VM_OPERAND_FOLLOWS)) return ref;
    const uint32_t bits = VM_Load<uint32_t>(operand);
    ref.id = int32_t(bits & VM_VAR_ID_MASK);
    ref.prepare = (bits & VM_VAR_ELEMENT) != 0;
    // `second` needs both bits. The element bit alone gives prepare without second, while the
    // no-index bit alone means that no index is taken from the stack.
    ref.second = (bits & VM_VAR_NO_INDEX) && (bits & VM_VAR_ELEMENT);
    // The element bit forces an index to be read even when the no-index bit is set. Only no-index
    // without element leaves `index` at ARRAY_INDEX_NONE and the stack untouched.
    if (!(bits & VM_VAR_NO_INDEX) || (bits & VM_VAR_ELEMENT))
    {
        VM_Need(exec, ref.after, 4);
        ref.index = VM_Load<int32_t>(ref.after);
        ref.after += 4;
    }
    if (!(bits & VM_VAR_SCOPE_IN_WORD))
    {
        VM_Need(exec, ref.after, 4);
        ref.scope = VM_Load<int32_t>(ref.after);
        ref.after += 4;
    }
    // Instance ids are encoded relative to VM_FIRST_SCRIPT_ID: an encoded 5 becomes
    // VM_FIRST_SCRIPT_ID + 5. The sum is made after the scope is final, so it applies to a scope
    // from the word and to one from the stack alike.
    if (bits & VM_VAR_INSTANCE_ID) ref.scope += VM_FIRST_SCRIPT_ID;
    return ref;
}

const char* VariableName(const VMExec* exec, int32_t scope, int32_t id)
{
    return Code_Variable_Find_Name(exec->name, scope, id);
}

const char* ObjectNameOf(const VMExec* exec, int32_t scope)
{
    return Variable_GetObjectName(exec->self, exec->other, scope, 0);
}

bool IsNumberOrTextKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_STRING || kind == VALUE_INT32 || kind == VALUE_INT64 ||
           kind == VALUE_BOOL;
}

// The object a -9 or -10 target value stands for; null (an error raised, or the value ignored)
// when there is none. `ignored` tells a tolerated bad reference. A pointer value names no object:
// the wrong type, whatever its bits.
QXObjectBase* ResolveTarget(VMExec* exec, const RValue& target, const Reference& ref, bool& ignored)
{
    ignored = false;
    const uint32_t kind = KIND_RValue(&target);
    if (kind == VALUE_OBJECT) return target.pObj;
    if (kind == VALUE_PTR) VM_WrongEntry(nullptr);
    if (kind == VALUE_UNDEFINED || kind == VALUE_UNSET)
    {
        if (g_fJSIgnoreBadRefs)
        {
            ignored = true;
            return nullptr;
        }
        char text[1024];
        std::snprintf(text, sizeof text, "Variable %s.%s(%d, %d) cannot be resolved.", "<unknown_object>",
                      VariableName(exec, ref.scope, ref.id), ref.id, ref.index);
        // Both kinds share one message but raise different errors: undefined gives a TypeError,
        // unset a ReferenceError.
        if (kind == VALUE_UNDEFINED)
            JSThrowTypeError(text);
        else
            JSThrowReferenceError(text);
        return nullptr;
    }
    const int32_t number = INT32_RValue(&target);
    if (IsNumberOrTextKind(kind))
    {
        // A number can stand for several instances, and just the first one the walk yields is
        // used. A push or pop through a stack target therefore touches one instance, not all that
        // match.
        WithObjIterator walk(number, exec->self, exec->other, false);
        CInstance* first = *walk;
        if (!first) VMError(exec, "Unable to find instance for object index %d", number);
        return AsObject(first);
    }
    CInstance* found = QXKSC_GetObject(exec->self, exec->other, number);
    if (!found) VMError(exec, "Unable to get object for index %d\n", number);
    return AsObject(found);
}

// A counted copy of `from` into `result` (released first), objects through the write barrier.
void CopyFound(RValue* result, const RValue* from, QXObjectBase* container)
{
    FREE_RValue(result);
    COPY_RValue(result, from);
    if (KIND_RValue(result) == VALUE_OBJECT && result->pObj && container)
        DeterminePotentialRoot(container, result->pObj);
}

// The locals object, then each along its scope link.
QXObjectBase* NextInChain(QXObjectBase* object)
{
    return object ? object->m_pPreviousObject : nullptr;
}

// The cell of `id` in `object`, null when it has none or it is unset.
RValue* SetCell(QXObjectBase* object, int32_t id)
{
    if (!object) return nullptr;
    RValue* cell = object->SlotFor(id);
    if (!cell) cell = object->InternalReadQXVar(id);
    return cell && KIND_RValue(cell) != VALUE_UNSET ? cell : nullptr;
}

// Argument `index` of the frame `exec` runs, read from its record. Null (the error raised) when
// the frame has no such argument.
RValue* FrameArgument(const VMExec* exec, int64_t index)
{
    if (index >= 0 && index < exec->argumentCount && exec->arguments) return &exec->arguments[index];
    g_fIndexOutOfRange = true;
    g_nMaxIndexRange1 = exec->argumentCount;
    return nullptr;
}

// Argument `index` of the closure `levels` scopes out along the locals chain: element `index` of
// the arguments store its arguments object keeps. Null (the error raised) when there is none.
// Out of line: the frame's own argument, read far more often, then needs no saved registers.
[[gnu::noinline]] RValue* EnclosingArgument(VMExec* exec, int32_t index, int32_t levels, bool forWrite)
{
    QXObjectBase* object = exec->locals;
    for (int32_t i = 0; i < levels && object; ++i)
        object = NextInChain(object);
    RValue* holder = object ? object->InternalReadQXVar(0) : nullptr;
    if (!holder || KIND_RValue(holder) != VALUE_OBJECT || !holder->pObj)
    {
        VMError(exec, "Unable to find any instance for argument scope '%d / %d'", index, levels);
        return nullptr;
    }
    RValue* store = holder->pObj->InternalReadQXVar(1);
    if (!store) return nullptr;
    // Writers and readers use different element lookups, so `forWrite` must match what the caller
    // does with the cell. StoreByScope passes true and ReadByScope false.
    return forWrite ? ARRAY_LVAL_RValue(store, index) : ARRAY_RVAL_RValue(store, index);
}

// The argument cell scope -13 names: index in bits 0-7 of the id, levels in bits 8-15. Null
// (the error raised) when there is none.
RValue* ArgumentCell(VMExec* exec, int32_t id, bool forWrite)
{
    const int32_t levels = (id >> 8) & 0xFF;
    if (levels == 0) return FrameArgument(exec, id & 0xFF);
    return EnclosingArgument(exec, id & 0xFF, levels, forWrite);
}

// The argument cell of scope -15.
RValue* ArgumentById(const VMExec* exec, int32_t id)
{
    return FrameArgument(exec, int64_t(id) - g_nStartGlobalVariables - 2);
}

// Reads a cell (whole, or its element) into `result`, naming `container` for arrays made.
bool ReadCell(RValue* cell, const Reference& ref, RValue* result, QXObjectBase* container)
{
    g_pGetRValueContainer = container;
    const bool read = GET_RValue(result, cell, ref.index, ref.prepare, ref.second);
    g_pGetRValueContainer = nullptr;
    return read;
}

// Reads a variable by the scope table into `result`. False when the read failed.
bool ReadByScope(VMExec* exec, const Reference& ref, RValue* result)
{
    const int32_t scope = ref.scope;
    switch (scope)
    {
    case VMScope::Self:
        return Variable_GetValue_Direct(AsObject(exec->self), ref.id, ref.index, result, ref.prepare,
                                        ref.second);
    case VMScope::Other:
        return Variable_GetValue_Direct(AsObject(exec->other), ref.id, ref.index, result, ref.prepare,
                                        ref.second);
    case VMScope::Noone:
        // No instance can match this scope, so the read sets the flag itself and CheckRead reports
        // it as an instance that was not found.
        g_fInstanceNotFound = true;
        return false;
    case VMScope::Global:
        return Variable_Global_GetVar(ref.id, ref.index, result, ref.prepare, ref.second);
    case VMScope::DeclaredGlobal:
        // The declaration decides the owner: a declared id is read from the globals, any other id
        // from self.
        if (Variable_Global_Declared(ref.id))
            return Variable_Global_GetVar(ref.id, ref.index, result, ref.prepare, ref.second);
        return Variable_GetValue_Direct(AsObject(exec->self), ref.id, ref.index, result, ref.prepare,
                                        ref.second);
    case VMScope::Local:
    {
        QXObjectBase* locals = exec->locals;
        if (!locals) return false;
        RValue* cell = locals->SlotFor(ref.id);
        // The cell is used below without a null test, so this path relies on InternalGetQXVar to
        // supply one; SetCell goes through InternalReadQXVar and tests its answer.
        if (!cell) cell = locals->InternalGetQXVar(ref.id);
        // A read that prepares an element needs an array to work in, so any other value in the
        // cell is released and replaced by a new array. The array gets the current array owner and
        // passes the write barrier before ReadCell uses it.
        if (ref.prepare && KIND_RValue(cell) != VALUE_ARRAY)
        {
            FREE_RValue(cell);
            cell->kind = VALUE_ARRAY;
            cell->pArray = ARRAY_RefAlloc();
            cell->pArray->m_Owner = g_CurrentArrayOwner;
            DeterminePotentialRoot(locals, cell->pArray);
        }
        return ReadCell(cell, ref, result, locals);
    }
    case VMScope::LocalOrSelf:
        // Ids below VM_FIRST_SCRIPT_ID skip the locals altogether. For the others, a missing or
        // unset local, or a failed read of it, falls through to self.
        if (exec->locals && ref.id >= VM_FIRST_SCRIPT_ID)
            if (RValue* cell = SetCell(exec->locals, ref.id))
                if (ReadCell(cell, ref, result, exec->locals)) return true;
        return Variable_GetValue_Direct(AsObject(exec->self), ref.id, ref.index, result, ref.prepare,
                                        ref.second);
    case VMScope::ScopeVariable:
        return Variable_Scope_GetVar(ref.id, ref.index, result, ref.prepare, ref.second);
    case VMScope::LocalChain:
        // The nearest object with a set cell wins, so an inner variable hides an outer one of the
        // same id. The whole value is copied and the reference's index plays no part.
        for (QXObjectBase* object = exec->locals; object; object = NextInChain(object))
            if (RValue* cell = SetCell(object, ref.id))
            {
                CopyFound(result, cell, object);
                return true;
            }
        return false;
    case VMScope::Argument:
    {
        RValue* cell = ArgumentCell(exec, ref.id, false);
        if (!cell) return false;
        CopyFound(result, cell, exec->locals);
        return true;
    }
    case VMScope::Unset:
        return true; // stays unset
    case VMScope::ArgumentById:
    {
        RValue* cell = ArgumentById(exec, ref.id);
        if (!cell) return false;
        // A read that prepares an element may replace the value the cell holds.
        if (ref.prepare) VM_CheckArgumentStore(exec, cell);
        return ReadCell(cell, ref, result, nullptr);
    }
    case VMScope::Static:
    {
        if (!exec->code) return false;
        QXObjectBase* statics = exec->code->GetStatic();
        // The statics object is named as the container for the whole direct read, as ReadCell does
        // for the cells it reads, and cleared again before returning.
        g_pGetRValueContainer = statics;
        const bool read =
            Variable_GetValue_Direct(statics, ref.id, ref.index, result, ref.prepare, ref.second);
        g_pGetRValueContainer = nullptr;
        return read;
    }
    default:
        // All, object indices, instance ids, and the numbers below -16.
        return Variable_GetValue(scope, ref.id, ref.index, result, ref.prepare, ref.second);
    }
}

// The errors of a read, in their order of precedence; false when one was raised.
bool CheckRead(VMExec* exec, const Reference& ref, bool read, RValue* result)
{
    if (g_fIndexOutOfRange)
    {
        VMError(exec, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                ref.index, g_nMaxIndexRange1, ref.scope, VariableName(exec, ref.scope, ref.id), ref.id,
                ref.index);
        return false;
    }
    if (g_fInstanceNotFound)
    {
        // Only scopes from 0 up to, but not including, VM_FIRST_SCRIPT_ID are object indices with
        // a name to look up. Instance ids and negative scopes print the placeholder.
        const char* name =
            ref.scope >= 0 && ref.scope < VM_FIRST_SCRIPT_ID ? Object_Name(ref.scope) : "<undefined>";
        VMError(exec, "Unable to find any instance for object index '%d' name '%s'", ref.scope, name);
        return false;
    }
    // This comes before the test of `read`, so a lookup that failed without writing a result lands
    // here too. In a JS project both cases become undefined and count as success, for example a
    // name found nowhere on the scope chain; otherwise they raise an error.
    if (KIND_RValue(result) == VALUE_UNSET)
    {
        if (g_fIsJSProject)
        {
            SetUndefined(result);
            return true;
        }
        VMError(exec, "Variable %s.%s(%d, %d) not set before reading it.", ObjectNameOf(exec, ref.scope),
                VariableName(exec, ref.scope, ref.id), ref.id, ref.index);
        return false;
    }
    if (!read)
    {
        // For self, the message shows the id of the running instance in place of the scope number,
        // when there is an instance.
        const CInstance* instance = ref.scope == VMScope::Self ? InstanceOrNull(exec->self) : nullptr;
        const int32_t shown = instance ? instance->m_ID : ref.scope;
        VMError(exec, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", shown,
                VariableName(exec, ref.scope, ref.id), ref.id, ref.index);
        return false;
    }
    return true;
}

// The -10 read: an array's element, or an object's property named by the key.
bool ReadProperty(VMExec* exec, const RValue& target, const RValue& key, const Reference& ref, RValue* result)
{
    if (KIND_RValue(&target) == VALUE_ARRAY)
    {
        RValue holder = target;
        return GET_RValue(result, &holder, INT32_RValue(&key), false, false);
    }
    bool ignored = false;
    QXObjectBase* object = ResolveTarget(exec, target, ref, ignored);
    if (!object)
    {
        if (ignored) SetUndefined(result);
        return ignored;
    }
    if (object->m_class && std::strcmp(object->m_class, "Array") == 0)
    {
        RValue holder;
        holder.kind = VALUE_OBJECT;
        holder.flags = 0;
        holder.pObj = object;
        RValue found;
        SetUndefined(&found);
        const bool got = JSArrayGet(&holder, &key, &found);
        CopyFound(result, &found, nullptr);
        return got;
    }
    // The name is released on every way out: a getter may raise.
    OwnedValue name;
    // A key that cannot be turned into text returns false with `result` untouched. DoPush then
    // decides between reporting an error and pushing undefined.
    if (F_JS_ToString(&name.v, &key) != JS_STATUS_DONE) return false;
    RValue found;
    SetUndefined(&found);
    const char* text = RValue_Text(&name.v);
    bool owned = false;
    JS_Object_GetOwned(object, &found, text ? text : "", &owned);
    FREE_RValue(result);
    if (KIND_RValue(&found) == VALUE_UNSET)
        SetUndefined(result);
    else if (owned)
        *result = found;
    else
        COPY_RValue(result, &found);
    return true;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Pushes
// ---------------------------------------------------------------------------------------------

uint8_t* DoPush(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    HandlerContext context;
    const uint32_t type = VM_FirstType(word);
    switch (type)
    {
    case VMType::Double:
    case VMType::Int64:
        // VM_Reserve may hand back a different stack pointer, so the new top is computed from its
        // result. Eight bytes are taken here and four for the narrower types, and the pops must
        // take the same sizes.
        sp = VM_Reserve(exec, sp, 8) - 8;
        VM_TagWrite(sp, 8, VMTag::Number);
        std::memcpy(sp, operand, 8);
        return sp;
    case VMType::Float:
    case VMType::Int32:
    case VMType::Bool:
        sp = VM_Reserve(exec, sp, 4) - 4;
        VM_TagWrite(sp, 4, VMTag::Number);
        std::memcpy(sp, operand, 4);
        return sp;
    case VMType::Immediate:
        sp = VM_Reserve(exec, sp, 4) - 4;
        VM_Store<int32_t>(sp, VM_Immediate(word));
        return sp;
    case VMType::String:
    {
        const int32_t index = VM_Load<int32_t>(operand);
        if (index < 0 || index >= g_QXStringCount)
        {
            VMError(exec, "DoPush :: string index %d out of range [%d]", index, g_QXStringCount);
            return sp;
        }
        sp = VM_Reserve(exec, sp, 8) - 8;
        VM_Store(sp, Code_StringTableRecord(index));
        return sp;
    }
    case VMType::PatchString:
    {
        // The debugger's patch strings exist only while it evaluates an expression.
        const int32_t index = VM_Load<int32_t>(operand);
        if (!g_ppDebugPatchStrings || index < 0 || index >= g_DebugPatchStringCount)
        {
            VMError(exec, "DoPush :: patch string index %d out of range [%d]", index,
                    g_DebugPatchStringCount);
            return sp;
        }
        RefString* record = g_ppDebugPatchStrings[index];
        // The stack entry holds a reference of its own, which DoPopNull or a store later gives
        // back. A null record is pushed as null, with nothing to count.
        if (record) record->inc();
        sp = VM_Reserve(exec, sp, 8) - 8;
        VM_Store(sp, record);
        return sp;
    }
    case VMType::Variable:
        break;
    default:
        return sp;
    }

    const Reference ref = DecodeReference(exec, word, operand, sp);
    // Both flags must be cleared before the read. CheckRead tests them first, so one left over
    // from an earlier access would fail a good read.
    g_fInstanceNotFound = false;
    g_fIndexOutOfRange = false;
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNSET;
    if (ref.scope == VMScope::StackTarget)
    {
        VM_Need(exec, ref.after, VM_VALUE_ENTRY);
        RValue target = VM_LoadValue(ref.after);
        bool ignored = false;
        QXObjectBase* object = ResolveTarget(exec, target, ref, ignored);
        bool read = ignored;
        if (ignored) SetUndefined(&result);
        if (object)
            read = Variable_GetValue_Direct(object, ref.id, ref.index, &result, ref.prepare, ref.second);
        if (!CheckRead(exec, ref, read, &result))
        {
            FREE_RValue(&result);
            return sp;
        }
        // The entry is tagged dead before its value is released, so the stack no longer counts as
        // owner when the reference goes. The result then takes the same place, so the net effect
        // is that just the index and scope bytes are popped.
        VM_TagDead(ref.after, VM_VALUE_ENTRY);
        FREE_RValue(&target);
        VM_StoreValue(ref.after, result);
        return ref.after;
    }
    if (ref.scope == VMScope::Property)
    {
        VM_Need(exec, ref.after, 2 * VM_VALUE_ENTRY);
        RValue target = VM_LoadValue(ref.after);
        RValue key = VM_LoadValue(ref.after + VM_VALUE_ENTRY);
        const bool read = ReadProperty(exec, target, key, ref, &result);
        // A failed property read is not an error in itself: without a range flag or a raised
        // error, the undefined set here is pushed as the result. Because the result is no longer
        // unset, CheckRead below skips its "not set" branch.
        if (!read && KIND_RValue(&result) == VALUE_UNSET) SetUndefined(&result);
        if (!read && (g_fIndexOutOfRange || Code_Error_Occured))
        {
            CheckRead(exec, ref, read, &result);
            FREE_RValue(&result);
            return sp;
        }
        VM_TagDead(ref.after, 2 * VM_VALUE_ENTRY);
        FREE_RValue(&target);
        FREE_RValue(&key);
        // Two entries are consumed and one is produced, so the result goes into the deeper one,
        // where the key was, and the stack pointer ends there.
        VM_StoreValue(ref.after + VM_VALUE_ENTRY, result);
        return ref.after + VM_VALUE_ENTRY;
    }
    const bool read = ReadByScope(exec, ref, &result);
    if (!CheckRead(exec, ref, read, &result))
    {
        FREE_RValue(&result);
        return sp;
    }
    // The result takes the place of the index and scope taken.
    uint8_t* at = ref.after - VM_VALUE_ENTRY;
    // The result may need more room than the index and scope gave back: after 8 bytes taken, the
    // stack still grows by VM_VALUE_ENTRY - 8. Near the low end of the stack the room is reserved
    // first. As that may replace sp, the position is kept as an offset from sp and rebuilt
    // afterwards.
    if (at < exec->stackBase + 0x400)
    {
        const int64_t offset = ref.after - sp;
        sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
        at = sp + offset - VM_VALUE_ENTRY;
    }
    VM_StoreValue(at, result);
    return at;
}

// A short route for a whole local: the low 27 bits of the operand are the id, and no index or
// scope is read from the stack. It looks only in the frame's own locals, not along the chain, and
// a missing or unset cell raises an error with the stack unchanged.
uint8_t* DoPushLocal(uint32_t, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & 0x7FFFFFF);
    RValue* cell = exec->locals ? SetCell(exec->locals, id) : nullptr;
    if (!cell)
    {
        VMError(exec, "local variable %s(%d, %d) not set before reading it.",
                VariableName(exec, VMScope::Local, id), int32_t(VM_Load<uint32_t>(operand)),
                int32_t(ARRAY_INDEX_NONE));
        return sp;
    }
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, cell);
    if (KIND_RValue(&copy) == VALUE_OBJECT && copy.pObj) DeterminePotentialRoot(exec->locals, copy.pObj);
    return VM_PushValue(exec, sp, copy);
}

// The global counterpart of DoPushLocal, with g_pGlobal as the object searched and as the
// container for the write barrier. SetCell answers null for a null object, so an absent global
// object is reported like an unset variable.
uint8_t* DoPushGlobal(uint32_t, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const int32_t id = int32_t(VM_Load<uint32_t>(operand) & 0x7FFFFFF);
    RValue* cell = SetCell(g_pGlobal, id);
    if (!cell)
    {
        VMError(exec, "global variable name '%s' index (%d) not set before reading it.",
                VariableName(exec, VMScope::Global, id), id);
        return sp;
    }
    RValue copy;
    copy.v64 = 0;
    COPY_RValue(&copy, cell);
    if (KIND_RValue(&copy) == VALUE_OBJECT && copy.pObj) DeterminePotentialRoot(g_pGlobal, copy.pObj);
    return VM_PushValue(exec, sp, copy);
}

uint8_t* DoPushBuiltin(uint32_t, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    // The mask leaves 27 bits, so the row can't be negative and only the upper bound needs
    // testing. A row without a getter is refused in the same way as one past the end.
    const int32_t row = int32_t(VM_Load<uint32_t>(operand) & 0x7FFFFFF);
    if (row >= builtin_numb || !builtin_variables[row].getter)
    {
        VMError(exec, "DoPushBuiltin :: variable index is out of range %d max is %d", row, builtin_numb);
        return sp;
    }
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_UNSET;
    // The getter is called with no instance and no index, so only whole values can be read here.
    // Whatever it leaves in `value` is pushed without a check for unset.
    builtin_variables[row].getter(nullptr, ARRAY_INDEX_NONE, &value);
    return VM_PushValue(exec, sp, value);
}

uint8_t* DoPushImmediate(uint32_t word, uint8_t* sp, uint8_t*, VMExec* exec)
{
    sp = VM_Reserve(exec, sp, 4) - 4;
    VM_Store<int32_t>(sp, VM_Immediate(word));
    return sp;
}

// ---------------------------------------------------------------------------------------------
// Pops
// ---------------------------------------------------------------------------------------------

namespace
{
// The value a pop stores, by its type (`type`); the bytes it took in `bytes`. False for a type a
// pop cannot store ("Pop :: Execution Engine").
bool ReadStored(VMExec* exec, uint32_t type, uint8_t* at, bool keepInt64, RValue& value, uint32_t& bytes)
{
    switch (type)
    {
    case VMType::Double:
        VM_Need(exec, at, 8);
        SetReal(&value, VM_Load<double>(at));
        bytes = 8;
        return true;
    case VMType::Int32:
        VM_Need(exec, at, 4);
        SetReal(&value, VM_Load<int32_t>(at));
        bytes = 4;
        return true;
    case VMType::Int64:
        VM_Need(exec, at, 8);
        // Only the form with the value beneath the reference keeps 64-bit integers. In the other
        // form they become reals, which are exact up to 2^53: 9007199254740993 would be stored as
        // 9007199254740992.
        if (keepInt64)
            SetInt64(&value, VM_Load<int64_t>(at));
        else
            SetReal(&value, double(VM_Load<int64_t>(at)));
        bytes = 8;
        return true;
    case VMType::Bool:
        VM_Need(exec, at, 4);
        SetBool(&value, VM_Load<int32_t>(at) != 0);
        bytes = 4;
        return true;
    case VMType::Variable:
        VM_Need(exec, at, VM_VALUE_ENTRY);
        value = VM_LoadValue(at);
        bytes = VM_VALUE_ENTRY;
        return true;
    case VMType::String:
        VM_Need(exec, at, 8);
        value.pRefString = VM_LoadString(at);
        value.flags = 0;
        value.kind = VALUE_STRING;
        bytes = 8;
        return true;
    default:
        VMError(exec, "Pop :: Execution Engine");
        return false;
    }
}

void InvalidObject(VMExec* exec, const Reference& ref)
{
    VMError(exec, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
            VariableName(exec, ref.scope, ref.id));
}

// Stores `value` by the scope table. False when the store failed.
bool StoreByScope(VMExec* exec, const Reference& ref, RValue* value, const RValue* target, const RValue* key)
{
    switch (ref.scope)
    {
    case VMScope::Self:
        return Variable_SetValue_Direct(AsObject(exec->self), ref.id, ref.index, value);
    case VMScope::Other:
        return Variable_SetValue_Direct(AsObject(exec->other), ref.id, ref.index, value);
    case VMScope::All:
    case VMScope::Noone:
    case VMScope::Unset:
        InvalidObject(exec, ref);
        return true;
    case VMScope::Global:
        Variable_Global_SetVar(ref.id, ref.index, value);
        return true;
    case VMScope::DeclaredGlobal:
    case VMScope::LocalOrSelf:
        // On a store both scopes follow one rule: the global if the id is declared, else self. The
        // locals, which a read of LocalOrSelf tries first, are not consulted.
        if (Variable_Global_Declared(ref.id))
        {
            Variable_Global_SetVar(ref.id, ref.index, value);
            return true;
        }
        return Variable_SetValue_Direct(AsObject(exec->self), ref.id, ref.index, value);
    case VMScope::Local:
    {
        QXObjectBase* locals = exec->locals;
        // Without locals, or with none that have slots, the value is dropped and the store counts
        // as done.
        if (!locals || locals->m_slotCount == 0) return true;
        WriteContext context(locals);
        RValue* cell = locals->SlotFor(ref.id);
        if (!cell) cell = locals->InternalGetQXVar(ref.id);
        SET_RValue(cell, value, ref.index);
        return !g_fIndexOutOfRange;
    }
    case VMScope::StackTarget:
    {
        bool ignored = false;
        QXObjectBase* object = ResolveTarget(exec, *target, ref, ignored);
        // A tolerated bad reference returns true and the value is dropped. Any other null target
        // returns false, which makes DoPop report the failed store.
        if (!object) return ignored;
        return Variable_SetValue_Direct(object, ref.id, ref.index, value);
    }
    case VMScope::Property:
    {
        if (KIND_RValue(target) == VALUE_ARRAY)
        {
            RValue holder = *target;
            SET_RValue_Array(&holder, value, INT32_RValue(key));
            return true;
        }
        bool ignored = false;
        if (KIND_RValue(target) == VALUE_PTR) VM_WrongEntry(nullptr);
        // Only a real object is accepted here. A number is not resolved to an instance, although
        // ReadProperty does that through ResolveTarget.
        QXObjectBase* object = KIND_RValue(target) == VALUE_OBJECT ? target->pObj : nullptr;
        if (!object)
        {
            if (g_fJSIgnoreBadRefs) return true;
            RValue keyText;
            SetUndefined(&keyText);
            F_JS_ToString(&keyText, key);
            char text[1024];
            std::snprintf(text, sizeof text, "Variable %s[%s](%d, %d) cannot be resolved.",
                          "<unknown_object>", RValue_Text(&keyText) ? RValue_Text(&keyText) : "", ref.id,
                          ref.index);
            // The key's text has already been copied into the buffer, so it can be released first.
            // Raising the error may not return here, and a release placed after it would then be
            // skipped.
            FREE_RValue(&keyText);
            JSThrowTypeError(text);
            (void)ignored;
            return true;
        }
        // The name is released on every way out: a setter may raise.
        OwnedValue name;
        if (F_JS_ToString(&name.v, key) != JS_STATUS_DONE)
        {
            JSThrowTypeError("could not convert array-style access key to a string");
            return true;
        }
        const char* text = RValue_Text(&name.v) ? RValue_Text(&name.v) : "";
        WriteContext context(object);
        RValue own;
        SetUndefined(&own);
        JS_GetOwnProperty(object, &own, text);
        // An own accessor property gets its setter called with the value; anything else is written
        // as ordinary data by JS_Object_Put. The object stays on the context stack throughout,
        // since a setter can run script.
        if (JS_IsAccessorValue(&own))
            Call_Accessor_Set(object, value, &own);
        else
            JS_Object_Put(object, value, text, false);
        return true;
    }
    case VMScope::ScopeVariable:
        Variable_Scope_SetVar(ref.id, ref.index, value);
        return true;
    case VMScope::LocalChain:
        for (QXObjectBase* object = exec->locals; object; object = NextInChain(object))
        {
            // Skips objects with too few slots for this id. With 4 slots, an id of
            // VM_FIRST_SCRIPT_ID + 4 is passed over, while + 3 goes on to the lookup. The
            // comparison is made in 64 bits so that the subtraction can't wrap.
            if (int64_t(object->m_slotCount) <= int64_t(ref.id) - VM_FIRST_SCRIPT_ID) continue;
            RValue* cell = SetCell(object, ref.id);
            if (!cell) continue;
            WriteContext context(object);
            SET_RValue(cell, value, ref.index);
            return true;
        }
        // No object on the chain has the variable set, and the store does not create one. DoPop
        // reports the false as a failed set.
        return false;
    case VMScope::Argument:
    {
        RValue* cell = ArgumentCell(exec, ref.id, true);
        if (!cell) return false;
        // The check must come before the write, while the cell still holds its old value. This
        // scope then stores the whole value, whereas the one addressed by id also honours the
        // index.
        VM_CheckArgumentStore(exec, cell);
        SET_RValue(cell, value, ARRAY_INDEX_NONE);
        return true;
    }
    case VMScope::ArgumentById:
    {
        RValue* cell = ArgumentById(exec, ref.id);
        if (!cell) return false;
        VM_CheckArgumentStore(exec, cell);
        SET_RValue(cell, value, ref.index);
        return true;
    }
    case VMScope::Static:
    {
        if (!exec->code) return true;
        QXObjectBase* statics = exec->code->GetStatic();
        WriteContext context(statics);
        return Variable_SetValue_Direct(statics, ref.id, ref.index, value);
    }
    default:
        // Numbers below the static scope name nothing and are reported as an invalid object. What
        // is left, such as object indices and instance ids, goes to the general setter.
        if (ref.scope < VMScope::Static)
        {
            InvalidObject(exec, ref);
            return true;
        }
        return Variable_SetValue(ref.scope, ref.id, ref.index, value);
    }
}

// The delete form: the answer of deleting the variable.
bool DeleteByScope(VMExec* exec, const Reference& ref, const RValue* target, const RValue* key, bool& failed)
{
    failed = false;
    switch (ref.scope)
    {
    case VMScope::Argument:
        return false;
    case VMScope::LocalChain:
        for (QXObjectBase* object = exec->locals; object; object = NextInChain(object))
            if (RValue* cell = SetCell(object, ref.id))
            {
                // Only a cell with the configurable flag can be deleted. The deleted cell is left
                // as undefined rather than unset, so SetCell still finds it and the search does
                // not go on to an outer variable of the same id.
                if (!(cell->flags & VALUE_FLAG_CONFIGURABLE)) return false;
                RELEASE_RValue(cell);
                cell->v64 = 0;
                cell->kind = VALUE_UNDEFINED;
                return true;
            }
        failed = true;
        return false;
    case VMScope::ScopeVariable:
        return Variable_Scope_DeleteVar(ref.id, ref.index);
    case VMScope::Local:
    {
        RValue* cell = exec->locals ? exec->locals->InternalReadQXVar(ref.id) : nullptr;
        // Nothing is removed for a local: the answer is true only if its cell exists and already
        // holds undefined.
        return cell && KIND_RValue(cell) == VALUE_UNDEFINED;
    }
    case VMScope::StackTarget:
    case VMScope::Property:
    {
        if (KIND_RValue(target) == VALUE_UNSET)
        {
            JSThrowReferenceError("Cannot find variable to delete");
            failed = true;
            return false;
        }
        if (ref.scope == VMScope::StackTarget || KIND_RValue(target) != VALUE_OBJECT || !target->pObj)
            return false;
        QXObjectBase* object = target->pObj;
        OwnedValue name;
        F_JS_ToString(&name.v, key);
        RValue answer;
        // The answer starts as false, so an object's own delete hook that writes nothing counts as
        // a refusal.
        SetBool(&answer, false);
        const char* text = RValue_Text(&name.v) ? RValue_Text(&name.v) : "";
        if (object->m_deleteProperty)
            object->m_deleteProperty(object, &answer, text, false);
        else
            SetBool(&answer, JS_Object_Delete(object, text, false));
        return answer.val != 0;
    }
    default:
        // Self, other, global, the declared forms and instances: nothing settled, nothing done.
        return false;
    }
}

// The stack rearrangement (first type 15): the top entry of the second type goes below the next
// 4k bytes; the stack pointer moves 4m bytes.
uint8_t* Rearrange(VMExec* exec, uint32_t word, uint8_t* sp)
{
    const int32_t k = int8_t(word & 0xFF);
    const int32_t m = int8_t((word >> 8) & 0xFF);
    const int32_t s = ParamSizeOnStack(int32_t(VM_SecondType(word)));
    // The test has to come before the sizes are computed: k is converted to an unsigned 64-bit
    // number there, and a negative one would become an enormous count.
    if (k < 0)
    {
        VMError(exec, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    VM_Need(exec, sp, uint64_t(s) + 4 * uint64_t(k));
    VM_RotateEntries(exec, sp, uint64_t(s), uint64_t(s) + 4 * uint64_t(k));
    if (m >= 0)
    {
        VM_Need(exec, sp, 4 * uint64_t(m));
        return sp + 4 * int64_t(m);
    }
    // Moving down uncovers what was popped before: nothing there is live (the loop releases what
    // a pop leaves live), but the bytes of an entry released or passed on, of a with record left
    // or of an earlier block that used the stack are still there. They read as 0, never as the
    // addresses they held.
    const uint64_t bytes = uint64_t(-4 * int64_t(m));
    sp = VM_Reserve(exec, sp, bytes);
    uint8_t* uncovered = sp - bytes;
    VM_TagDead(uncovered, bytes);
    std::memset(uncovered, 0, size_t(bytes));
    return uncovered;
}
} // namespace

// The first type fixes the layout. With Int32 the value lies on top and the index, scope, target
// and key follow it; with Variable the reference comes first and the value lies beneath. Only the
// second layout has the delete and undefined forms. `at` walks over the entries while sp stays
// put, so errors found before the store can return sp with nothing consumed.
uint8_t* DoPop(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const uint32_t first = VM_FirstType(word);
    if (first == VMType::Immediate) return Rearrange(exec, word, sp);
    if (first != VMType::Int32 && first != VMType::Variable)
    {
        VMError(exec, "Pop :: Execution Error - Instruction malformed");
        return sp;
    }
    const uint32_t second = VM_SecondType(word);
    // Only these two entry types hold a reference that must be taken from the stack. The numeric
    // ones need no dead tag.
    const bool storesReference = second == VMType::Variable || second == VMType::String;
    RValue value;
    SetUndefined(&value);
    uint32_t valueBytes = 0;
    uint8_t* at = sp;
    // The entries holding references the store takes: the value, the target and key values.
    uint8_t* valueAt = nullptr;
    uint8_t* targetAt = nullptr;
    int32_t targetBytes = 0;
    if (first == VMType::Int32)
    {
        if (!ReadStored(exec, second, at, false, value, valueBytes)) return sp;
        valueAt = at;
        at += valueBytes;
    }
    Reference ref = DecodeReference(exec, word, operand, at);
    at = ref.after;
    RValue target, key;
    SetUndefined(&target);
    SetUndefined(&key);
    if (ref.scope == VMScope::StackTarget)
    {
        VM_Need(exec, at, VM_VALUE_ENTRY);
        target = VM_LoadValue(at);
        targetAt = at;
        targetBytes = VM_VALUE_ENTRY;
        at += VM_VALUE_ENTRY;
    }
    else if (ref.scope == VMScope::Property)
    {
        VM_Need(exec, at, 2 * VM_VALUE_ENTRY);
        target = VM_LoadValue(at);
        key = VM_LoadValue(at + VM_VALUE_ENTRY);
        targetAt = at;
        targetBytes = 2 * VM_VALUE_ENTRY;
        at += 2 * VM_VALUE_ENTRY;
    }
    // What the store took is dead from here on (numbers it read hold nothing to take).
    auto takeReferences = [&]
    {
        if (targetAt) VM_TagDead(targetAt, uint64_t(targetBytes));
        if (valueAt && storesReference) VM_TagDead(valueAt, valueBytes);
    };
    if (first == VMType::Variable)
    {
        if (second == VMType::Delete)
        {
            bool failed = false;
            const bool answer = DeleteByScope(exec, ref, &target, &key, failed);
            // Only the scope chain needs a message here. For the stack-held targets DeleteByScope
            // has already raised its own error when it sets `failed`.
            if (failed && ref.scope == VMScope::LocalChain)
                VMError(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                        VariableName(exec, ref.scope, ref.id));
            takeReferences();
            FREE_RValue(&target);
            FREE_RValue(&key);
            RValue result;
            SetBool(&result, answer);
            at -= VM_VALUE_ENTRY;
            // The answer needs a full entry, which can lie below sp: if the reference took nothing
            // from the stack, the offset is -VM_VALUE_ENTRY. As in DoPush, the position is kept as
            // an offset because the reserve may replace sp.
            if (at < exec->stackBase + 0x400)
            {
                const int64_t offset = at - sp;
                sp = VM_Reserve(exec, sp, VM_VALUE_ENTRY);
                at = sp + offset;
            }
            VM_StoreValue(at, result);
            return at;
        }
        if (second == VMType::Undefined)
        {
            // This form takes no value from the stack. It releases the chain variable's cell in
            // the frame's own locals, leaving outer objects and the id VM_FIRST_SCRIPT_ID alone;
            // for other scopes it only consumes the reference.
            if (ref.scope == VMScope::LocalChain && ref.id != VM_FIRST_SCRIPT_ID && exec->locals)
                FREE_RValue(exec->locals->InternalGetQXVar(ref.id));
            takeReferences();
            FREE_RValue(&target);
            FREE_RValue(&key);
            return at;
        }
        if (!ReadStored(exec, second, at, true, value, valueBytes)) return sp;
        valueAt = at;
        at += valueBytes;
    }
    // Clears the flag that DeleteByScope requires on a chain variable's cell. It works on the
    // loaded copy, before the store sees it.
    if (ref.prepare) value.flags &= ~uint32_t(VALUE_FLAG_CONFIGURABLE);
    if (g_fIsJSProject && KIND_RValue(&value) == VALUE_UNSET)
    {
        char text[512];
        std::snprintf(text, sizeof text, "Attempting to set variable %s to an invalid value",
                      VariableName(exec, ref.scope, ref.id));
        JSThrowReferenceError(text);
        // The target, key and value stay on the stack, which still owns them, so nothing is
        // released here.
        return sp;
    }
    g_fIndexOutOfRange = false;
    const bool stored = StoreByScope(exec, ref, &value, &target, &key);
    // Raised, the error leaves the entries to the stack, which still owns them.
    if (!stored || g_fIndexOutOfRange)
    {
        if (g_fIndexOutOfRange)
            VMError(exec, "Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                    ref.index, g_nMaxIndexRange1, ref.scope, VariableName(exec, ref.scope, ref.id), ref.id,
                    ref.index);
        else
            VMError(exec, "Pop :: Execution Error - Variable set failed %s - read only variable?",
                    VariableName(exec, ref.scope, ref.id));
    }
    // The order matters: first the entries are tagged dead, then the loaded values are released.
    // Each reference then has one owner at a time and is dropped once.
    takeReferences();
    FREE_RValue(&target);
    FREE_RValue(&key);
    FREE_RValue(&value);
    return at;
}

// Takes an optional index and then one full value entry. The scope bits of the operand are not
// looked at, because the target is always the frame's locals. If those are absent or have no
// slots, the value is still popped and released, just not stored.
uint8_t* DoPopLocalVariable(uint32_t, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    const uint32_t bits = VM_Load<uint32_t>(operand);
    uint8_t* at = sp;
    int32_t index = ARRAY_INDEX_NONE;
    if (!(bits & VM_VAR_NO_INDEX))
    {
        VM_Need(exec, at, 4);
        index = VM_Load<int32_t>(at);
        at += 4;
    }
    VM_Need(exec, at, VM_VALUE_ENTRY);
    RValue value = VM_LoadValue(at);
    QXObjectBase* locals = exec->locals;
    if (locals && locals->m_slotCount > 0)
    {
        WriteContext context(locals);
        const int32_t id = int32_t(bits & 0x7FFFFFF);
        RValue* cell = locals->SlotFor(id);
        if (!cell) cell = locals->InternalGetQXVar(id);
        SET_RValue(cell, &value, index);
    }
    VM_TagDead(at, VM_VALUE_ENTRY);
    FREE_RValue(&value);
    return at + VM_VALUE_ENTRY;
}

// Discards by type, and the size must mirror what the push wrote: 8 bytes for Double, Int64 and
// String, 4 for Float, Int32 and Bool, and one entry for a variable. Words from VM_BREAK_MARK
// upward carry no type to discard and are handed to DoBreak first.
uint8_t* DoPopNull(uint32_t word, uint8_t* sp, uint8_t* operand, VMExec* exec)
{
    if (word >= VM_BREAK_MARK) return DoBreak(word, sp, operand, exec, true);
    switch (VM_FirstType(word))
    {
    case VMType::Double:
    case VMType::Int64:
        VM_Need(exec, sp, 8);
        return sp + 8;
    case VMType::Float:
    case VMType::Int32:
    case VMType::Bool:
        VM_Need(exec, sp, 4);
        return sp + 4;
    case VMType::Variable:
    {
        VM_Need(exec, sp, VM_VALUE_ENTRY);
        RValue value = VM_LoadValue(sp);
        // An unset value means the expression named something that does not exist, so discarding
        // it raises an error. The entry is left on the stack, which remains its owner.
        if (KIND_RValue(&value) == VALUE_UNSET)
        {
            JSThrowReferenceError("DoPopNull : Could not find variable");
            return sp;
        }
        VM_TagDead(sp, VM_VALUE_ENTRY);
        FREE_RValue(&value);
        return sp + VM_VALUE_ENTRY;
    }
    case VMType::String:
    {
        VM_Need(exec, sp, 8);
        // Gives back the reference the push took. A null string has no count to lower, but its 8
        // bytes are popped all the same.
        if (RefString* text = VM_TakeString(sp)) text->dec();
        return sp + 8;
    }
    default:
        return sp;
    }
}

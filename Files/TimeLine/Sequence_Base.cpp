/*
 * Gives the sequence model's objects their change tracking, destruction and script set-up.
 * Construction stamps an object from one global counter, and IsDirty compares that stamp after
 * letting the object adopt its children's changes. Script set-up runs the generic constructor,
 * which links the object to one shared prototype, before the class name is put in place. The
 * accessor helpers convert between script values and native ones for property getters and setters.
 */
#include "Files/TimeLine/Sequence_Base.h"

#include "Files/Code/Error.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Code/RefString.h"
#include "Files/Instance/ObjectContainer.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Object.h"
#include "Files/Javascript/JS_Properties.h"

int64_t g_CurrSeqObjChangeIndex = 1;

CSequenceBaseClass::CSequenceBaseClass() : QXObjectBase(0, VALUE_UNSET)
{
    QXObjectBase_Register(this);
    m_generation = 0;
    m_markCounter = ms_currentCounter;
    // Both indexes get the value from before the increment, so the counter is already one ahead
    // and the first IsDirty call runs UpdateDirtiness. With the counter at 5, the object gets 5
    // and the counter becomes 6.
    m_changeIndex = m_dirtyCheckIndex = GetNextSeqObjChangeIndex();
}

CSequenceBaseClass::~CSequenceBaseClass()
{
    ReleaseSlot();
}

void CSequenceBaseClass::Free(bool keepSmallHash)
{
    // The variables go first, while the object is still whole; nothing may touch it after the
    // delete.
    FreeVars(this, keepSmallHash, nullptr);
    delete this;
}

void CSequenceBaseClass::ThreadFree(bool keepSmallHash, GCContext* context)
{
    FreeVars(this, keepSmallHash, context);
    delete this;
}

bool CSequenceBaseClass::IsDirty(int64_t index)
{
    // Skips asking the children when no counter value was taken since the last check. An object
    // stamped 5 answers false to IsDirty(5); after SignalChange with the counter at 6 it holds 6,
    // and the same question gives true.
    if (m_dirtyCheckIndex < g_CurrSeqObjChangeIndex)
    {
        UpdateDirtiness();
        m_dirtyCheckIndex = g_CurrSeqObjChangeIndex;
    }
    return m_changeIndex > index;
}

void Seq_ReplaceText(char*& slot, const char* text)
{
    // Copied before the old text is freed, so `text` may point into the slot's own string.
    char* copy = QXStrDup(text);
    QXFree(slot);
    slot = copy;
}

// ---------------------------------------------------------------------------------------------
// Script objects

namespace
{
QXObjectBase* KSCPrototype()
{
    if (g_pKSCPrototype) return g_pKSCPrototype;
    QXObjectBase* prototype = QXObjectBase::Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    prototype->m_class = "[[Object]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    // Rooted and stored before toString is made, so a request for the prototype from here on finds
    // this object.
    AddGlobalObject(prototype);
    g_pKSCPrototype = prototype;
    CScriptRef* toString = JS_SetupFunction(F_KSC_Object_prototype_toString, 0, false);
    ContextStackScope context(prototype);
    prototype->Add("toString", toString, VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
    return prototype;
}
} // namespace

BUILTIN_ROUTINE(JS_GenericObjectConstructor)
{
    QXObjectBase* object = result.pObj;
    object->m_class = "Object";
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = JS_DeleteProperty;
    object->m_defineOwnProperty = JS_DefineOwnProperty_Internal;
    object->m_prototype = KSCPrototype();
    DeterminePotentialRoot(object, object->m_prototype);
}

void SeqObject_Setup(QXObjectBase* object, const char* className)
{
    RValue holder;
    holder.pObj = object;
    holder.flags = 0;
    holder.kind = VALUE_OBJECT;
    JS_GenericObjectConstructor(holder, nullptr, nullptr, 0, nullptr);
    // Must follow the constructor, which sets the class name to "Object".
    object->m_class = className;
}

void SeqObject_AddProperty(QXObjectBase* owner, const SeqPropertyRow& row)
{
    QXObjectBase* property = CreateProperty(owner, row.get, row.set);
    if (property) owner->Add(row.name, property, 0);
}

void SeqObject_AddReal(QXObjectBase* owner, const char* name, double value)
{
    owner->Add(name, value, VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE);
}

namespace SeqAccessor
{
int32_t Index(QXRValue** args, int which)
{
    const RValue* index = args[which];
    if (KIND_RValue(index) == VALUE_INT64) return int32_t(index->v64);
    return INT32_RValue(index);
}

bool RefuseIndex(int32_t index)
{
    if (index == ARRAY_INDEX_NONE) return false;
    QXError("trying to index a property which is not an array");
    return true;
}

void Real(QXRValue& result, double value)
{
    ReplaceReal(&result, value);
}

void Flag(QXRValue& result, bool value)
{
    ReplaceReal(&result, value ? 1.0 : 0.0);
}

void Text(QXRValue& result, const char* text)
{
    QXCreateString(&result, text ? text : "");
}

void Object(RValue& result, QXObjectBase* object)
{
    if (!object)
    {
        ReplaceReal(&result, -1.0);
        return;
    }
    FREE_RValue(&result);
    result.pObj = object;
    result.flags = 0;
    result.kind = VALUE_OBJECT;
}

RefDynamicArrayOfRValue* MakeObjectArray(RValue& result, int32_t count)
{
    FREE_RValue(&result);
    RefDynamicArrayOfRValue* array = ARRAY_RefAlloc();
    // `result` holds the array before it is sized, so a failed resize returns null with the array
    // still in `result`. A count of 0 returns the empty array, not null.
    result.pArray = array;
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    if (count > 0 && !Array_SetLength(array, count)) return nullptr;
    return array;
}

void RefuseRange(const char* format, int32_t index, int32_t count)
{
    // The formats are the program's own texts naming two numbers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    QXError(format, index, count);
#pragma GCC diagnostic pop
}

float Float(const RValue* value)
{
    return ToFloat(KIND_RValue(value) == VALUE_REAL ? value->val : REAL_RValue_Ex(value));
}

int32_t Int(const RValue* value)
{
    return INT32_RValue(value);
}

uint32_t ColourWord(const RValue* value)
{
    // The 64-bit step keeps large words intact: 4278190335 (0xFF0000FF) is above 2147483647 yet
    // comes out unchanged, and -1 becomes 0xFFFFFFFF.
    return uint32_t(INT64_RValue(value));
}

bool Bool(const RValue* value)
{
    return BOOL_RValue(value);
}

const char* TextOf(const RValue* value)
{
    return QXGetString(value, 0);
}

RefDynamicArrayOfRValue* ArrayOf(const RValue* value, const char* invalidArray)
{
    if (KIND_RValue(value) != VALUE_ARRAY || !value->pArray) return nullptr;
    RefDynamicArrayOfRValue* array = value->pArray;
    // An empty array without storage passes and is returned.
    if (array->length > 0 && !array->m_Array)
    {
        QXError("%s", invalidArray);
        return nullptr;
    }
    return array;
}

QXObjectBase* EntryOfKind(RefDynamicArrayOfRValue* array, int32_t i, int32_t kind)
{
    const RValue* entry = Array_GetEntry(array, i);
    // The order matters: the kind test guards the pointer read, and the null test guards
    // m_objectType.
    if (KIND_RValue(entry) != VALUE_OBJECT || !entry->pObj || entry->pObj->m_objectType != kind)
        return nullptr;
    return entry->pObj;
}
} // namespace SeqAccessor

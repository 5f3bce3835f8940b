/*
 * Provides the routines that compiled script code calls under "@@...@@" names for operators,
 * literals, construction and for-in loops, along with a few print and error hooks.
 * InitJavaScriptFunctions registers them from the table at the end. A routine takes its operands
 * from the argument array, reading a missing one as unset, and leaves its answer in `result`. A
 * for-in loop spans three of them: one makes an iterator object, one is called repeatedly for the
 * next name, and one drops the listing. Objects that store pointers to other objects report them
 * to the garbage collector, either when storing or while marking.
 */
#include "Files/Javascript/JS_Hooks.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GC.h"
#include "Files/Code/GCThread.h"
#include "Files/Code/NativeStack.h"
#include "Files/Code/QXKSC.h"
#include "Files/Code/VMFrame.h"
#include "Files/Code/VariableNames.h"
#include "Files/Instance/Instance_Class.h"
#include "Files/Instance/ScriptRef.h"
#include "Files/Javascript/JS_Array.h"
#include "Files/Javascript/JS_Builtins.h"
#include "Files/Javascript/JS_Call.h"
#include "Files/Javascript/JS_Conversions.h"
#include "Files/Javascript/JS_Exceptions.h"
#include "Files/Javascript/JS_Properties.h"
#include "Files/Object/Object_Class.h"
#include "Files/Script/Script_Main.h"

namespace
{
constexpr uint32_t kAll = VALUE_FLAG_ENUMERABLE | VALUE_FLAG_CONFIGURABLE | VALUE_FLAG_WRITABLE;
// Prototype chains longer than this have a loop.
constexpr int32_t kMaxPrototypeDepth = 65536;

// Arg hands out a reference to this shared value, so it must outlive every call; being const, it
// cannot be changed through that reference.
const RValue kUnset = {{0}, 0, VALUE_UNSET};

// Argument `i`, or the unset value when the caller passed fewer.
const RValue& Arg(int argc, const RValue* args, int i)
{
    return i < argc && args ? args[i] : kUnset;
}

// The text of argument 1 for the print and error hooks; "" when it was not passed.
const char* TextArgument(int argc, RValue* args)
{
    if (argc < 1 || !args) return "";
    const char* text = QXGetString(args, 0);
    return text ? text : "";
}

bool IsInternalName(const char* name)
{
    // The tests run left to right and stop at the terminator, so short names are not read past
    // their end. "[[BoundArgs]]" is internal; a bare "[[" is an ordinary name.
    return name[0] == '[' && name[1] == '[' && name[2] != '\0';
}

// The gate of iterator values: the iterator a value names, or null. A value of another kind is the
// stack imbalance; an iterator value that names none (one read back from saved data) is null.
QXForInIterator* IteratorOf(const RValue& value)
{
    if (KIND_RValue(&value) != VALUE_ITERATOR)
    {
        QXError(
            "For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return nullptr;
    }
    QXObjectBase* object = value.pObj;
    if (!object || object->m_objectType != OBJECT_KIND_FORIN_ITERATOR) return nullptr;
    return static_cast<QXForInIterator*>(object);
}
} // namespace

// The instance-name table's entry, else the name lookup's; null for ids that name no script
// variable (the fixed entries of functions and indexed objects).
const char* JS_PropertyName(int32_t id)
{
    if (id < kScriptVariableIdBase) return nullptr;
    // Ids of script variables start at the base, so the difference is the index into the
    // instance-name table. An index past the table, or an empty slot in it, goes on to the name
    // lookup.
    const int64_t slot = int64_t(id) - kScriptVariableIdBase;
    if (slot < g_VarNamesInstance.count && g_VarNamesInstance.items[slot])
        return g_VarNamesInstance.items[slot];
    const char* name = Variable_GetName_Scope(nullptr, -1, id);
    // The lookup reports an unknown id with a placeholder text, which must not pass for a property
    // name.
    return name && std::strcmp(name, "<unknown variable>") != 0 ? name : nullptr;
}

void InitJavaScriptFunctions()
{
    for (const BuiltinFunctionRow* row = g_JavaScriptFunctionRows; row->name; ++row)
        Function_Add(row->name, row->routine, row->argc, true);
}

CInstance* QXKSC_GetObject(CInstance* self, CInstance* other, int32_t target)
{
    WithObjIterator walk(target, self, other, false);
    return *walk;
}

// ---------------------------------------------------------------------------------------------
// Test and print hooks

BUILTIN_ROUTINE(F_JSPrint)
{
    // The text goes through "%s", so a percent sign in a script's string is printed and not taken
    // as a format.
    dbg_csol->Output("%s", TextArgument(argc, args));
}

BUILTIN_ROUTINE(F_JSError)
{
    QXError("%s", TextArgument(argc, args));
}

// ---------------------------------------------------------------------------------------------
// Operators

BUILTIN_ROUTINE(F_JSTypeof)
{
    const RValue& value = Arg(argc, args, 0);
    const char* name = "[[unknown]]";
    switch (KIND_RValue(&value))
    {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
        name = "number";
        break;
    case VALUE_STRING:
        name = "string";
        break;
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        name = "undefined";
        break;
    case VALUE_OBJECT:
        // Functions are objects too, so callability decides between the two names.
        name = JS_IsCallable_Object(value.pObj) ? "function" : "object";
        break;
    case VALUE_NULL:
        // Null reports "object", as the language defines it.
        name = "object";
        break;
    case VALUE_BOOL:
        name = "boolean";
        break;
    default:
        break;
    }
    FREE_RValue(&result);
    QXCreateString(&result, name);
}

BUILTIN_ROUTINE(F_JSNew)
{
    const RValue& constructor = Arg(argc, args, 0);
    const uint32_t kind = KIND_RValue(&constructor);
    if (argc >= 1 && kind == VALUE_OBJECT)
    {
        // The cast to CScriptRef below relies on this test, and the construct routine is looked up
        // only afterwards, so the two failures get messages of their own.
        if (!JS_IsCallable_Object(constructor.pObj))
        {
            JSThrowTypeError("Trying to construct something that isn't a function");
            return;
        }
        auto* function = static_cast<CScriptRef*>(constructor.pObj);
        if (!function->m_construct)
        {
            JSThrowTypeError("Trying to construct something that does not have a constructor");
            return;
        }
        ContextStackScope context(function);
        // The constructor function itself is passed as self, and the arguments shift by one: new
        // F(1, 2) arrives with argc 3 and passes on 2.
        Function_CallRoutine(function->m_construct, -1, result, AsInstance(function), other, argc - 1,
                             args + 1);
        return;
    }
    // A name that was not found arrives as unset and gives a ReferenceError; a value of another
    // kind exists but cannot construct, hence the TypeError.
    if (argc >= 1 && kind == VALUE_UNSET)
        JSThrowReferenceError("Trying to find a constructor which does not exist");
    else
        JSThrowTypeError("Trying to construct something which isn't an object");
}

BUILTIN_ROUTINE(F_JSDelete)
{
    if (argc >= 1 && args) FREE_RValue(&args[0]);
    FREE_RValue(&result);
}

BUILTIN_ROUTINE(F_JSInstanceOf)
{
    // The operands arrive reversed: for `a instanceof B`, B is argument 1 and a is argument 2.
    const RValue& constructor = Arg(argc, args, 0);
    const RValue& value = Arg(argc, args, 1);
    if (KIND_RValue(&value) == VALUE_UNSET)
    {
        JSThrowReferenceError("lhs of instanceof does not exist");
        return;
    }
    if (KIND_RValue(&constructor) == VALUE_UNSET)
    {
        JSThrowReferenceError("rhs of instanceof does not exist");
        return;
    }
    // Makes the result a bool before the remaining checks. The early return for a null object
    // relies on it to answer false, and the last line then only overwrites the number inside.
    ReplaceBool(result, false);
    if (KIND_RValue(&constructor) != VALUE_OBJECT)
    {
        JSThrowTypeError("Trying to look for instances of something which isn't an object");
        return;
    }
    if (!constructor.pObj) return;
    if (!JS_IsCallable_Object(constructor.pObj))
    {
        JSThrowTypeError("Trying to find instances of something which isn't a function (2)");
        return;
    }
    auto* function = static_cast<CScriptRef*>(constructor.pObj);
    if (!function->m_hasInstance)
    {
        JSThrowTypeError("Trying to find instances of something which isn't a function (1)");
        return;
    }
    // m_hasInstance has three answers: 1 for an instance, 2 for a left side that is no object, and
    // otherwise not an instance.
    const int answer = function->m_hasInstance(function, &value);
    if (answer == 2)
    {
        JSThrowTypeError("Left-hand side of instanceof is not an object");
        return;
    }
    result.val = answer == 1 ? 1.0 : 0.0;
}

// ---------------------------------------------------------------------------------------------
// References and constants

BUILTIN_ROUTINE(F_JSThis)
{
    JS_SetObject(result, AsObject(self));
}

BUILTIN_ROUTINE(F_JSOther)
{
    JS_SetObject(result, AsObject(other));
}

BUILTIN_ROUTINE(F_JSNull)
{
    FREE_RValue(&result);
    // This is the null value, a kind of its own; F_JSNullObject instead gives a value of object
    // kind with a null pointer.
    result.kind = VALUE_NULL;
}

BUILTIN_ROUTINE(F_JSNullObject)
{
    JS_SetObject(result, nullptr);
}

BUILTIN_ROUTINE(F_JSGlobal)
{
    JS_SetObject(result, g_pGlobal);
}

BUILTIN_ROUTINE(F_JSGlobalScope)
{
    JS_SetObject(result, g_pScopeHead);
}

BUILTIN_ROUTINE(F_JSGetInstance)
{
    // Without an argument the target is 0.
    const int32_t target = argc >= 1 && args ? INT32_RValue(&args[0]) : 0;
    JS_SetObject(result, AsObject(QXKSC_GetObject(self, other, target)));
}

// ---------------------------------------------------------------------------------------------
// Literals

BUILTIN_ROUTINE(F_JSNewObject)
{
    QXObjectBase* object = JS_NewPlainObject();
    // Stored in the result before any property is added, so the new object is already held while
    // the additions run.
    JS_SetObject(result, object);
    ContextStackScope context(object);
    // Names come from compiled code as strings; anything else names nothing.
    for (int i = 0; i + 1 < argc; i += 2)
    {
        if (KIND_RValue(&args[i]) != VALUE_STRING) continue;
        const char* name = RValue_Text(&args[i]);
        object->Add(name ? name : "", args[i + 1], kAll);
    }
}

BUILTIN_ROUTINE(F_JSNewProperty)
{
    QXObjectBase* accessor = JS_NewAccessor();
    JS_SetObject(result, accessor);
    // Indexed by the accessor entry, so the order here depends on the getter being entry 0 and the
    // setter entry 1.
    const int sources[2] = {1, 0}; // getter from argument 2, setter from argument 1
    for (int entry = JS_ACCESSOR_GETTER; entry <= JS_ACCESSOR_SETTER; ++entry)
    {
        const RValue& source = Arg(argc, args, sources[entry]);
        RValue* cell = accessor->InternalGetQXVar(entry);
        FREE_RValue(cell);
        // The payload alone: a function object, or nothing.
        cell->pObj = KIND_RValue(&source) == VALUE_OBJECT ? source.pObj : nullptr;
        cell->kind = VALUE_ACCESSOR;
        // The accessor may be older than the function now stored in it, so the collector is told
        // of the new link.
        if (cell->pObj && g_fGarbageCollection) DeterminePotentialRoot(accessor, cell->pObj);
    }
}

// ---------------------------------------------------------------------------------------------
// Constructors

namespace
{
// The method a script's global function variable holds: the global named after the script
// (without its "ksc_Script_" prefix), made on first use as a method of the script (flags 0).
const RValue* GlobalFunctionOf(CScript* script, int32_t id, CInstance* self, CInstance* other)
{
    static constexpr char kPrefix[] = "ksc_Script_";
    const char* name = script->m_pName ? script->m_pName : "";
    // Skips the prefix in place: "ksc_Script_Foo" is looked up as "Foo", and a name without the
    // prefix is used whole.
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) == 0) name += sizeof kPrefix - 1;
    const int32_t slot = Code_Variable_Find_Slot_From_Name(g_pGlobal, name);
    const RValue* held = slot >= 0 ? JS_OwnEntry(g_pGlobal, slot, false) : nullptr;
    // A global of that name that already holds a value wins, whatever its kind; the caller checks
    // that it is callable.
    if (held && KIND_RValue(held) != VALUE_UNSET) return held;

    QXRValue method;
    RValue arguments[2];
    arguments[0].pObj = nullptr;
    arguments[0].flags = 0;
    arguments[0].kind = VALUE_OBJECT;
    SetReal(&arguments[1], double(id));
    F_Method(method, self, other, 2, arguments);
    g_pGlobal->Add(name, method, 0);
    // The pointer leads into the global object's own storage, not to a copy, so the caller should
    // not hold it across changes to that object.
    return g_pGlobal->FindValue(name);
}
} // namespace

BUILTIN_ROUTINE(F_JSNewKSCObject)
{
    QXObjectBase* object = JS_NewPlainObject();
    // The new object becomes the result up front. What the constructor returns goes to a scratch
    // value, so the object made here stays the value of the expression.
    JS_SetObject(result, object);

    const RValue* constructor = &kUnset;
    const RValue& first = Arg(argc, args, 0);
    if (KIND_RValue(&first) == VALUE_OBJECT)
        constructor = &first;
    else if (KIND_RValue(&first) == VALUE_UNSET)
        JSThrowReferenceError("Trying to find a constructor which does not exist");
    else
    {
        const int32_t id = INT32_RValue(&first);
        // Ids below FUNCTION_ID_SCRIPT name no script, and the constructor then stays unset and
        // fails the callable test below.
        CScript* script = id >= FUNCTION_ID_SCRIPT ? Script_Data(id - FUNCTION_ID_SCRIPT) : nullptr;
        if (script) constructor = GlobalFunctionOf(script, id, self, other);
    }
    if (!constructor || KIND_RValue(constructor) != VALUE_OBJECT || !JS_IsCallable_Object(constructor->pObj))
    {
        JSThrowTypeError("Trying to construct something that isn't a function");
        return;
    }
    // A view of the constructor: the global or argument holding it keeps it alive meanwhile.
    const RValue function = *constructor;
    auto* reference = static_cast<CScriptRef*>(function.pObj);

    // Methods and statics are found through the prototype, so it is set before the constructor
    // body runs.
    object->m_prototype = reference->m_staticObject;
    if (object->m_prototype && g_fGarbageCollection) DeterminePotentialRoot(object, object->m_prototype);
    ContextStackScope context(object);
    // A constructor already bound to a self is bound again to the object being built; otherwise
    // its body would run on the earlier one.
    if (KIND_RValue(&reference->m_boundSelf) == VALUE_OBJECT)
    {
        reference->m_boundSelf.pObj = object;
        if (g_fGarbageCollection) DeterminePotentialRoot(reference, object);
    }
    if (reference->m_script && reference->m_script->m_pName) object->m_class = reference->m_script->m_pName;
    // Tested after the object is prepared, so on this error the result still holds the object, but
    // no constructor has run on it.
    if (!(reference->m_flags & OBJECT_FLAG_CONSTRUCTOR))
    {
        QXError("target function for 'new' must be a constructor");
        return;
    }

    const int count = argc > 1 ? argc - 1 : 0;
    // The call takes an array of pointers, so this points at the caller's arguments without
    // copying them; with only the constructor passed the array is empty.
    std::vector<QXRValue*> pointers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pointers[size_t(i)] = AsQXRValue(&args[i + 1]);
    QXRValue scratch;
    QXKSC_CallMethod(AsInstance(object), self, scratch, count, function, pointers.data());
}

namespace
{
// Every used entry of the parent statics' property hash but the mark, in bucket order, as a
// counted copy into the same id of `statics`; then self's prototype becomes `statics`.
void QXKSC_CopyStatic(CInstance* self, QXObjectBase* statics, QXObjectBase* parent, int32_t mark)
{
    if (PropertyHash* hash = parent->m_propertyHash)
    {
        for (int32_t bucket = 0; bucket < hash->m_curSize; ++bucket)
        {
            const auto& element = hash->m_elements[bucket];
            // A hash of 0 or less marks an unused bucket. The mark is left out because it records
            // the state of the parent's statics, and a copy would make the child's look finished.
            if (element.hash <= 0 || element.k == mark || !element.v) continue;
            RValue* cell = statics->InternalGetQXVar(element.k);
            // The cell may already hold a value, which is released before the copy replaces it.
            FREE_RValue(cell);
            COPY_RValue(cell, element.v);
            if (KIND_RValue(cell) == VALUE_OBJECT && cell->pObj) DeterminePotentialRoot(statics, cell->pObj);
        }
    }
    // Done even when the parent has no properties, so self is linked to the statics in either
    // case.
    if (QXObjectBase* object = AsObject(self)) object->m_prototype = statics;
}
} // namespace

BUILTIN_ROUTINE(F_CopyStatic)
{
    if (argc < 1 || !args) return;
    int32_t id = INT32_RValue(&args[0]);
    // Accepts both a script index and a function id: the offset is removed when present.
    if (id >= FUNCTION_ID_SCRIPT) id -= FUNCTION_ID_SCRIPT;
    CScript* parent = Script_Data(id);
    if (!parent || !parent->m_pCode) return;
    QXObjectBase* parentStatics = parent->m_pCode->GetStatic();
    if (!g_pCurrentExec || !g_pCurrentExec->code) return;
    QXObjectBase* statics = g_pCurrentExec->code->GetStatic();
    const int32_t mark = Code_StaticsMarkSlot();
    RValue* marked = statics->InternalReadQXVar(mark);
    // A mark that is set means these statics were filled before; copying again would overwrite
    // values changed since then.
    if (marked && KIND_RValue(marked) != VALUE_UNSET) return;
    QXKSC_CopyStatic(self, statics, parentStatics, mark);
}

// ---------------------------------------------------------------------------------------------
// for-in

QXObject_PropertyNameIterator::QXObject_PropertyNameIterator(QXObjectBase* object, uint32_t mask,
                                                             bool walkPrototypes, bool includeInternal,
                                                             QXObjectBase* startObject, int32_t depth)
    : object(object), mask(mask), walkPrototypes(walkPrototypes), includeInternal(includeInternal),
      startObject(startObject), depth(depth)
{
    // An object without a property hash has no own names and no element store.
    if (!object->m_propertyHash) state = kDone;
}

// Deletes the iterator of the next prototype, whose destructor does the same, so the whole chain
// goes with the first one.
QXObject_PropertyNameIterator::~QXObject_PropertyNameIterator()
{
    delete prototypeIterator;
}

// Gives the next used hash entry and remembers the bucket after it, so an unchanged table is
// walked once and not searched from the start for each name. The value returned points into the
// hash, so it must be used before the table changes.
bool QXObject_PropertyNameIterator::NextOwnEntry(int32_t* id, const RValue** value)
{
    PropertyHash* hash = object->m_propertyHash;
    if (!hash || index >= hash->m_numUsed) return false;
    // Entries are counted in bucket order; a hash that changed since the last call is counted
    // again from its first bucket.
    if (m_bucketIndex != index || m_bucketElements != hash->m_elements || m_bucketUsed != hash->m_numUsed)
    {
        m_bucket = 0;
        // Finds the used bucket numbered `index`, counting from 0: with index 2 it steps over two
        // used buckets and stops at the third.
        for (int32_t seen = 0; m_bucket < hash->m_curSize; ++m_bucket)
            if (hash->m_elements[m_bucket].hash > 0 && seen++ == index) break;
    }
    while (m_bucket < hash->m_curSize && hash->m_elements[m_bucket].hash <= 0)
        ++m_bucket;
    if (m_bucket >= hash->m_curSize) return false;
    *id = hash->m_elements[m_bucket].k;
    *value = hash->m_elements[m_bucket].v;
    ++m_bucket;
    ++index;
    // These three fields describe the table the saved bucket belongs to. If a later call finds one
    // of them different, the bucket is counted afresh.
    m_bucketIndex = index;
    m_bucketElements = hash->m_elements;
    m_bucketUsed = hash->m_numUsed;
    return true;
}

// Lists the names of the object itself, then its element indices, then the names of its prototypes
// through a nested iterator. Returns true with a new string in `name`, or false at the end, when
// `name` is left alone.
bool QXObject_PropertyNameIterator::Next(RValue* name)
{
    char number[64];
    while (state != kDone)
    {
        const char* text = nullptr;
        const RValue* value = nullptr;
        if (state == kOwnNames)
        {
            int32_t id = -1;
            if (!NextOwnEntry(&id, &value))
            {
                state = kElements;
                // The same counter now runs over the element store, so it has to start again from
                // 0.
                index = 0;
                continue;
            }
            text = JS_PropertyName(id);
        }
        else
        {
            const RValue* entry = JS_OwnEntry(object, JS_ENTRY_ELEMENTS, false);
            QXObjectBase* store = entry && KIND_RValue(entry) == VALUE_OBJECT ? entry->pObj : nullptr;
            if (!store || uint32_t(index) >= store->m_slotCount)
            {
                state = kDone;
                break;
            }
            std::snprintf(number, sizeof(number), "%d", index);
            text = number;
            // The index moves on here, before the filters below, so an element that gets skipped
            // is not looked at again.
            value = JS_OwnEntry(store, index++, false);
        }

        // Ids without a script name and unset values, such as holes in an array, are not listed.
        if (!text || !value || KIND_RValue(value) == VALUE_UNSET) continue;
        if (!includeInternal && IsInternalName(text)) continue;
        // The value's flags are tested only if the caller's mask asks for enumerable names.
        if ((mask & VALUE_FLAG_ENUMERABLE) && !(value->flags & VALUE_FLAG_ENUMERABLE)) continue;
        if (startObject)
        {
            // Listed only when no nearer object shadows it: the loop's object finds the same.
            RValue fromStart, fromHere;
            JS_GetProperty(startObject, &fromStart, text);
            JS_GetProperty(object, &fromHere, text);
            if (fromStart.kind != fromHere.kind || fromStart.v64 != fromHere.v64) continue;
        }
        FREE_RValue(name);
        QXCreateString(name, text);
        return true;
    }

    if (!walkPrototypes) return false;
    // Each prototype's names are listed one call deeper: a long chain asks the stack's headroom.
    if (NativeStack_TooDeep("property names")) return false;
    if (!prototypeIterator)
    {
        if (!object->m_prototype || depth >= kMaxPrototypeDepth) return false;
        // The nested iterator gets the object the loop started from, however deep the chain, so
        // that shadowing is judged from there. Its depth grows by one per level, which ends a
        // looping chain at the limit.
        prototypeIterator = new QXObject_PropertyNameIterator(object->m_prototype, mask, true, false,
                                                              startObject ? startObject : object, depth + 1);
    }
    if (prototypeIterator->Next(name)) return true;
    delete prototypeIterator;
    prototypeIterator = nullptr;
    walkPrototypes = false; // the chain is done: asking again gives nothing more
    return false;
}

QXForInIterator::QXForInIterator(QXObjectBase* object) : QXObjectBase(0, int32_t(VALUE_UNSET))
{
    m_objectType = OBJECT_KIND_FORIN_ITERATOR;
    // Asks for enumerable names, prototypes included and internal names left out. There is no
    // start object at the first level, since nothing nearer can shadow the loop's own object.
    m_names.emplace(object, VALUE_FLAG_ENUMERABLE, true, false, nullptr, 0);
    QXObjectBase_Register(this);
}

// The listing keeps bare pointers to the objects it walks, so each level reports its own. Without
// this, an object taken off the chain during the loop could be collected while a level still
// points to it.
bool QXForInIterator::Mark4GC(uint32_t* bitmap, int32_t bitCount)
{
    if (!QXObjectBase::Mark4GC(bitmap, bitCount)) return false;
    for (const QXObject_PropertyNameIterator* names = m_names ? &*m_names : nullptr; names;
         names = names->prototypeIterator)
    {
        AddGCRefObj(names->object, false);
        AddGCRefObj(names->startObject, false);
    }
    return true;
}

void QXForInIterator::Free(bool keepSmallHash)
{
    FreeVars(this, keepSmallHash, nullptr);
    // The object deletes itself, so the caller must not touch it after this call.
    delete this;
}

void QXForInIterator::ThreadFree(bool keepSmallHash, GCContext* context)
{
    // The listing holds plain memory only: nothing here is the main thread's.
    FreeVars(this, keepSmallHash, context);
    delete this;
}

BUILTIN_ROUTINE(F_JSForInIterator)
{
    const RValue& value = Arg(argc, args, 0);
    const uint32_t kind = KIND_RValue(&value);
    FREE_RValue(&result);
    // Looping over nothing is no error: the result stays undefined, and F_JSForInIteratorDelete
    // accepts that value.
    if (kind == VALUE_UNDEFINED || kind == VALUE_NULL || kind == VALUE_UNSET) return;
    RValue object;
    SetUndefined(&object);
    if (F_JS_ToObject(&object, &value) != JS_STATUS_DONE || KIND_RValue(&object) != VALUE_OBJECT)
    {
        FREE_RValue(&object);
        JSThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    // The error a slot table that cannot grow raises leaves nothing made.
    g_slotObjects.growAhead();
    result.pObj = new QXForInIterator(object.pObj);
    result.kind = VALUE_ITERATOR;
    // Released only after the iterator has been built from it; from then on the iterator reports
    // the object while marking.
    FREE_RValue(&object);
}

BUILTIN_ROUTINE(F_JSForInIteratorGetNext)
{
    QXForInIterator* iterator = IteratorOf(Arg(argc, args, 0));
    // Once the listing has been dropped, `m_names` is empty and the loop reads as finished.
    if (iterator && iterator->m_names && iterator->m_names->Next(&result))
    {
        // A prototype listed for the first time may be younger than the iterator.
        for (const QXObject_PropertyNameIterator* names = iterator->m_names->prototypeIterator; names;
             names = names->prototypeIterator)
            DeterminePotentialRoot(iterator, names->object);
        return;
    }
    // An undefined result, in place of a name, signals the end.
    FREE_RValue(&result);
}

BUILTIN_ROUTINE(F_JSForInIteratorDelete)
{
    const RValue& value = Arg(argc, args, 0);
    if (KIND_RValue(&value) == VALUE_UNDEFINED) return;
    // Drops the listing and its nested iterators at once, while the iterator object itself remains
    // until it is freed.
    if (QXForInIterator* iterator = IteratorOf(value)) iterator->m_names.reset();
}

// The rows in registration order. A null name ends them.
extern const BuiltinFunctionRow g_JavaScriptFunctionRows[] = {
    {"$PRINT", F_JSPrint, 1},
    {"$FAIL", F_JSError, 1},
    {"$ERROR", F_JSError, 1},
    {"ERROR", F_JSError, 1},
    {"testFailed", F_JSError, 1},
    {"@@typeof@@", F_JSTypeof, 1},
    {"@@new@@", F_JSNew, 1},
    {"@@delete@@", F_JSDelete, 1},
    {"@@try_hook@@", F_JSTryHook, 2},
    {"@@try_unhook@@", F_JSTryUnHook, 0},
    {"exception_unhandled_handler", F_ExceptionUnhandledHandler, 1},
    {"@@throw@@", F_JSThrow, 1},
    {"@@finish_catch@@", F_JSFinishCatch, 0},
    {"@@finish_finally@@", F_JSFinishFinally, 0},
    {"@@script_ref@@", F_JSScriptRef, 0},
    {"@@instanceof@@", F_JSInstanceOf, 2},
    {"@@This@@", F_JSThis, 0},
    {"@@Null@@", F_JSNull, 0},
    {"@@NullObject@@", F_JSNullObject, 0},
    {"@@Other@@", F_JSOther, 0},
    {"@@Global@@", F_JSGlobal, 0},
    {"@@GetInstance@@", F_JSGetInstance, 1},
    {"@@GlobalScope@@", F_JSGlobalScope, 0},
    {"@@NewKSCArray@@", F_NewKSCArray, 0},
    {"@@NewArray@@", F_JSNewArray, 0},
    {"@@NewObject@@", F_JSNewObject, 0},
    {"@@NewKSCObject@@", F_JSNewKSCObject, 0},
    {"@@NewProperty@@", F_JSNewProperty, 0},
    {"@@CopyStatic@@", F_CopyStatic, 1},
    {"@@ForInIterator@@", F_JSForInIterator, 0},
    {"@@ForInIteratorGetNext@@", F_JSForInIteratorGetNext, 0},
    {"@@ForInIteratorDelete@@", F_JSForInIteratorDelete, 0},
    {nullptr, nullptr, 0},
};

#pragma once
// The script object base: every object a script value can refer to (structs, instances, script
// references, arrays, accessors, property objects, containers, sequence and curve objects).
// An object keeps its variables either in a fixed slot array indexed by variable id or in a
// property hash keyed by variable id, and is registered in the global slot table so that the
// collector can walk all objects by index. Main thread only, except ThreadFree and FreeVars with
// a context, which the collector thread runs on objects already unregistered.
#include <cstdint>

#include "Files/Code/RValue.h"
#include "Platform/HashMap.h"

class QXObjectBase;
class CInstance;
struct GCContext;

// What an object base is; the collector and the free lists dispatch on it.
enum ObjectBaseType : int32_t
{
    OBJECT_KIND_STRUCT = 0,   // plain struct (QXObjectBase::Alloc)
    OBJECT_KIND_INSTANCE = 1, // instance; also the object model's plain array object
    OBJECT_KIND_ACCESSOR = 2, // accessor (property descriptor) object
    OBJECT_KIND_SCRIPTREF = 3,
    OBJECT_KIND_PROPERTY = 4, // getter and setter object (QXPropertyObject, CreateProperty)
    OBJECT_KIND_ARRAY = 5,
    OBJECT_KIND_CONTAINER = 6, // object container or collector proxy
    OBJECT_KIND_SEQUENCE = 7,
    OBJECT_KIND_SEQUENCE_INSTANCE = 8,
    OBJECT_KIND_SEQUENCE_TRACK = 9,
    OBJECT_KIND_ANIMCURVE = 10,
    OBJECT_KIND_ANIMCURVE_CHANNEL = 11,
    OBJECT_KIND_ANIMCURVE_POINT = 12,
    OBJECT_KIND_KEYFRAME_STORE = 13,
    OBJECT_KIND_KEYFRAME = 14,
    OBJECT_KIND_TRACK_KEY = 15,
    OBJECT_KIND_FORIN_ITERATOR = 16, // a for-in loop's iterator (QXForInIterator)
    OBJECT_KIND_TRACK_EVAL_NODE = 17,
};
// Heads of the per-type free lists (types 0 to 18).
constexpr int kObjectTypeListCount = 19;

// Object flags.
constexpr uint32_t OBJECT_FLAG_EXTENSIBLE = 1;           // properties may be added
constexpr uint32_t OBJECT_FLAG_DISPOSED = 2;             // "dispose" ran; cleared when marked
constexpr uint32_t OBJECT_FLAG_CONSTRUCTOR = 4;          // a script reference usable with new
constexpr uint32_t OBJECT_FLAG_CONSTRUCTOR_NAME_SET = 8; // class name given once, kept

// The three property routines of the object model. get-own fills `result` with a view of the
// own property (no reference taken) or makes it unset; delete makes `result` a bool; define-own
// answers 1 defined, 0 rejected, 2 rejected with `throwOnReject`.
using GetOwnPropertyFn = void (*)(QXObjectBase* object, RValue* result, const char* name);
using DeletePropertyFn = void (*)(QXObjectBase* object, RValue* result, const char* name, bool strict);
using DefineOwnPropertyFn = int (*)(QXObjectBase* object, const char* name, RValue* descriptor,
                                    bool throwOnReject);

// A method routine, the compiled calling form: compiled script functions, method bodies,
// property getters and setters. Arguments are borrowed pointers; the routine writes `result`
// and returns it. QXRValue (Files/Code/QXKSC.h) is an RValue with operators, same layout.
struct QXRValue;
using QXMethodRoutine = QXRValue& (*)(CInstance* self, CInstance* other, QXRValue& result, int argc,
                                      QXRValue** args);

// Property hash: variable id -> value cell (16 bytes from the cell pool), 8 buckets at first.
using PropertyHash = CHashMap<int, RValue*, 3>;

// Self of calls: the runtime passes objects where routines take an instance; CInstance derives
// from QXObjectBase alone, so the pointer is the same.
inline CInstance* AsInstance(QXObjectBase* object)
{
    return reinterpret_cast<CInstance*>(object);
}
inline QXObjectBase* AsObject(CInstance* instance)
{
    return reinterpret_cast<QXObjectBase*>(instance);
}

class CInstanceBase
{
};

class QXObjectBase : public CInstanceBase
{
public:
    RValue* m_slots = nullptr;                 // slot array (engine heap), or null
    QXObjectBase* m_pNextObject = nullptr;     // free lists and collector lists
    QXObjectBase* m_pPreviousObject = nullptr; // scope chain; cleared on the free lists
    QXObjectBase* m_prototype = nullptr;
    void* m_pCompiledPattern = nullptr; // regular expression and its study data, freed with
    void* m_pPatternStudy = nullptr;    // g_ObjectBaseHooks.freeCompiledPattern
    // Native data the runtime keeps for the object (a String object's UTF-16 view), owned and
    // deleted with its variables. A field, not a variable, so that no script can reach it.
    QXOwnedObject* m_nativeData = nullptr;
    const char* m_class = nullptr; // class name, not owned
    GetOwnPropertyFn m_getOwnProperty = nullptr;
    DeletePropertyFn m_deleteProperty = nullptr;
    DefineOwnPropertyFn m_defineOwnProperty = nullptr;
    PropertyHash* m_propertyHash = nullptr; // made on first use
    uint32_t m_slotCount = 0;               // slots in use
    uint32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_slotCapacity = 0;    // slots allocated
    uint32_t m_visitMark = 0;       // recursion guard of the text form
    uint32_t m_markCounter = 0;     // ms_currentCounter when last marked or made
    int32_t m_generation = 0;       // 0 (youngest) to 3
    uint32_t m_creationCounter = 0; // ms_currentCounter at allocation
    int32_t m_slot = -1;            // index in the slot table, -1 when not registered
    int32_t m_objectType = OBJECT_KIND_STRUCT;
    int32_t m_defaultKind = VALUE_UNSET; // kind of new slots and new property cells

    // Per-type free lists, linked through m_pNextObject.
    static QXObjectBase* ms_pFreeList[kObjectTypeListCount];
    // Mark counter: advanced at the start of every marking pass.
    static uint32_t ms_currentCounter;

    // An unregistered object base with `slotCount` slots (none allocated) of default kind
    // `defaultKind`; derived constructors register themselves.
    QXObjectBase(uint32_t slotCount, int32_t defaultKind);
    QXObjectBase(const QXObjectBase&) = delete;
    QXObjectBase& operator=(const QXObjectBase&) = delete;

    // Virtual operations, in slot order.
    // Releases every value, cell, hash and slot array the object still holds.
    virtual ~QXObjectBase();
    // The cell for `id`: own hash, else the prototype's hash (one level), else a new own cell.
    virtual RValue* InternalGetQXVarRef(int id);
    // Marks the object and pends what it refers to; false when it was not marked now.
    virtual bool Mark4GC(uint32_t* bitmap, int32_t bitCount);
    // Marks the object alone; false when already marked in this pass.
    virtual bool MarkThisOnly4GC(uint32_t* bitmap, int32_t bitCount);
    // MarkThisOnly4GC on the prototype and every object or accessor value held.
    virtual bool MarkOnlyChildren4GC(uint32_t* bitmap, int32_t bitCount);
    // Releases the variables (main thread). Derived types that recycle or delete themselves
    // do so here.
    virtual void Free(bool keepSmallHash);
    // The collector thread's form: releases through `context` what the thread may not.
    virtual void ThreadFree(bool keepSmallHash, GCContext* context);
    // Runs on the main thread before the object is handed to the collector thread.
    virtual void PreFree();

    // Allocation: reuses an object of type `type` from its free list or makes one, gives it
    // `slotCount` slots of kind `defaultKind` (a slot array only with `makeSlots`), registers
    // it in the slot table in generation 0 with flags 1. Class name, routines and property
    // hash of a reused object are as its last use left them.
    static QXObjectBase* Alloc(uint32_t slotCount, int32_t defaultKind, int32_t type, bool makeSlots);
    // Frees an object on the main thread: unregisters it; a script reference is deleted; a
    // plain struct without a slot array first runs its "dispose" method (while g_ShouldDispose,
    // and only once: not when it already ran); types 0 and 2 go to their free list, others
    // free or recycle themselves. An error of the dispose method is raised after the free.
    static void Free(QXObjectBase* object, bool keepSmallHash);
    // Collector thread: the virtual ThreadFree, then types 0, 2 and 3 go to the thread's own
    // per-type lists.
    static void ThreadFree(QXObjectBase* object, bool keepSmallHash, GCContext* context);
    static void PreFree(QXObjectBase* object);
    // The callable "dispose" method the collector calls for a dead object: in a script-object
    // project, as QXObjectBase_DisposeMethod; otherwise an unset value.
    static RValue GetDispose(QXObjectBase* object);
    // Deletes every object on the per-type free lists (shutdown).
    static void FreeAll();
    // Releases everything the object holds; with a context the strings and arrays of property
    // cells, the array values of slots and the cells themselves are deferred to the main thread.
    static void FreeVars(QXObjectBase* object, bool keepSmallHash, GCContext* context);

    // Variables by id.
    // A new, empty property hash (8 buckets); an existing one is released first.
    void AllocVars();
    // The own cell for `id`, created with the default kind and a zero payload when missing.
    RValue* InternalGetQXVar(int id);
    // The own cell for `id` or null (an empty hash is made when there is none).
    RValue* InternalReadQXVar(int id);
    // Replaces this object's property hash with copies of `source`'s cells (write barrier
    // against this object); a source without a hash changes nothing.
    void AssignVars(QXObjectBase* source);
    // The slot for `id` when the object has a slot array holding it, else null.
    RValue* SlotFor(int id)
    {
        if (!m_slots || id < 0 || uint32_t(id) >= m_slotCount) return nullptr;
        return &m_slots[id];
    }

    // Variables by name.
    // True when the property hash holds a set cell for the name (slot arrays not consulted).
    bool HasValue(const char* name);
    // The slot or own cell of the name (cell created), or null when the name has no id.
    RValue* FindValue(const char* name);
    // As FindValue, giving the name an id when it has none.
    RValue* FindOrAllocValue(const char* name);
    // Makes the named property an object value holding a new property object.
    void SetProperty(const char* name, QXMethodRoutine getter, QXMethodRoutine setter, uint32_t flags);
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }

    // The Add family: sets a named property from native code when the object is extensible;
    // the old value is released, the new one stored with the given property flags.
    void Add(const char* name, QXObjectBase* object, uint32_t flags);
    void Add(const char* name, bool value, uint32_t flags);
    void Add(const char* name, int value, uint32_t flags); // stored as a real
    void Add(const char* name, double value, uint32_t flags);
    void Add(const char* name, long long value, uint32_t flags);
    void Add(const char* name, const char* text, uint32_t flags); // a new shared string
    void Add(const char* name, void* pointer, uint32_t flags);
    void Add(const char* name, const RValue& value, uint32_t flags); // by the copy rule
    void AddNull(const char* name, uint32_t flags);

private:
    // The target of the Add family for a name: the slot or the own cell.
    RValue* AddTarget(const char* name);
};

// Value cells of property hashes: 16-byte cells from a 1 MiB-pool bucket, recycled through
// g_pRValueFreeList (linked through their first 8 bytes). Main thread only.
extern RValue* g_pRValueFreeList;
// A cell whose contents are not set.
RValue* GetRValue();
// Returns a cell: to g_pRValueFreeList, or with a context to the context's own chain.
void FreeRValue(RValue* cell, GCContext* context);

// The callable "dispose" method of a plain struct without a slot array whose dispose has not
// run yet, whatever the project flag says; otherwise an unset value. A view, no reference.
RValue QXObjectBase_DisposeMethod(QXObjectBase* object);

// While false no "dispose" method runs when a plain struct is freed.
extern bool g_ShouldDispose;
// Set from the game data: a script-object project.
extern bool g_fIsJSProject;
// What objects ask of the modules that fill them; g_ObjectBaseHooks starts as Default().
struct ObjectBaseHooks
{
    // Frees a compiled regular expression and its study data; installed by the regular
    // expressions when they compile their first pattern.
    void (*freeCompiledPattern)(void* pattern, void* study) = nullptr;

    // No patterns: nothing to free.
    static ObjectBaseHooks Default();
};
extern ObjectBaseHooks g_ObjectBaseHooks;

// The table of all registered objects by slot. Arrays live on the engine heap; the free-index
// stack hands out low indices first and, after growth by half, the new indices from the top.
template <typename T> struct QXSlot
{
    T** m_objects = nullptr; // capacity entries, null = free
    int32_t m_capacity = 0;
    int32_t m_count = 0;     // registered objects
    int32_t m_lastIndex = 0; // last allocated entry, lowered by releases
    int32_t* m_freeStack = nullptr;
    int32_t m_stackCount = 0;

    // Fresh table of `capacity` free entries (the old arrays are freed, not their objects).
    void Init(int32_t capacity);
    // Frees the arrays.
    void Finalize();
    // Registers `object` and returns its index; -1 when the table is full and cannot grow. A
    // failed growth raises the heap's error before anything is registered.
    int32_t allocSlot(T* object);
    // Grows the table by half once fewer than kSpareSlots entries are free, so that the error a
    // failed growth raises still finds entries for the objects it makes. The heap's failure
    // handler may raise; false when the table did not grow.
    bool growAhead();
    static constexpr int32_t kSpareSlots = 64;
    // Whether `count` more objects find entries, after growAhead (whose failure may raise). An
    // object made without an entry is one no collection ever frees.
    bool hasRoom(int32_t count);
    // Frees entry `index` (the caller clears the object's own slot field).
    void releaseSlot(int32_t index);
    T* Get(int32_t index) const { return (index >= 0 && index < m_capacity) ? m_objects[index] : nullptr; }
};

extern QXSlot<QXObjectBase> g_slotObjects;
// Registers an object in the slot table (generation 0 range widened when collection is on).
void QXObjectBase_Register(QXObjectBase* object);
// Releases an object's slot: entry freed, object's slot -1.
void QXObjectBase_Unregister(QXObjectBase* object);

// The objects every part of the runtime names: the global object (root of generation 3 and
// head of the scope chain), the global-object container, the standard object and function
// prototypes of the object model, and the cached variable id of "length" (-1 until used).
extern QXObjectBase* g_pGlobal;
extern QXObjectBase* g_pScopeHead;
extern QXObjectBase* g_QXJSStandardBuiltInObjectPrototype;
extern QXObjectBase* JS_Standard_Builtin_Function_Prototype;
// The prototype of every method value ("method" built-in), made on first use.
extern QXObjectBase* g_pQXKSCMethodPrototype;
// The prototype of every instance (class "[[Instance]]"), made by the first instance.
extern QXObjectBase* g_pInstancePrototype;
// The prototype shared by the sequence model's script objects (class "[[Object]]"), made by the
// first of them.
extern QXObjectBase* g_pKSCPrototype;
extern int32_t length_slot;

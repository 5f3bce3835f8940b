#pragma once
// The base of every object of the sequence model (sequences and their instances, tracks, keyframe
// stores, keyframes, track keys, animation curves, channels and points, evaluation nodes), the
// model's change counter, and what all of them share as script objects: the generic set-up with
// its shared prototype and the rules their property getters and setters follow.
//
// Change tracking: every construction and every change takes the counter's value and advances
// it; a cache remembers the value it was built at and later asks IsDirty(value). IsDirty lets the
// object first adopt newer changes of its children (UpdateDirtiness), at most once per counter
// value, so a change anywhere below an object makes the answer true.
//
// Ownership follows the collector setting (g_fGarbageCollection): with the collector, owners never
// destroy their children and the tables only drop their roots; without it, owners destroy what
// they own in their destructors. Main thread only, except ThreadFree (the collector's thread, after
// PreFree ran on the main thread).
#include <cstdint>

#include "Files/Code/GC.h"
#include "Files/Code/QXKSC.h"
#include "Files/Instance/Array.h"
#include "Files/Instance/ObjectBase.h"

// The model's change counter: starts at 1, never reset. 64 bits: a script editing every step
// would pass 2^31 changes within hours.
extern int64_t g_CurrSeqObjChangeIndex;
inline int64_t GetCurrSeqObjChangeIndex()
{
    return g_CurrSeqObjChangeIndex;
}
// The counter's value, then the counter advances by one.
inline int64_t GetNextSeqObjChangeIndex()
{
    return g_CurrSeqObjChangeIndex++;
}

class CSequenceBaseClass : public QXObjectBase
{
public:
    int64_t m_changeIndex;     // the counter value of the latest change (or adopted from a child)
    int64_t m_dirtyCheckIndex; // the counter value when the change index was last brought up to date

    // Registered in the collector's table (generation 0 when the collector runs), kind 0, change
    // and check index the counter's value, which then advances.
    CSequenceBaseClass();
    // Releases the collector slot (also when a derived constructor failed part-way).
    ~CSequenceBaseClass() override;

    // Both release the variables (the thread's form through the collector context) and delete
    // the object.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;

    // Adopts newer change indexes of the children; nothing here.
    virtual void UpdateDirtiness() {}
    // True when the change index is above `index` (strictly), after adopting the children's
    // changes once per counter value.
    bool IsDirty(int64_t index);
    // Takes the counter's value as the change index; the counter advances.
    void SignalChange() { m_changeIndex = GetNextSeqObjChangeIndex(); }
    // The collector slot released now (idempotent); destructors call it first.
    void ReleaseSlot() { QXObjectBase_Unregister(this); }
};

// `slot` (an engine-heap text or null) replaced by a copy of `text` (null stays null).
void Seq_ReplaceText(char*& slot, const char* text);

// ---------------------------------------------------------------------------------------------
// Script objects

// The set-up every sequence-model class runs on its own object (the object held in `result`):
// class name "Object", extensible, the struct model's property routines, and the shared prototype
// g_pKSCPrototype (made on first use: an empty struct of class "[[Object]]" holding only
// "toString", rooted in the collector). The routine's shape is a built-in's; it takes no script
// arguments.
BUILTIN_ROUTINE(JS_GenericObjectConstructor);
// JS_GenericObjectConstructor on `object`, then its class name.
void SeqObject_Setup(QXObjectBase* object, const char* className);

// A property routine of the model: self is the owning object; a getter gets (index), a setter
// (value, index) with the count 1. The index is an int64 value holding ARRAY_INDEX_NONE when the
// property is read or written as a whole.
#define SEQ_ACCESSOR(name)                                                                                   \
    QXRValue& name([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, QXRValue& result,    \
                   [[maybe_unused]] int argc, [[maybe_unused]] QXRValue** args)

// One property of a class's table.
struct SeqPropertyRow
{
    const char* name;
    QXMethodRoutine get;
    QXMethodRoutine set; // null: read-only ("Unable to set property")
};
// Adds the row as a property object of `owner` (attribute flags 0).
void SeqObject_AddProperty(QXObjectBase* owner, const SeqPropertyRow& row);
// Adds each row, in table order.
template <size_t N> void SeqObject_AddProperties(QXObjectBase* owner, const SeqPropertyRow (&rows)[N])
{
    for (const SeqPropertyRow& row : rows)
        SeqObject_AddProperty(owner, row);
}
// A plain data member of `owner` (enumerable, configurable, writable) holding the real `value`.
void SeqObject_AddReal(QXObjectBase* owner, const char* name, double value);

// The accessor rules every getter and setter of the model follows.
namespace SeqAccessor
{
// The owning object of a routine.
template <typename T> T* Owner(CInstance* self)
{
    return static_cast<T*>(AsObject(self));
}
// The array index of argument `which` (the getter's 0, the setter's 1).
int32_t Index(QXRValue** args, int which);
// A scalar property indexed: raises "trying to index a property which is not an array" and
// answers true; false (nothing raised) without an index.
bool RefuseIndex(int32_t index);

// Results, the old content released first.
void Real(QXRValue& result, double value);
void Flag(QXRValue& result, bool value);
// The text as a new string; an absent text gives the empty string.
void Text(QXRValue& result, const char* text);
// The object, or the real -1 when absent.
void Object(RValue& result, QXObjectBase* object);
// `result` becomes a new array of `count` elements (reals 0); null when it cannot be made.
RefDynamicArrayOfRValue* MakeObjectArray(RValue& result, int32_t count);
// Raises `format` (index, count): an index outside a list.
void RefuseRange(const char* format, int32_t index, int32_t count);
// A new array of `count` object values, `at(i)` each.
template <typename At> void ObjectArray(QXRValue& result, int32_t count, At&& at)
{
    RefDynamicArrayOfRValue* array = MakeObjectArray(result, count);
    if (!array) return;
    for (int32_t i = 0; i < count; ++i)
    {
        QXObjectBase* object = at(i);
        RValue* entry = Array_GetEntry(array, i);
        entry->pObj = object;
        entry->flags = 0;
        entry->kind = VALUE_OBJECT;
        DeterminePotentialRoot(array, object);
    }
}
// Element `index` of an object list of `count` (the object value), or with ARRAY_INDEX_NONE the
// whole list as an array. An index outside the list raises `rangeFormat` (index, count).
template <typename At>
void ObjectList(QXRValue& result, int32_t index, int32_t count, const char* rangeFormat, At&& at)
{
    if (index == ARRAY_INDEX_NONE)
    {
        ObjectArray(result, count, at);
        return;
    }
    if (index < 0 || index >= count)
    {
        RefuseRange(rangeFormat, index, count);
        return;
    }
    Object(result, at(index));
}

// Setter values: a real read directly, anything else through the value conversions (which raise
// their own errors).
float Float(const RValue* value);
int32_t Int(const RValue* value);
// A colour word (red in the low byte, alpha in the high): the value's low 32 bits, so words with
// an alpha of 128 or more, which lie above the 32-bit signed range, keep every byte.
uint32_t ColourWord(const RValue* value);
bool Bool(const RValue* value);
// The text of a value as the argument reader makes it (valid until the scratch area's reset).
const char* TextOf(const RValue* value);

// The array a setter is given, or null when the value is no array (the write is then ignored).
// An array with elements but no storage raises `invalidArray`.
RefDynamicArrayOfRValue* ArrayOf(const RValue* value, const char* invalidArray);
// Entry `i` of a checked array as an object of kind `kind`, or null.
QXObjectBase* EntryOfKind(RefDynamicArrayOfRValue* array, int32_t i, int32_t kind);
} // namespace SeqAccessor

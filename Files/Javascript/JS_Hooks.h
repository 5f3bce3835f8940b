#pragma once
// Language hooks: the built-ins compiled code and bytecode call for constructs that have no
// direct machine form (self and other as values, null, new, typeof, delete, instanceof, object,
// array and accessor literals, constructor statics, for-in loops, throw and try), registered in
// every run under their "@@"-wrapped names, plus the test and print hooks. Main thread only.
#include <cstdint>
#include <optional>

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Instance/ObjectBase.h"

// The 32 hook rows in registration order; a null name ends them.
extern const BuiltinFunctionRow g_JavaScriptFunctionRows[];
// Registers the hook rows into the built-in function table, in order.
void InitJavaScriptFunctions();

// The name of a script variable id as properties are listed (the instance names, then the name
// lookup); null for a built-in id or an id without a name.
const char* JS_PropertyName(int32_t id);

// The first instance a target number denotes for compiled code (self -1, other -2, all -3,
// global -5, an instance id from 100000, else an object index with its descendants), or null.
CInstance* QXKSC_GetObject(CInstance* self, CInstance* other, int32_t target);

// The listing of one object's property names: its own enumerable properties in the order of its
// property hash's buckets, then the elements of an indexed object ("0", "1", ...), then, prototype
// by prototype, the enumerable names no nearer object shadows. A for-in loop's listing lives in a
// QXForInIterator; the object model lists names with one on the stack.
struct QXObject_PropertyNameIterator
{
    enum State : int32_t
    {
        kOwnNames = 0,
        kElements = 1,
        kDone = 2,
    };

    QXObjectBase* object; // whose names are listed
    int32_t state = kOwnNames;
    int32_t index = 0; // position within the state
    uint32_t mask;     // attribute bits a listed property carries
    bool walkPrototypes;
    bool includeInternal;      // names of three or more characters starting "[[" are listed
    QXObjectBase* startObject; // the loop's object, for the iterators of its prototypes
    QXObject_PropertyNameIterator* prototypeIterator = nullptr; // owned
    int32_t depth;                                              // prototypes above the loop's object

    QXObject_PropertyNameIterator(QXObjectBase* object, uint32_t mask, bool walkPrototypes,
                                  bool includeInternal, QXObjectBase* startObject, int32_t depth);
    ~QXObject_PropertyNameIterator();
    QXObject_PropertyNameIterator(const QXObject_PropertyNameIterator&) = delete;
    QXObject_PropertyNameIterator& operator=(const QXObject_PropertyNameIterator&) = delete;

    // The next name into `name` (released first): a new string; false, with `name` left as it
    // was, when the names are exhausted.
    bool Next(RValue* name);

private:
    // Bucket position of `index` in the property hash, valid while the hash is as it was.
    int32_t m_bucket = 0;
    int32_t m_bucketIndex = -1;
    const void* m_bucketElements = nullptr;
    int32_t m_bucketUsed = -1;

    // The next own entry of the property hash; false once every used entry was given.
    bool NextOwnEntry(int32_t* id, const RValue** value);
};

// The iterator of one for-in loop: a collected object that iterator values name (the payload of a
// value of kind iterator), so that copies of the value share it. Made by "@@ForInIterator@@";
// "@@ForInIteratorDelete@@" ends its listing but frees nothing, as copies may still name it. The
// collector frees it once no value names it, and while one does keeps the objects it lists. Main
// thread only, but for ThreadFree.
class QXForInIterator final : public QXObjectBase
{
public:
    // Registered in generation 0, listing `object` as a for-in loop does.
    explicit QXForInIterator(QXObjectBase* object);
    // Marks the objects the listing reads, its prototypes' included.
    bool Mark4GC(uint32_t* bitmap, int32_t bitCount) override;
    // Both delete the iterator.
    void Free(bool keepSmallHash) override;
    void ThreadFree(bool keepSmallHash, GCContext* context) override;

    std::optional<QXObject_PropertyNameIterator> m_names; // empty once the loop ended
};

// The hooks, each a built-in (result, self, other, argument count, arguments); a missing argument
// reads as unset. The object model's errors are raised as its TypeError and ReferenceError; a hook
// ends at once when such a raise returns.
// "$PRINT"(text): the text on the debug console, as it is (never a format), no line end added.
BUILTIN_ROUTINE(F_JSPrint);
// "$FAIL", "$ERROR", "ERROR", "testFailed"(text): the runtime error whose message is the text.
BUILTIN_ROUTINE(F_JSError);
// "@@typeof@@"(value): a new string: "number", "string", "undefined", "function", "object",
// "boolean", or "[[unknown]]" for the engine's own kinds (array, ptr, vectors, accessor, iterator).
BUILTIN_ROUTINE(F_JSTypeof);
// "@@new@@"(constructor, arguments...): the function object's construct routine runs with it as
// self (on the context stack) and the remaining arguments.
BUILTIN_ROUTINE(F_JSNew);
// "@@delete@@"(value): releases argument 1 in place (it becomes undefined); result undefined.
BUILTIN_ROUTINE(F_JSDelete);
// "@@instanceof@@"(constructor, value): a bool from the constructor's has-instance routine.
BUILTIN_ROUTINE(F_JSInstanceOf);
// "@@This@@", "@@Other@@", "@@Global@@", "@@GlobalScope@@": an object value holding self, other,
// the global object, the head of the scope chain. "@@Null@@": null. "@@NullObject@@": an object
// value holding nothing.
BUILTIN_ROUTINE(F_JSThis);
BUILTIN_ROUTINE(F_JSOther);
BUILTIN_ROUTINE(F_JSGlobal);
BUILTIN_ROUTINE(F_JSGlobalScope);
BUILTIN_ROUTINE(F_JSNull);
BUILTIN_ROUTINE(F_JSNullObject);
// "@@GetInstance@@"(target): an object value holding QXKSC_GetObject's instance (or nothing).
BUILTIN_ROUTINE(F_JSGetInstance);
// "@@NewObject@@"(name, value, ...): a new plain object holding counted copies of the values under
// the names (attributes 7; a repeated name keeps its last value; a name that is no string and a
// name without a value are skipped).
BUILTIN_ROUTINE(F_JSNewObject);
// "@@NewKSCObject@@"(constructor, arguments...): a new plain object constructed by a method, or by
// script 100000 + n through its global function variable (the script's name without its
// "ksc_Script_" prefix, made once from the script as a method, flags 0). The object's prototype is
// the constructor's static-variables object; the constructor runs with the object as self and the
// calling self as other, and its result is dropped. A method that is no constructor raises
// "target function for 'new' must be a constructor".
BUILTIN_ROUTINE(F_JSNewKSCObject);
// "@@NewProperty@@"(setter, getter): an accessor object holding the getter and the setter.
BUILTIN_ROUTINE(F_JSNewProperty);
// "@@CopyStatic@@"(parent script id): works on the running bytecode block's statics; nothing runs
// bytecode in this build.
BUILTIN_ROUTINE(F_CopyStatic);
// "@@ForInIterator@@"(value): an iterator value over the value's names (undefined, null and unset
// give undefined: no loop); "@@ForInIteratorGetNext@@"(iterator): the next name, undefined at the
// end and once the loop was ended; "@@ForInIteratorDelete@@"(iterator): ends the loop (undefined,
// and a loop already ended: nothing). An argument that is no iterator raises "For-in loop stack
// inbalance - expecting the iterator to be on top of the stack at this point".
BUILTIN_ROUTINE(F_JSForInIterator);
BUILTIN_ROUTINE(F_JSForInIteratorGetNext);
BUILTIN_ROUTINE(F_JSForInIteratorDelete);
